#pragma once
// The parameters of the dialog that the cardiac handlers act on, looked up once when they are registered (host build
// only). A parameter that the sequence does not declare is a null link.

#include "platform/dialog/UILink.h"

class SeqLim;

namespace cardiac_dialog {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using SelectionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

// The selections: fat suppression, water suppression, gradient mode, RF pulse type, flow compensation (element 0)
// and asymmetric echo, in this order.
constexpr int selectionCount = 6;
constexpr int fatSuppressionSelection = 0;
constexpr int gradientModeSelection = 2;
constexpr int rfPulseSelection = 3;
constexpr int flowCompSelection = 4;

struct Links
{
    LongLink* segments;
    SelectionLink* selections[selectionCount];
    LongLink* contrasts;
    DoubleLink* bandwidth;
    LongLink* matrix;
    SelectionLink* inversion;
    DoubleLink* readoutFov;
    DoubleLink* phaseFov;
    DoubleLink* sliceThickness;
    DoubleLink* phaseResolution;
    DoubleLink* sliceResolution;
    LongLink* acqWindow;
    LongLink* acqWindowCapture;
    LongLink* triggerDelay;
    DoubleLink* slabGroupThickness;
    DoubleLink* sliceOversampling;
    DoubleLink* phaseOversampling;
    LongLink* imagesPerSlab;
    SelectionLink* dimension;
    SelectionLink* excitation;
    SelectionLink* sigMode;
    LongLink* phases;
    SwitchLink* captureRR;
    LongLink* txAmplitude;
    DoubleLink* te;
    DoubleLink* tr;
    DoubleLink* ti;
    SwitchLink* coilElements;
    LongLink* sliceGroupSize;
    SelectionLink* flowMode;
    LongLink* velocity;
    SelectionLink* flowDirection;
};

Links findLinks(SeqLim* lim);

} // namespace cardiac_dialog
