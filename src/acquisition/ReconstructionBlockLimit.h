#pragma once
// The site's limit of reconstruction blocks, the value "V1" of the registry key "MaxRavaBlocChest" (host builds).

#include "platform/system/Status.h"

#include <cstdint>

// Reads the limit into `limit`; a missing value leaves it as it was. A key that cannot be opened is traced as
// "fSEQInit: Cannot open registry key 'MaxRavaBlocChest'." and fails with 0xEE14000D.
Status readReconstructionBlockLimit(std::int32_t& limit);
