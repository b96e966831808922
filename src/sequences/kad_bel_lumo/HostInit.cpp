#include "src/sequences/kad_bel_lumo/HostInit.h"

#include "src/sequences/kad_bel_lumo/Globals.h"
#include "src/sequences/kad_bel_lumo/Preparation.h"

#include "platform/protocol/SeqLim.h"
#include "platform/system/HardwareProxies.h"
#include "platform/system/Registry.h"
#include "platform/system/SeqUT.h"
#include "src/common/Trace.h"
#include "src/dialog/CardiacHandlers.h"

namespace {

// The host's unit-test rule of a common TR, and where the sequence reports it from.
constexpr long commonTrRule = 79;
constexpr long ruleOrigin = 1;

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
    CardiacDialogSet set;
    set.sharedPhases = true;
    set.fullSet = true;
    set.transmitterLimits = false;
    registerCardiacHandlers(&lim, set, calculateTRTIFillTimes);
    lim.setDefaultEVAProt(L"%ValdrinEvaDefProt%\\Inline\\Inline.evp");
    cSeqUT::DisableTestCase(commonTrRule, ruleOrigin, "No common Tr with shared echo sequences");
    siteLimits.maxDataAmount_MB = static_cast<double>(AccMeasPerm::getInstance().get_sICL_iMaxMeasData());
    return readReconstructionBlockLimit();
}
