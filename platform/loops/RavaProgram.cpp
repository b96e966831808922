/*
 * Picks the reconstruction program by dimension, online state and parallel acquisition, then
 * writes its name to the limits and its parameters to the exports.
 */
#include "platform/loops/RavaProgram.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"

namespace rava {
namespace {

constexpr const char* onlineProgram2D = "%ValdrinRavaProgs%\\RavaProgramOnline2D";
constexpr const char* onlineProgram3D = "%ValdrinRavaProgs%\\RavaProgramOnline3D";
constexpr const char* offlineProgram2D = "%ValdrinRavaProgs%\\RavaProgramOffline2D";
constexpr const char* offlineProgram3D = "%ValdrinRavaProgs%\\RavaProgramOffline3D";
constexpr const char* onlineProgramPAT2D = "%ValdrinRavaProgs%\\RavaProgramOnline2DQuorra";
constexpr long paramScheme = 30;
constexpr long paramParallel = 31;
constexpr long schemePartitionsInner = 2;
constexpr long onlineFFTLines = 1;      // the phase transform runs while the partitions are measured
constexpr long onlineFFTPartitions = 2; // the partition transform runs while the lines are measured

} // namespace

void setProgram(const MrProt& prot, SeqLim& lim, SeqExpo& expo, bool online, bool parallel, long scheme)
{
    // Parallel acquisition changes the name only for online 2D; 3D and offline measurements keep
    // their ordinary program and learn of it through the parameter below.
    const char* program = prot.is3D() ? (online ? onlineProgram3D : offlineProgram3D)
                          : online    ? (parallel ? onlineProgramPAT2D : onlineProgram2D)
                                      : offlineProgram2D;
    lim.setRAVAProgramFilename(program);
    // Online, scheme 2 gives 2 and every other scheme gives 1; offline writes 0, so a value from
    // an earlier online preparation cannot remain.
    expo.setOnlineFFT(online ? (scheme == schemePartitionsInner ? onlineFFTPartitions : onlineFFTLines) : 0);
    expo.setRAVAProgramParam(paramScheme, scheme);
    expo.setRAVAProgramParam(paramParallel, parallel ? 1 : 0);
}

} // namespace rava
