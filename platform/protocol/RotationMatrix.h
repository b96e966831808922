#pragma once
// The rotation of an event block: magnet axes = R x (phase, read, slice), R[row][column]. The hardware checks of a
// block hold per magnet axis, so every gradient is rotated with the matrix of the block it is played in.

struct sROT_MATRIX
{
    double dMat[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

// The identity: logical axes are the magnet axes (fill and wait blocks).
extern const sROT_MATRIX sROT_MATRIXUnity;
