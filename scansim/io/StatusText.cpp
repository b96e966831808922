/*
 * Turns a status word into text for people. A table pairs known words with a phrase; statusMeaning
 * searches it and falls back to plain success or failure, statusHex prints the number, and
 * describeStatus joins the two. The functions share no state beyond the constant table, so they
 * can be called in any order.
 */
#include "scansim/io/StatusText.h"

#include "platform/blocks/BlockStatus.h"
#include "platform/events/EventStatus.h"
#include "platform/loops/LoopStatus.h"

#include <cstdio>

namespace scansim {
namespace {

struct KnownStatus
{
    Status value;
    const char* meaning;
};

// Searched from the top, and the first match wins, so a value listed twice would show only its
// earlier phrase. A status missing here is not an error: it is described by severity alone. The
// phrases also go into the status_meaning field of reports; readReport does not read that field,
// so rewording a phrase does not affect reading.
constexpr KnownStatus knownStatuses[] = {
    {status::ok, "success"},
    {status::okPrepared, "success, prepared"},
    {status::loopOk, "success of the measurement loop"},
    {status::wakeupOk, "success of the wake-up"},
    {status::general, "general failure: unknown type or mode, forbidden parameter combination, missing registry key, "
                      "failed allocation, conversion or reception"},
    {status::negativeTEFill, "negative TE fill time"},
    {status::tooFewLines, "fewer lines to measure than the minimum"},
    {status::tooFewPartitions, "fewer partitions to measure than the minimum"},
    {status::noFlowCompFits, "no flow compensation fits"},
    {status::patTooFewChannels, "parallel acquisition: fewer receiver channels than the acceleration factor"},
    {status::patElementsNotCombinable,
     "parallel acquisition: coil elements that cannot be combined share fewer receiver channels than they are"},
    {status::flowCompLobe, "a flow-compensation or encoding lobe cannot be fitted"},
    {status::gradientExactMomentum, "no gradient lobe of the given duration carries the moment"},
    {status::loopTRConflict, "TR too short for what the loop must fit in it"},
    {status::loopTIConflict, "TI too short for what the loop must fit in it"},
    {status::loopFailed, "measurement loop: a level, block or setting failed (also: the heart phases and the trigger "
                         "delay exceed the acquisition window, or a binomial train cannot play its setting)"},
    {status::loopConcatenations, "measurement loop: more concatenations than slices, or more needed than allowed"},
    {block_status::missingSubPulses, "binomial train without its sub-pulses"},
    {status::gradientTiming, "gradient: negative time, or a duration shorter than the ramp-up"},
    {status::gradientRaster, "gradient: a ramp or duration off the 10 us raster"},
    {status::gradientAmplitude, "gradient: amplitude above the event's maximum"},
    {status::gradientSlewRate, "gradient: a ramp steeper than the event's minimum rise time allows"},
    {status::gradientNoShape, "gradient: no lobe within the limits carries the moment"},
    {status::gradientTotalTime, "gradient: a total time of 0 or less was asked for"},
    {status::rfInvalidFlipAngle, "RF pulse: negative flip angle refused"},
    {status::rfInvalidPulse, "RF pulse: duration, samples, thickness or bandwidth-time product unusable"},
    {status::blockNotOpen, "event block: events without an open block"},
    {status::blockFull, "event block: more events than a block holds"},
    {status::blockRaster, "event block: an event off its raster or before the block's start"},
    {status::blockAmplitude, "event block: a magnet axis above the absolute amplitude"},
    {status::blockSlewRate, "event block: a magnet axis switching faster than the absolute rise time"},
    {status::blockRFDuringADC, "event block: RF transmitted while a readout samples"},
    {status::blockReceiverGap, "event block: a readout too close to the previous readout or RF pulse"},
    {status::blockOverlap, "event block: two RF pulses or two readouts at once"},
    {status::blockAbortScan, "event block: the previous readout asked to abort the scan"},
    {status::blockNoTrigger, "event block: a halt waits for a trigger that never comes"},
    {status::blockInvalidEvent, "event block: an event that cannot be played"},
    {status::operatorStop, "stopped by the operator"},
};

} // namespace

std::string statusHex(Status value)
{
    // The text takes 10 characters and the closing zero, 11 of the 16. Padding to eight digits
    // matters because readStatus in Report.cpp refuses any other length: 1 becomes 0x00000001, not
    // 0x1. The cast gives %X the unsigned value it expects.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string statusMeaning(Status value)
{
    // The whole word is compared, so one that differs from a listed status in a single bit does
    // not match and drops through to the last line.
    for (const KnownStatus& known : knownStatuses)
        if (known.value == value)
            return known.meaning;
    return status::isFailure(value) ? "failure" : "success";
}

// An unlisted failure comes out as its number followed by (failure).
std::string describeStatus(Status value)
{
    return statusHex(value) + " (" + statusMeaning(value) + ")";
}

} // namespace scansim
