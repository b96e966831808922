#pragma once
// What the preparation takes from the sequence's limits: the physiological modes its kernel can play, and the geometry
// that the host's limit searches time the kernel with, the next smaller field of view and thickness of a fixed table,
// so that a search finds limits that hold for every value down to that one.

class MrProt;

// A first physiological signal and method that some build offers; the host offers gating only behind its debug key.
bool isPlayablePhysioMode(long signal, long method);

double getNextSmallerReadoutFOV(MrProt* prot);
double getNextSmallerPhaseFOV(MrProt* prot);
double getNextSmallerThickness(MrProt* prot);
double getNextSmallerPartitionThickness(MrProt* prot);
