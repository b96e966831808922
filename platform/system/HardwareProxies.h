#pragma once
// Proxies of the scanner's hardware: the gradient amplifier, the magnet system, the gradient controller and the
// receiver, plus the permanent measurement settings. They hold no state of their own and read the current scanner on
// every call, so they work during static construction and may be created anywhere, as often as wanted.

#include "platform/system/Status.h"

#include <string>

// The gradient power amplifier.
class GPAProxy
{
public:
    // Amplitude (mT/m) and minimum rise time (us per mT/m) of a gradient mode (1, 2, 4, or +16 for GSWD).
    // A mode the scanner does not offer gives the values of mode 1.
    double getGradMaxAmpl(long mode) const;
    double getGradMinRiseTime(long mode) const;
    // The same, per role index 0..6 (other indices: the mode's own values).
    double getGradMaxAmpl(long mode, long role) const;
    double getGradMinRiseTime(long mode, long role) const;
    // The hardware's limits per physical axis.
    double getGradMaxAmplAbsolute() const;
    double getGradMinRiseTimeAbsolute() const;
    // The amplitude the gradient system is sold as.
    double getGradMaxAmplNominal() const;
};

// The magnet system.
class MSUProxy
{
public:
    float getNominalB0() const; // T
    // The system-type text.
    std::string getSystemType() const;
};

// The gradient controller.
class GCProxy
{
public:
    double getGradientCoilFoVMax() const; // mm
};

// The receiver.
class RX4Proxy
{
public:
    // Shortest gap between the end of one readout and the start of the next: 6 dwell times + 30 us, at least 0 (us).
    double getMinDurationBetweenReadoutAndReadout(double dwellTime_us) const;
    // Shortest gap between the end of a readout and the next RF pulse: 6 dwell times + 20 us, at least 50 us.
    double getMinDurationBetweenReadoutAndRFPulse(double dwellTime_us) const;
};

// Permanent measurement settings of the site.
class AccMeasPerm
{
public:
    static AccMeasPerm& getInstance();

    float get_flGCFoVMax() const;                           // mm, the gradient coil's largest field of view
    int get_sICL_iMaxMeasData() const;                      // MB, the site's largest measurement
    float get_aflGCAcousticResonanceFrequency(int i) const; // Hz, 0 past the last resonance
    float get_aflGCAcousticResonanceBandwidth(int i) const; // Hz, 0 past the last resonance
    // The nucleus table: name and Larmor constant (Hz/T) of entry i (empty and 0 past the end).
    std::string get_asNucleus_tType(int i) const;
    long get_asNucleus_lLarmorConstant(int i) const;

private:
    AccMeasPerm() = default;
};

// The patient on the table.
class MeasPatient
{
public:
    // Patient positions as the protocol holds them.
    enum Position : long
    {
        HeadFirstSupine = 1,
    };
    // The patient's position; 0x28140002 on success.
    Status getPosition(long& position) const;
};
