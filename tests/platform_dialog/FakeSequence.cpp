/*
 * Prepares a protocol by a few timing rules and builds the fixture whose editor calls them. The
 * constructor declares the limits, runs the standard initialisation, fills the protocol from the
 * declared defaults and then hands it to the editor. Each preparation answers with the first rule
 * broken and logs its context word in a static list that all fixtures share, which the constructor
 * empties.
 */
#include "FakeSequence.h"

#include "platform/dialog/Solvers.h"
#include "platform/protocol/ProtocolDefaults.h"

namespace fake {

long teMin(const MrProt& prot)
{
    return prot.kSpace().baseResolution * teMinPerColumn_us;
}
long trMin(const MrProt& prot)
{
    return prot.te()[0] + trOverTE_us;
}

std::vector<long>& contextsSeen()
{
    static std::vector<long> seen;
    return seen;
}

Status prepare(MrProt* prot, SeqLim* limits, SeqExpo*)
{
    contextsSeen().push_back(limits->getSeqBuffContext().word());
    if (prot->is3D() && prot->segments() > 1)
        return status::general;
    if (prot->te()[0] < teMin(*prot))
        return status::negativeTEFill;
    if (prot->contrasts > 1 && prot->te()[1] < prot->te()[0] + teMin(*prot))
        return status::negativeTEFill;
    // Reached only with a long enough TE, so when both times are too short the TE status is
    // reported.
    if (prot->tr()[0] < trMin(*prot))
        return status::general;
    if (!limits->getSeqBuffContext().mayChangeProtocol() && prot->tr()[0] < prot->slices() * trPerSlice_us)
        return status::loopTRConflict;
    return status::ok;
}

void declareLimits(SeqLim& limits)
{
    limits.setTE(0, 500, 60000, 10, 10000);
    limits.setTE(1, 500, 120000, 10, 20000);
    limits.setContrasts(1, 2, 1, 1);
    limits.setTR(0, 1000, 200000, 100, 100000);
    limits.setBaseResolution(64, 512, SEQ::INC_BASE2, 128);
    limits.setPELines(64, 512, SEQ::INC_NORMAL, 128);
    limits.setBandWidthPerPixel(0, 100, 1000, 10, 260);
    limits.setSegments(1, 16, 1, 1);
    limits.setDimension(SEQ::DIM_2, SEQ::DIM_3);
    limits.setRFSpoiling(SEQ::SWITCH_ON, SEQ::SWITCH_OFF);
    limits.setFlipAngle(10, 90, 1, 25);
    limits.setReadoutFOV(50, 500, 1, 300);
    limits.setPhaseFOV(50, 500, 1, 300);
}

Sequence::Sequence()
{
    contextsSeen().clear();
    declareLimits(limits);
    fStdImagingInitPost(&limits, nullptr, nullptr, nullptr);
    // The defaults are taken from the limits, so the declarations have to come first.
    applyDeclaredDefaults(prot, limits);
    editor.edit(prot);
}

} // namespace fake
