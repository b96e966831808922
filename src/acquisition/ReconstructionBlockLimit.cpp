/*
 * Opens a registry key, queries one number into the caller's variable and closes the key; a failed
 * opening is reported and ends the call before the query.
 */
#include "src/acquisition/ReconstructionBlockLimit.h"

#include "platform/system/Registry.h"
#include "src/common/Trace.h"

Status readReconstructionBlockLimit(std::int32_t& limit)
{
    registry::Key key;
    if (key.open(registry::maxReconstructionBlocksKey) != registry::success) {
        SEQ_TRACE_ERROR("%s: Cannot open registry key 'MaxRavaBlocChest'.", "fSEQInit");
        return status::general;
    }
    (void)key.queryNumber(registry::defaultValueName, limit);
    key.close();
    return status::ok;
}
