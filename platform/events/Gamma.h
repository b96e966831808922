#pragma once
// The gyromagnetic ratio the events compute with (MHz/T).

class MrProt;

// That of the protocol's nucleus (magnitude); the scanner's (1H) for an unknown nucleus or no protocol.
double protocolGamma(const MrProt* prot);
// That of the scanner's own nucleus: the oscillator's frequencies follow it.
double scannerGamma();
