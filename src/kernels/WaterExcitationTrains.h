#pragma once
// The binomial water-excitation trains a gradient-echo kernel offers, by the use the sequences make of them. Each
// kernel names them with its own modes.

enum class WaterExcitationUse
{
    standard,   // 1-2-1 over 180 degrees of phase evolution, the kernel's default
    fast,       // 1-1 over 180 degrees
    lowField2D, // 1-2-1 over 90 degrees
    lowField3D, // 1-1 over the medium evolution
};

template <class Mode> struct WaterExcitationTrains
{
    Mode standard;
    Mode fast;
    Mode lowField2D;
    Mode lowField3D;

    constexpr Mode of(WaterExcitationUse use) const
    {
        switch (use) {
        case WaterExcitationUse::fast:
            return fast;
        case WaterExcitationUse::lowField2D:
            return lowField2D;
        case WaterExcitationUse::lowField3D:
            return lowField3D;
        case WaterExcitationUse::standard:
            break;
        }
        return standard;
    }
};
