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

inline constexpr ZebTraits zebTraitsTable[] = {
    // type, BH loop, PAT, ref lines, orient., 3dE, field, low-field, sweep, estimate, blocks, own program, 3D, high, low
    {0, true, true, true, true, false, true, true, false, true, true, false, 2.0, 135000.0, true},
    {1, false, false, false, true, false, false, true, false, true, true, false, 2.0, 135000.0, true},
    {0, false, false, false, false, true, false, false, true, false, false, true, 3.0, 65000.0, false},
};

inline constexpr const ZebTraits& zebTraits = zebTraitsTable[ZEB_VARIANT];
