#pragma once
// The reconstruction program that a measurement's raw data go to, and the parameters of it that the loops write.

class MrProt;
class SeqLim;
class SeqExpo;

namespace rava {

// Above this data rate the raw data cannot be reconstructed while they are measured.
constexpr double defaultMaxOnlineDataRate_MBps = 40.0;

// Names the online or offline program for the protocol's dimension (the parallel-acquisition one for online 2D) and
// writes the transform order of the scheme (2: partitions inner) and whether parallel acquisition is on.
void setProgram(const MrProt& prot, SeqLim& lim, SeqExpo& expo, bool online, bool parallel, long scheme);

} // namespace rava
