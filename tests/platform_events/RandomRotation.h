#pragma once
// A random rotation for the tests that turn lobes onto the magnet axes: the matrix of a unit quaternion drawn from
// four uniform numbers.

#include "platform/protocol/RotationMatrix.h"

#include <cmath>
#include <random>

inline sROT_MATRIX randomRotation(std::mt19937& random)
{
    double q[4];
    double norm = 0.0;
    for (double& c : q) {
        c = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        norm += c * c;
    }
    for (double& c : q)
        c /= std::sqrt(norm);
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    sROT_MATRIX r;
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.dMat[i][j] = m[i][j];
    return r;
}
