// Host build only: the conversion of protocols of an older software version, shared by the cine, real-time and
// positioning gradient-echo sequences.

#include "src/acquisition/ProtocolConversion.h"

#include "platform/system/EntryPoints.h"

// Nothing but the parallel-acquisition mode changes, and the conversion cannot fail.
Status fSEQConvProt(const MrProt* source, MrProt* target)
{
    protocol_conversion::convertParallelAcquisitionMode(*source, *target);
    return status::okPrepared;
}
