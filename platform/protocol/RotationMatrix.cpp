#include "platform/protocol/RotationMatrix.h"

const sROT_MATRIX sROT_MATRIXUnity{};
