#include "platform/blocks/SeqBuildBlockTagging.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/MeasNucleus.h"

#include <cmath>

namespace {

// The spoiler after the tags, and between the two pulse pairs of a grid (mT/m us, on each axis).
constexpr double tagSpoilerMoment = 20000.0;
constexpr double perMega = 1e6;

} // namespace

SeqBuildBlockTagging::SeqBuildBlockTagging(SBBList* list, long taggingMode)
    : PreparationPulseBlock(list), m_lTaggingMode(taggingMode)
{
}

SeqBuildBlockLineTag::SeqBuildBlockLineTag(SBBList* list) : SeqBuildBlockTagging(list, SEQ::TAGGING_LINE)
{
    setIdent("SBBLineTag");
}

SeqBuildBlockGridTag::SeqBuildBlockGridTag(SBBList* list) : SeqBuildBlockTagging(list, SEQ::TAGGING_GRID)
{
    setIdent("SBBGridTag");
}

bool SeqBuildBlockTagging::isActive(const MrProt& prot) const
{
    return prot.preparations().tagging == m_lTaggingMode;
}

// Two hard pulses of 45 degrees with a gradient between them whose moment winds one cycle of phase per tag distance:
// the second pulse returns to the longitudinal axis only the magnetisation in phase, leaving a cosine of saturation.
// The grid repeats the pair with the modulation along the other in-plane axis.
bool SeqBuildBlockTagging::plan(const MrProt& prot, Plan& plan)
{
    const MrPreparations& p = prot.preparations();
    const double distance = m_lTaggingMode == SEQ::TAGGING_GRID ? p.gridTagDistance : p.lineTagDistance;
    const double gamma = std::fabs(MeasNucleus(prot.txSpec().nucleus.c_str()).getLarmorConstMHz());
    if (!(distance > 0.0) || gamma == 0.0) {
        setNLSStatus(status::general);
        return false;
    }
    const double modulation = perMega / (gamma * distance);
    const auto tagPair = [&](int first, const Moments& moment) {
        for (int i = first; i < first + 2; ++i) {
            PulseSpec& pulse = plan.pulse[i];
            pulse.flipAngle = m_dFlipAngle > 0.0 ? m_dFlipAngle : tagFlipAngle;
            pulse.duration = pulseDuration_us;
            pulse.role = RFRole::Tagging;
        }
        plan.pulse[first].momentAfter = moment;
    };
    tagPair(0, Moments{0.0, modulation, 0.0});
    plan.pulses = 2;
    if (m_lTaggingMode == SEQ::TAGGING_GRID) {
        plan.pulse[1].momentAfter = Moments{0.0, 0.0, tagSpoilerMoment};
        tagPair(2, Moments{modulation, 0.0, 0.0});
        plan.pulses = 4;
    }
    plan.spoilerMoment = Moments{0.0, 0.0, tagSpoilerMoment};
    return true;
}
