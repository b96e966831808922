// Protocols of the older software version: the loop's conversion, then the parallel-acquisition mode.

#include "src/acquisition/ProtocolConversion.h"
#include "src/sequences/ustrel/Globals.h"

#include "platform/system/EntryPoints.h"

extern "C" SEQ_EXPORT Status fSEQConvProt(const MrProt* source, MrProt* target)
{
    return protocol_conversion::convertWithLoop(RunLoop, *source, *target);
}
