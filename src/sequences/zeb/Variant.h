#pragma once
// The three deliverables built from these sources: the standard gradient echo, its real-time build and the positioning
// variant. The build chooses one with ZEB_VARIANT; everything that differs between them is a trait below, read where
// the difference is made, or a file of the deliverable's own.

#ifndef ZEB_VARIANT
#error "ZEB_VARIANT must name the deliverable: 0 zeb, 1 zeb_vask, 2 zeb_parvo"
#endif

enum class ZebVariant
{
    standard = 0,
    realTime = 1,
    positioning = 2,
};

constexpr ZebVariant zebVariant = static_cast<ZebVariant>(ZEB_VARIANT);

struct ZebTraits
{
    long sequenceType;             // eSequence: 0 standard type, 1 real time
    bool breathHoldLoop;           // the loop is the breath-hold loop (else the plain loop)
    bool parallelAcquisitionStep;  // the preparation ends with the parallel-acquisition step
    bool adaptsReferenceLines;     // the host's reordering adapts the reference lines when it may change the protocol
    bool orientationLoopOrder;     // a breast coil's 3D loop order follows the slab's orientation (else always lines)
    bool ellipticalOnly3dE;        // the 3D encoding runs as one index only with elliptical scanning
    bool setsUnreadProtocolField;  // the preparation sets the protocol's otherwise unread field to 1
    bool raisesLowFieldGradient;   // above 0.3 T the low-field water-excitation limit of mode 1 is raised
    bool sweepsOverQuickCalls;     // the spoiler sweeps over the quick-saturation calls (else over three steps)
    bool estimatesMeasurementTime; // the host exports an estimated measurement time
    bool reconstructionBlockLimit; // the host checks the site's limit of reconstruction blocks
    bool ownReconstructionProgram; // every measurement goes to the variant's own 2D program
    double scaleFactor3D;          // additional image scale factor exported for 3D
    double quickSpoilerHigh3T;     // high spoiler moment with quick saturations at 3 T (mT/m*us)
    bool lowEqualsHighAt3T;        // without quick saturations at 3 T both moments are the high one
};

// The standard gradient echo: breath-hold loop, parallel acquisition, the site's limits.
constexpr ZebTraits standardTraits()
{
    ZebTraits t{};
    t.sequenceType = 0;
    t.breathHoldLoop = true;
    t.parallelAcquisitionStep = true;
    t.adaptsReferenceLines = true;
    t.orientationLoopOrder = true;
    t.ellipticalOnly3dE = false;
    t.setsUnreadProtocolField = true;
    t.raisesLowFieldGradient = true;
    t.sweepsOverQuickCalls = false;
    t.estimatesMeasurementTime = true;
    t.reconstructionBlockLimit = true;
    t.ownReconstructionProgram = false;
    t.scaleFactor3D = 2.0;
    t.quickSpoilerHigh3T = 135000.0;
    t.lowEqualsHighAt3T = true;
    return t;
}

// The real-time build: the standard sequence of type 1 on the plain loop, without parallel acquisition.
constexpr ZebTraits realTimeTraits()
{
    ZebTraits t = standardTraits();
    t.sequenceType = 1;
    t.breathHoldLoop = false;
    t.parallelAcquisitionStep = false;
    t.adaptsReferenceLines = false;
    t.setsUnreadProtocolField = false;
    return t;
}

// The positioning variant: the plain loop, its own reconstruction program and spoiler sweep, no site limits.
constexpr ZebTraits positioningTraits()
{
    ZebTraits t = realTimeTraits();
    t.sequenceType = 0;
    t.orientationLoopOrder = false;
    t.ellipticalOnly3dE = true;
    t.raisesLowFieldGradient = false;
    t.sweepsOverQuickCalls = true;
    t.estimatesMeasurementTime = false;
    t.reconstructionBlockLimit = false;
    t.ownReconstructionProgram = true;
    t.scaleFactor3D = 3.0;
    t.quickSpoilerHigh3T = 65000.0;
    t.lowEqualsHighAt3T = false;
    return t;
}

inline constexpr ZebTraits zebTraitsTable[] = {standardTraits(), realTimeTraits(), positioningTraits()};

inline constexpr const ZebTraits& zebTraits = zebTraitsTable[ZEB_VARIANT];
