#pragma once

class MrProt;
class SeqExpo;
class SeqLim;

// The TR fill of the last preparation, evaluated again for the protocol: the preparation's step that the dialog's
// solvers run.
bool calculateTRTIFillTimes(MrProt* prot, SeqLim* lim, SeqExpo* expo, long* TIneeded, long* TRneeded);
