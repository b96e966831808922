#pragma once
// The entry points every sequence deliverable offers the measurement software. The host plug-in exports them by these
// unmangled names; the controller build defines them as global symbols. The framework calls nothing else of a sequence
// but what the sequence hands it (kernel callback, dialog handlers, trial preparation, virtual operations).

#include "platform/system/Status.h"

class MrProt;
class SeqLim;
class SeqExpo;
class SEQData;
enum class SEQCheckMode : int;

#if defined(_WIN32)
#define SEQ_EXPORT __declspec(dllexport)
#else
#define SEQ_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
SEQ_EXPORT Status fSEQInit(SeqLim* lim);
SEQ_EXPORT Status fSEQPrep(MrProt* prot, SeqLim* lim, SeqExpo* expo);
SEQ_EXPORT Status fSEQCheck(MrProt* prot, SeqLim* lim, SeqExpo* expo, SEQCheckMode* mode);
SEQ_EXPORT Status fSEQRun(MrProt* prot, SeqLim* lim, SeqExpo* expo);
// Only in the sequences that take feedback while they run.
SEQ_EXPORT Status fSEQReceive(SeqLim* lim, SeqExpo* expo, SEQData* data);
// Host builds of the sequences that convert older protocols.
SEQ_EXPORT Status fSEQConvProt(const MrProt* source, MrProt* target);
}

// How the driver finds the entry points of a loaded plug-in.
namespace entry_points {
using Init = Status (*)(SeqLim*);
using Prep = Status (*)(MrProt*, SeqLim*, SeqExpo*);
using Check = Status (*)(MrProt*, SeqLim*, SeqExpo*, SEQCheckMode*);
using Run = Status (*)(MrProt*, SeqLim*, SeqExpo*);
using Receive = Status (*)(SeqLim*, SeqExpo*, SEQData*);
using ConvProt = Status (*)(const MrProt*, MrProt*);
constexpr const char* initName = "fSEQInit";
constexpr const char* prepName = "fSEQPrep";
constexpr const char* checkName = "fSEQCheck";
constexpr const char* runName = "fSEQRun";
constexpr const char* receiveName = "fSEQReceive";
constexpr const char* convProtName = "fSEQConvProt";
} // namespace entry_points
