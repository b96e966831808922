#include "src/sequences/kad_bel_lumo/HostInit.h"

#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/Preparation.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/Registry.h"
#include "platform/system/SeqUT.h"
#include "src/common/Trace.h"
#include "src/dialog/CardiacHandlers.h"
#include "src/dialog/FlowSolvers.h"

namespace {

// The host's unit-test rule of a common TR, and where the sequence reports it from.
constexpr long commonTrRule = 79;
constexpr long ruleOrigin = 1;

// The flow cine offers acquisition windows up to 5 s and TRs up to 5 s untriggered, 2.5 s at most with its shared
// phases: half of what the cardiac cine offers.
constexpr cardiac_dialog::TimingCeilings flowCeilings{5000, 5000.0, 2500.0};

// The cine handlers with shared phases, the flow's solvers, no raw-data slice cap and no transmitter limits.
CardiacDialogSet flowDialog()
{
    CardiacDialogSet set;
    set.sharedPhases = true;
    set.fullSet = true;
    set.transmitterLimits = false;
    set.sliceCap = false;
    set.solversPassMemory = true;
    set.ceilings = flowCeilings;
    set.flowEncoding = &flowEncodingSolvers;
    return set;
}

Status readReconstructionBlockLimit()
{
    registry::Key key;
    if (key.open(registry::maxReconstructionBlocksKey) != registry::success) {
        SEQ_TRACE_ERROR("%s: Cannot open registry key 'MaxRavaBlocChest'.", "fSEQInit");
        return status::general;
    }
    (void)key.queryNumber(registry::defaultValueName, siteLimits.maxReconstructionBlocks);
    key.close();
    return status::ok;
}

} // namespace

Status initialiseHost(SeqLim& lim)
{
    registerCardiacHandlers(&lim, flowDialog(), calculateTRTIFillTimes);
    lim.setDefaultEVAProt(L"%ValdrinEvaDefProt%\\Inline\\Inline.evp");
    cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with shared echo sequences");
    siteLimits.maxDataAmount_MB = static_cast<double>(AccMeasPerm::getInstance().get_sICL_iMaxMeasData());
    return readReconstructionBlockLimit();
}
