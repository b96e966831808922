#pragma once
// The saturation blocks of the sequences on the flow-compensated kernel: eight regional bands, fat saturation, water
// saturation where the sequence has it, and magnetisation transfer, set up alike and requested as often as the
// sequence plays them.

class MrProt;
class SeqLim;
class SeqBuildBlockRSat;
class SeqBuildBlockCSat;
class SeqBuildBlockMSat;

struct CineSaturationBlocks
{
    static constexpr int regionalCount = 8;
    SeqBuildBlockRSat (&regional)[regionalCount];
    SeqBuildBlockCSat& fat;
    SeqBuildBlockCSat* water; // nullptr: the sequence has no water saturation
    SeqBuildBlockMSat& magnetisationTransfer;
};

// Flip angles, modes and idents of every block.
void nameCineSaturations(const CineSaturationBlocks& blocks);
// The same, and the gradient performance of every block.
void setUpCineSaturations(const CineSaturationBlocks& blocks, MrProt& prot, SeqLim& lim);
// The same number of requests for every block.
void setCineSaturationRequests(const CineSaturationBlocks& blocks, long requests);
// The time that one request of every block takes (us).
long cineSaturationDuration(const CineSaturationBlocks& blocks);
