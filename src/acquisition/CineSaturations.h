#pragma once
// The saturation blocks of the cine sequences: eight regional bands, fat and water saturation and magnetisation
// transfer, set up alike and requested as often as the sequence plays them.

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
    SeqBuildBlockCSat& water;
    SeqBuildBlockMSat& magnetisationTransfer;
};

// Flip angles, modes, idents and gradient performance of every block.
void setUpCineSaturations(const CineSaturationBlocks& blocks, MrProt& prot, SeqLim& lim);
// The same number of requests for every block.
void setCineSaturationRequests(const CineSaturationBlocks& blocks, long requests);
