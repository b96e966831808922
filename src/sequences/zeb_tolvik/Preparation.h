#pragma once
// The fill-time step of the field map's preparation, shared with the host's TR/TI handling.

class MrProt;
class SeqLim;
class SeqExpo;

// The loop's TR and TI fills for the kernel times of the last preparation; hands back the TI and TR the protocol needs
// (the host asks the loop; the controller answers with the protocol's own).
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded);
