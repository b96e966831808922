#pragma once
// A debug or control mask by its name, read the way the sequence's build reads it: from the registry on the host, from
// the environment variable of the same name on the controller. A missing mask gives 0.

#include "platform/system/MaskReader.h"
#include "src/common/BuildTarget.h"

inline unsigned long readSequenceMask(const char* name)
{
    return build::isHost ? readHostMask(name) : readEnvironmentMask(name);
}
