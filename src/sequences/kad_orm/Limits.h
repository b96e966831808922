#pragma once
// The geometry that the host's limit searches time the kernel with: the next smaller field of view and thickness of a
// fixed table, so that a search finds limits that hold for every value down to that one.

class MrProt;

double getNextSmallerReadoutFOV(MrProt* prot);
double getNextSmallerPhaseFOV(MrProt* prot);
double getNextSmallerThickness(MrProt* prot);
double getNextSmallerPartitionThickness(MrProt* prot);
