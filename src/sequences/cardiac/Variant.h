#pragma once
// The three cardiac cine deliverables built from these sources: the cine sequence itself (simultaneous excitation,
// retrospective gating, 3D, two contrasts), its shared-phases build and its variable-flip-angle build. The build
// chooses one with CARDIAC_VARIANT; what differs between them is a trait below, read where the difference is made.

#ifndef CARDIAC_VARIANT
#error "CARDIAC_VARIANT must name the deliverable: 0 zeb_ost, 1 zeb_lumo, 2 zeb_nira"
#endif

enum class CardiacVariant
{
    cine = 0,
    sharedPhases = 1,
    variableFlipAngle = 2,
};

constexpr CardiacVariant cardiacVariant = static_cast<CardiacVariant>(CARDIAC_VARIANT);

struct CardiacTraits
{
    const char* sourcePath;       // the unit's source path given to the limits object
    double minimumFrequency_Hz;   // the lowest system frequency admitted
    bool sharedPhases;            // shared-echo kernel, phase modes per heart phase, kernel plays the TR fill
    bool fullSimultaneousRules;   // every simultaneous-excitation rule of the preparation (else only the first)
    bool cardiacSimultaneousRule; // "No cardiac stuff with simul ex" and reconstruction parameter 25
    bool retrospectiveGating;     // the retrospective-gating rules and reconstruction program
    bool scaleFactor3D;           // the additional image scale factor is exported
    bool breathHoldOnly;          // the preparation refuses protocols without breath-hold scouts
    bool phaseStabBeforeRO;       // the kernel may place phase stabilisation before the readout
    bool variableFlipAngle;       // the kernel computes a flip angle per segment
};

inline constexpr CardiacTraits cardiacTraitsTable[] = {
    {"src/sequences/cardiac/Limits.cpp", 8000000.0, false, true, true, true, true, false, true, false},
    {"src/sequences/cardiac/Limits.cpp", 8000000.0, true, false, false, false, false, true, true, false},
    {"src/sequences/cardiac/Limits.cpp", 40000000.0, false, false, false, true, false, false, false, true},
};

inline constexpr const CardiacTraits& cardiacTraits = cardiacTraitsTable[CARDIAC_VARIANT];
