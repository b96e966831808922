#pragma once
// The dialog of simultaneous (Hadamard) excitation of two slices (host build, systems below 2.5 T): switching it on
// adapts the slices to a multiple of 4, the preparations it admits and the concatenations; it keeps the multi-slice
// mode, the slice series and the slice-group size consistent with it.

#include "platform/system/Status.h"

class SeqLim;

Status fHadamardRegisterUILinkHandlers(SeqLim* lim);
