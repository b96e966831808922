/*
 * Compiles the single shared instantiation that the header declares as extern.
 */
#include "platform/blocks/SeqBuildBlockBinomialPulses.h"

template class BinomialPulses<SeqBuildBlockBinomialPulsesNames>;
