#pragma once
// Phases kept modulo whole turns of the phase register, as std::fmod(degrees, turn) gives them, sign and all. fmod is
// exact, and so is one turn taken off a value of one to two turns, which needs no rounding: there the library call,
// which every spoiled repetition makes several times, is passed over.

#include <cmath>

inline double wrapToTurns(double degrees, double turn)
{
    if (degrees > -turn && degrees < turn)
        return degrees;
    if (degrees >= turn && degrees < 2.0 * turn)
        return degrees - turn;
    return std::fmod(degrees, turn);
}
