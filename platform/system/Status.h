#pragma once
// Status words of the measurement software. The two top bits give the severity: a value of 0x40000000 or above is a
// failure, anything below is success. They are printed as eight hexadecimal digits.

#include <cstdint>

using Status = std::uint32_t;

namespace status {

constexpr Status severityFailureThreshold = 0x40000000u;

constexpr bool isFailure(Status s)
{
    return s >= severityFailureThreshold;
}
constexpr bool isSuccess(Status s)
{
    return !isFailure(s);
}

// Successes.
constexpr Status ok = 0x28140002u;         // platform functions, most sequence steps
constexpr Status okPrepared = 0x28140001u; // protocol conversion, parallel-acquisition step, some timing checks
constexpr Status loopOk = 0x28240001u;     // the measurement loops
constexpr Status wakeupOk = 0x280A0001u;   // fRTWaitForWakeup

// Failures the sequences raise themselves.
constexpr Status general = 0xEE14000Du;          // unknown type or mode, forbidden combination, missing key, ...
constexpr Status negativeTEFill = 0xEE14000Bu;   // counted as success by the trial of a limit search
constexpr Status tooFewLines = 0xEE140012u;      // lines to measure below the minimum
constexpr Status tooFewPartitions = 0xEE140013u; // partitions to measure below the minimum
constexpr Status noFlowCompFits = 0xEE140009u;
constexpr Status patReferenceLines = 0xEF1403EDu;
constexpr Status patFactor = 0xEF1403EEu;
// The same two by what they mean to the parallel-acquisition step.
constexpr Status patTooFewChannels = 0xEF1403EDu;        // fewer receiver channels than an acceleration factor
constexpr Status patElementsNotCombinable = 0xEF1403EEu; // elements not combinable, on fewer channels than elements
constexpr Status flowCompLobe = 0xE82A0002u;             // a flow-compensation or encoding lobe cannot be fitted

// Failures of the platform.
constexpr Status gradientExactMomentum = 0xEE22000Eu; // no flat top of the given total carries the moment
constexpr Status loopTRConflict = 0xE824000Cu;
constexpr Status loopTIConflict = 0xE824000Bu;

} // namespace status
