/*
 * Judges a protocol for parallel acquisition and exports where its Fourier and reference lines
 * start. The entry point refuses zero factors, answers the mode "off" with fixed exports, and
 * otherwise counts the coils and runs a table of rules until one returns something other than
 * okPrepared. The rules share one Preparation, through which they can also change the export and
 * the protocol. The reordering may be missing until the last rule, so a rule placed before that
 * one must test the pointer itself. The reference-line check at the end serves one of the rules
 * and can also be called alone.
 */
#include "src/acquisition/Quorra.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/reordering/ReorderInfo.h"
#include "src/common/Trace.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

constexpr const char* traceName = "fPATPrepPost";
constexpr long receiverChannelSlots = 19; // channel numbers 0 to 18
constexpr long maxRawDataLines = 2048;    // measured lines x 3D factor that the reconstruction can hold

// Reference lines needed per unit of the phase-encoding acceleration factor.
constexpr long refLinesPerFactorExtraScan = 6;
constexpr long refLinesPerFactor = 4;

// The coils whose elements the reconstruction may combine.
struct CombinableCoils
{
    bool front = false;
    bool back = false;
    bool head = false;
    bool other = false;

    // Records one selected element's coil. The spine name sets no flag, while a name that matches
    // none of the four sets `other`, which rules out combination.
    void add(const std::string& coilName)
    {
        static const char* const pszAnte6Obj = "Tarvik_Front"; // anterior body array
        static const char* const pszPost6Obj = "Tarvik_Back";  // posterior body array
        static const char* const psz8ChHeadObj = "Holmen";     // head array
        static const char* const pszSpineObj = "Sprell";       // spine array: never in the way
        if (coilName == pszAnte6Obj)
            front = true;
        else if (coilName == pszPost6Obj)
            back = true;
        else if (coilName == psz8ChHeadObj)
            head = true;
        else if (coilName != pszSpineObj)
            other = true;
    }
    // One body array alone is not enough: front with spine gives false, front and back with spine
    // true. The head array suffices, unless an unlisted coil is selected too.
    bool allowed() const { return !other && ((front && back) || head); }
};

struct CoilCounts
{
    long elements = 0; // selected elements
    long channels = 0; // distinct receiver channels among them
    bool combinationAllowed = false;
};

// Selected elements on channels 4, 4 and 7 count as 3 elements on 2 channels. An element whose
// channel number lies outside the slots still counts as an element but adds no channel, so the two
// counts then differ.
CoilCounts countCoils(const MrProt& prot)
{
    CoilCounts counts;
    std::array<bool, receiverChannelSlots> channelUsed{};
    CombinableCoils coils;
    for (const MrCoilElement& element : prot.coilSelect().elements) {
        if (element.selected == 0)
            continue;
        ++counts.elements;
        if (element.rxChannel >= 0 && element.rxChannel < receiverChannelSlots &&
            !channelUsed[static_cast<std::size_t>(element.rxChannel)]) {
            channelUsed[static_cast<std::size_t>(element.rxChannel)] = true;
            ++counts.channels;
        }
        coils.add(element.coilName());
    }
    counts.combinationAllowed = coils.allowed();
    return counts;
}

long roundHalfAwayFromZero(double value)
{
    // The cast cuts towards zero, so half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return static_cast<long>(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// A refusal that is traced outside a limit search and silent within it.
Status refuse(const SeqLim& lim, const char* message)
{
    if (!lim.isContextPrepForBinarySearch())
        SEQ_TRACE_INFO("%s: %s", traceName, message);
    return status::general;
}

// The rules of a 3D acceleration, in order; the message of the first that fails, or null.
const char* violated3DRule(const MrProt& prot, const SeqExpo& expo)
{
    const MrKSpace& kSpace = prot.kSpace();
    const long factor3D = prot.pat().accelFactor3D;
    // The partition count at full slice resolution, raised to an even number, must divide by twice
    // the factor. Example: 36 partitions at resolution 0.8 give 45, raised to 46; factor 2 needs a
    // multiple of 4, so 46 is refused.
    long fullPartitions = roundHalfAwayFromZero(kSpace.partitions / kSpace.sliceResolution);
    if (fullPartitions % 2 != 0)
        ++fullPartitions;
    if (fullPartitions % (2 * factor3D) != 0)
        return "fPATPrepPost failed. Number of partitions must be multiple of accel.factor3D";
    if (kSpace.sliceResolution > 1.0)
        return "fPATPrepPost failed. Slice resolution > 100% not allowed in combination with Quorra accel.3D";
    if (expo.getPCAlgorithm() == SEQ::PC_ALGORITHM_MARGOSIAN)
        return "fPATPrepPost failed. Margosian phase correction not allowd in combination with Quorra accel.3D";
    if (prot.pat().refLines3D % factor3D != 0)
        return "fPATPrepPost failed. Number of ref.lines3D must be multiple of accel.factor3D";
    // The bound itself is allowed: 1024 measured lines with factor 2 make 2048 and pass, 1025 make
    // 2050 and fail.
    if (expo.getMeasuredPELines() * factor3D > maxRawDataLines)
        return "fPATPrepPost failed. pSeqExpo->getMeasuredPELines() * AccelFact3D > 2048";
    return nullptr;
}

// Writes all five values, so that none from an earlier preparation with acceleration stays in the
// export.
void exportPatOff(SeqExpo& expo)
{
    expo.setCoilElementCombinationAllowed(1);
    expo.setFirstFourierLine(0);
    expo.setFirstRefLine(-1);
    expo.setFirstFourierPartition(0);
    expo.setFirstRefPartition(-1);
}

void exportReferenceLines(const MrProt& prot, SeqExpo& expo, const ReorderInfo& reorder)
{
    expo.setFirstRefLine(reorder.getKSCenterLin() - reorder.getPATRefLinesPE() / 2);
    expo.setFirstFourierLine(prot.pat().accelFactorPE > 1 ? reorder.getFirstFourierLine() : 0);
    if (prot.pat().accelFactor3D > 1) {
        expo.setFirstFourierPartition(reorder.getFirstFourierPartition());
        expo.setFirstRefPartition(reorder.getKSCenterPar() - reorder.getPATRefLines3D() / 2);
    } else {
        expo.setFirstFourierPartition(0);
        expo.setFirstRefPartition(-1);
    }
}

// What the rules of an accelerated protocol look at. The coil counts are taken once, before the first rule.
struct Preparation
{
    // The references reach the caller's own objects, so what a rule writes outlasts the
    // preparation. `reorder` is the one member that may be null.
    MrProt& prot;
    const SeqLim& lim;
    SeqExpo& expo;
    ReorderInfo* reorder;
    CoilCounts coils;
};

// Each rule answers 0x28140001 to let the next one judge.
Status coilsCombineOrHaveAChannelEach(Preparation& p)
{
    // The export is written before the verdict and so also stands after a refusal. Without
    // combination, 6 elements on 6 channels pass and 6 on 4 fail.
    p.expo.setCoilElementCombinationAllowed(p.coils.combinationAllowed ? 1 : 0);
    return !p.coils.combinationAllowed && p.coils.elements != p.coils.channels ? status::patElementsNotCombinable
                                                                               : status::okPrepared;
}

Status noEllipticalScanningIn3D(Preparation& p)
{
    return p.prot.is3D() && p.prot.kSpace().ellipticalScanning ? status::general : status::okPrepared;
}

// The Velda mode reconstructs magnitude images only, with its two switches off and its flag on; the flag is set
// where the preparation may change the protocol.
Status veldaSettings(Preparation& p)
{
    MrPat& pat = p.prot.pat();
    if (pat.mode != SEQ::PAT_MODE_VELDA)
        return status::okPrepared;
    if (pat.veldaFilter || pat.veldaNormalize || p.prot.recon().mode != SEQ::RECONMODE_MAGNITUDE)
        return status::general;
    // A missing flag is repaired only where the context permits a change; elsewhere the protocol
    // is refused unchanged.
    if (!pat.veldaFlag) {
        if (!p.lim.getSeqBuffContext().mayChangeProtocol())
            return status::general;
        pat.veldaFlag = true;
    }
    return status::okPrepared;
}

Status enoughReferenceLines(Preparation& p)
{
    // With factor 3 an extra reference scan needs at least 18 lines, the other scan modes 12.
    const MrPat& pat = p.prot.pat();
    if (pat.refScanMode == SEQ::PAT_REF_SCAN_EXTRA) {
        if (pat.refLinesPE < refLinesPerFactorExtraScan * pat.accelFactorPE)
            return refuse(p.lim, "fPATPrepPost failed. RefLines < Accel * 6");
    } else if (pat.refLinesPE < refLinesPerFactor * pat.accelFactorPE) {
        return refuse(p.lim, "fPATPrepPost failed. RefLines < Accel * 4");
    }
    return status::okPrepared;
}

Status referenceLinesFitTheRawData(Preparation& p)
{
    // The null test has to come first, because the check dereferences the pointer. A missing
    // reordering passes here and is refused by the last rule.
    if (p.reorder == nullptr || p.prot.pat().accelFactorPE <= 1 || fPATcheckMaxNoOfReferenceLines(p.reorder, &p.prot))
        return status::okPrepared;
    return refuse(p.lim, "fPATPrepPost failed. Number of ref.lines PE does not fit into RAVA rawdata object");
}

// Every factor needs as many receiver channels; judged only in a plain preparation.
Status enoughReceiverChannels(Preparation& p)
{
    const MrPat& pat = p.prot.pat();
    const long channels = p.coils.channels;
    // The factors are compared one by one, not as a product: factors 2 and 3 need 3 channels, not
    // 6.
    if (p.lim.getSeqBuffContext().word() == 0 && (channels < pat.accelFactorPE || channels < pat.accelFactor3D))
        return status::patTooFewChannels;
    return status::okPrepared;
}

Status accelerated(Preparation& p)
{
    const MrPat& pat = p.prot.pat();
    if (pat.accelFactorPE == 1 && pat.accelFactor3D == 1)
        return refuse(p.lim, "fPATPrepPost failed. Both accel.factorPE and accel.factor3D are set to 1");
    return status::okPrepared;
}

Status partitionRulesOf3DAcceleration(Preparation& p)
{
    if (p.prot.pat().accelFactor3D <= 1)
        return status::okPrepared;
    const char* message = violated3DRule(p.prot, p.expo);
    return message != nullptr ? refuse(p.lim, message) : status::okPrepared;
}

Status reorderingGiven(Preparation& p)
{
    if (p.reorder != nullptr)
        return status::okPrepared;
    // Traced directly instead of through refuse(), so the message also appears during a limit
    // search.
    SEQ_TRACE_INFO("%s: %s", traceName, "fPATPrepPost failed: function call without pointer to ReorderInfo class");
    return status::general;
}

using Rule = Status (*)(Preparation&);
// The order decides which status a protocol with several violations returns. What an earlier rule
// has written, such as the Velda flag, remains when a later one refuses.
constexpr Rule acceleratedProtocolRules[] = {
    coilsCombineOrHaveAChannelEach,
    noEllipticalScanningIn3D,
    veldaSettings,
    enoughReferenceLines,
    referenceLinesFitTheRawData,
    enoughReceiverChannels,
    accelerated,
    partitionRulesOf3DAcceleration,
    reorderingGiven,
};

} // namespace

Status fPATPrepPost(MrProt* pMrProt, SeqLim* pSeqLim, SeqExpo* pSeqExpo, ReorderInfo* pReorderInfo)
{
    const MrPat& pat = pMrProt->pat();
    // Tested before the mode, so a zero factor fails even with parallel acquisition off.
    if (pat.accelFactorPE == 0 || pat.accelFactor3D == 0) {
        SEQ_TRACE_INFO("%s: %s", traceName, "fPATPrepPost() failed: Accel.PE or Accel3D == 0, this must never happen!");
        return status::general;
    }
    if (pat.mode == SEQ::PAT_MODE_NONE) {
        exportPatOff(*pSeqExpo);
        return status::okPrepared;
    }
    Preparation preparation{*pMrProt, *pSeqLim, *pSeqExpo, pReorderInfo, countCoils(*pMrProt)};
    for (Rule rule : acceleratedProtocolRules) {
        const Status result = rule(preparation);
        if (result != status::okPrepared)
            return result;
    }
    // The pointer can be dereferenced here because reorderingGiven has passed.
    exportReferenceLines(*pMrProt, *pSeqExpo, *pReorderInfo);
    return status::okPrepared;
}

bool fPATcheckMaxNoOfReferenceLines(ReorderInfo* pReorderInfo, MrProt* pMrProt)
{
    const MrProt& prot = *pMrProt;
    const MrKSpace& kSpace = prot.kSpace();
    const MrProtSliceGroup& geometry = prot.sliceGroup();

    // The even number of image lines next to the phase field of view's share of the (doubled) base resolution.
    const long base = kSpace.baseResolution * (prot.recon().interpolation2D ? 2 : 1);
    const double imageLines = geometry.phaseFOV / geometry.readoutFOV * base;
    // Takes the nearest even number: 188.6 rounds to 189 and goes down to 188, while 189.3 rounds
    // to 189 and goes up to 190.
    long evenLines = static_cast<long>(imageLines + 0.5);
    if (evenLines % 2 != 0)
        evenLines += imageLines < evenLines ? -1 : 1;

    // Stays 0 when a divisor would be zero. Example: 240 lines at base 256, field of view 300 by
    // 400 and phase resolution 1 give 240/256 * 4/3 - 1 = 0.25.
    double oversampling = 0.0;
    if (kSpace.baseResolution != 0 && kSpace.phaseResolution >= DBL_MIN && geometry.phaseFOV >= DBL_MIN)
        oversampling = static_cast<double>(kSpace.phaseEncodingLines) / kSpace.baseResolution *
                           (geometry.readoutFOV / geometry.phaseFOV) / kSpace.phaseResolution -
                       1.0;
    long rawLines = roundHalfAwayFromZero((oversampling + 1.0) * evenLines);
    if (rawLines % 2 != 0)
        ++rawLines;
    const long halfWindow = rawLines / 2;

    // The reordering's lines that lie within half the window of the centre.
    const long lines = pReorderInfo->getHighestLinNo() + 1;
    // Example: 256 lines, centre 128 and half window 96 cut 32 lines on each side and leave 192.
    // With 192 lines and centre 64 nothing is cut below, 32 above, and 160 remain.
    const long centre = pReorderInfo->getKSCenterLin();
    const long below = std::max(0L, centre - halfWindow);
    const long above = std::max(0L, lines - centre - halfWindow);
    const long window = lines - below - above;
    // Of 192 window lines, factor 2 leaves 192 - 96 = 96, so up to 96 reference lines fit.
    return prot.pat().refLinesPE <= window - window / pReorderInfo->getPATAccelFactorPE();
}
