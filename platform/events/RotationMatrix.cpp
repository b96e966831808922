/*
 * Defines the shared constant rotation that the fill-time blocks are opened with.
 */
#include "platform/events/RotationMatrix.h"

const sROT_MATRIX sROT_MATRIXUnity{};
