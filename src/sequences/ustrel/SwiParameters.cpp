// Entry p of the special card holds the value of the parameter created at dialog position p; every handler gets p as
// its index. Two unsigned selections carry option ids of the form (entry value << 16) | 2; the switches store 4 for on
// and 3 for off, so that an entry never written (0) reads as on.

#include "src/sequences/ustrel/SwiParameters.h"

#include "src/sequences/ustrel/EchoTimeHandlers.h"
#include "src/sequences/ustrel/Globals.h"

#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"

#include <cstddef>

namespace {

constexpr unsigned optionShift = 16;
constexpr unsigned textOption = 2;
// Limits an entry value to 0 to 255 on its way into or out of an option id.
constexpr unsigned entryMask = 0xFF;
constexpr unsigned textAnswer = 2;
constexpr int formatAnswer = 1;

constexpr long maskApplicationsMin = 1;
constexpr long maskApplicationsMax = 20;
constexpr long slicesPerMipMin = 2;

// A value of 4 becomes (4 << 16) | 2 = 0x40002.
constexpr unsigned optionOf(long value)
{
    return (static_cast<unsigned>(value) << optionShift) | textOption;
}

// Undoes optionOf: 0x40002 shifted right by 16 gives 4 again, and the low bits of the text option
// drop out.
constexpr long valueOf(unsigned option)
{
    return static_cast<long>((option >> optionShift) & entryMask);
}

// Returns a reference into the protocol, so the set handlers write through it directly. It is a
// template so that all three link types can use it. The index must be a valid position on the
// card.
template <class Link> long& entry(Link* link, long index)
{
    return link->prot().specialCard().longs[static_cast<std::size_t>(index)];
}

bool swiOn(MrUILinkBase* link)
{
    return link->prot().specialCard().longs[wip::swi] == wip::swiOn;
}

// The interface wants a non-const pointer, but the text must not be written to. Callers pass
// string literals, which live as long as the program, so the pointer stays valid after the handler
// returns.
unsigned text(char* arg[], const char* value)
{
    arg[0] = const_cast<char*>(value);
    return textAnswer;
}

// The two selections: readout polarity and susceptibility weighting.

unsigned wipSelectionGetLabelIdHandler(SelectionLink*, char* arg[], long index)
{
    switch (index) {
    case wip::readoutPolarity:
        return text(arg, "RO polarity");
    case wip::swi:
        return text(arg, "SWI");
    default:
        return text(arg, "Invalid");
    }
}

// For any other index it returns false and leaves the options and the search mode as they were.
bool wipSelectionGetOptionsHandler(SelectionLink*, mrstd::vector<unsigned>& options, unsigned long& mode, long index)
{
    if (index == wip::readoutPolarity)
        options = {optionOf(wip::bipolar), optionOf(wip::monopolar)};
    else if (index == wip::swi)
        options = {optionOf(wip::swiOn), optionOf(wip::swiOff)};
    else
        return false;
    mode = search_mode::tryEvery;
    return true;
}

// The entry is masked before it is packed, so the id has the same form as those offered by the
// options handler and can be matched with them.
unsigned wipSelectionGetValueHandler(SelectionLink* link, long index)
{
    return optionOf(entry(link, index) & entryMask);
}

// Answers with the link's value read after the store, so the editor learns what the protocol now
// holds.
unsigned wipSelectionSetValueHandler(SelectionLink* link, unsigned option, long index)
{
    entry(link, index) = valueOf(option);
    return link->value(index);
}

// A pair of index and value that matches no case leaves arg[0] unchanged, yet the same answer is
// returned.
int wipSelectionFormatHandler(SelectionLink*, unsigned option, char* arg[], long index)
{
    const long value = valueOf(option);
    if (index == wip::readoutPolarity && value == wip::bipolar)
        arg[0] = const_cast<char*>("bipolar");
    else if (index == wip::readoutPolarity && value == wip::monopolar)
        arg[0] = const_cast<char*>("monopolar");
    else if (index == wip::swi && value == wip::swiOn)
        arg[0] = const_cast<char*>("On");
    else if (index == wip::swi && value == wip::swiOff)
        arg[0] = const_cast<char*>("Off");
    return formatAnswer;
}

// The two counts of the reconstruction.

unsigned wipLongGetLabelIdHandler(LongLink*, char* arg[], long index)
{
    switch (index) {
    case wip::maskApplications:
        return text(arg, "No of mask application");
    case wip::slicesPerMip:
        return text(arg, "No of Slices per MIP");
    default:
        return text(arg, "NotSupported");
    }
}

// The counts carry no unit, so the known ones get an empty text.
unsigned wipLongGetUnitIdHandler(LongLink*, char* arg[], long index)
{
    const bool known = index == wip::maskApplications || index == wip::slicesPerMip;
    return text(arg, known ? "" : "NotSupported");
}

long wipLongGetValueHandler(LongLink* link, long index)
{
    return entry(link, index);
}

// Stores the value without a check of its own; the permitted range comes from
// wipLongGetLimitsHandler.
long wipLongSetValueHandler(LongLink* link, long value, long index)
{
    entry(link, index) = value;
    return value;
}

// Offers a single range with step 1. The number of slices per projection ends at the current
// images per slab, so 32 images allow 2 to 32, and the limit moves when the slab changes. An
// unknown index gets the range 0 to 0.
bool wipLongGetLimitsHandler(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long index)
{
    long lo = 0;
    long hi = 0;
    if (index == wip::maskApplications) {
        lo = maskApplicationsMin;
        hi = maskApplicationsMax;
    } else if (index == wip::slicesPerMip) {
        lo = slicesPerMipMin;
        hi = link->prot().kSpace().imagesPerSlab;
    }
    mode = search_mode::tryEvery;
    limits.resize(1);
    // If the slab had fewer than two images, the upper end would fall below the lower one; the
    // limit then stays as resize created it.
    if (hi >= lo)
        (void)limits[0].setEqualSpaced(lo, hi, 1L);
    return true;
}

// The number of slices per projection is of use only if a projection is made, so it needs
// susceptibility weighting and at least one of the two projections switched on.
bool wipLongIsAvailableHandler(LongLink* link, long index)
{
    if (index == wip::maskApplications)
        return swiOn(link);
    if (index == wip::slicesPerMip)
        return swiOn(link) && (entry(link, wip::mip) == wip::on || entry(link, wip::minIP) == wip::on);
    return true;
}

// The three projections and the sliding window.

unsigned wipBoolGetLabelIdHandler(SwitchLink*, char* arg[], long index)
{
    switch (index) {
    case wip::slidingWindow:
        return text(arg, "Sliding Window");
    case wip::minIP:
        return text(arg, "mIP (Veins)");
    case wip::mip:
        return text(arg, "MIP (Arteries)");
    default:
        return text(arg, "NotSupported");
    }
}

bool wipBoolGetOptionsHandler(SwitchLink*, mrstd::vector<bool>& options, unsigned long& mode, long)
{
    options = {false, true};
    mode = search_mode::tryEvery;
    return true;
}

bool wipBoolGetValueHandler(SwitchLink* link, long index)
{
    return entry(link, index) != wip::off;
}

// The card also holds the selections and counts, so any index other than the three switches is
// refused before something is written.
bool wipBoolSetValueHandler(SwitchLink* link, bool value, long index)
{
    if (index != wip::slidingWindow && index != wip::minIP && index != wip::mip)
        return false;
    entry(link, index) = value ? wip::on : wip::off;
    return true;
}

// All switches depend on susceptibility weighting alone, so the index is not needed.
bool wipBoolIsAvailableHandler(SwitchLink* link, long)
{
    return swiOn(link);
}

// The editor offers a parameter only while it is available; the two selections always are.
bool alwaysAvailable(SelectionLink*, long)
{
    return true;
}

// The two selections share every handler except the solve handler, which is passed in because each
// resolves conflicts in its own way. If the link cannot be created, nothing is registered and the
// parameter is left out.
void createSelection(SeqLim& lim, const char* tag, int position, SelectionLink::PFctSolve solve)
{
    SelectionLink* link = _create<SelectionLink>(&lim, tag, position);
    if (link == nullptr)
        return;
    link->registerIsAvailableHandler(alwaysAvailable);
    link->registerGetLabelIdHandler(wipSelectionGetLabelIdHandler);
    link->registerGetOptionsHandler(wipSelectionGetOptionsHandler);
    link->registerGetValueHandler(wipSelectionGetValueHandler);
    link->registerSetValueHandler(wipSelectionSetValueHandler);
    link->registerFormatHandler(wipSelectionFormatHandler);
    link->registerSolveHandler(solve);
}

// Both counts use the same handlers, which tell them apart by index. Limits and availability are
// asked for at run time and follow the protocol.
void createCount(SeqLim& lim, const char* tag, int position)
{
    LongLink* link = _create<LongLink>(&lim, tag, position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(wipLongGetLabelIdHandler);
    link->registerGetUnitIdHandler(wipLongGetUnitIdHandler);
    link->registerGetValueHandler(wipLongGetValueHandler);
    link->registerSetValueHandler(wipLongSetValueHandler);
    link->registerGetLimitsHandler(wipLongGetLimitsHandler);
    link->registerIsAvailableHandler(wipLongIsAvailableHandler);
}

// Used for the two projections and the sliding window; only the label and the set handler look at
// which switch is meant.
void createSwitch(SeqLim& lim, const char* tag, int position)
{
    SwitchLink* link = _create<SwitchLink>(&lim, tag, position);
    if (link == nullptr)
        return;
    link->registerGetLabelIdHandler(wipBoolGetLabelIdHandler);
    link->registerGetOptionsHandler(wipBoolGetOptionsHandler);
    link->registerGetValueHandler(wipBoolGetValueHandler);
    link->registerSetValueHandler(wipBoolSetValueHandler);
    link->registerIsAvailableHandler(wipBoolIsAvailableHandler);
}

} // namespace

void createSwiParameters(SeqLim& lim)
{
    // The position is also the index by which the handlers choose their case. A further parameter
    // therefore needs its own case in them, or it appears as "Invalid" or "NotSupported".
    createSelection(lim, "seq_wip1", wip::readoutPolarity, roPolaritySolveHandler);
    createSelection(lim, "seq_wip8", wip::swi, swiSolveHandler);
    createCount(lim, "seq_wip10", wip::maskApplications);
    createSwitch(lim, "seq_wip11", wip::slidingWindow);
    createCount(lim, "seq_wip14", wip::slicesPerMip);
    createSwitch(lim, "seq_wip12", wip::mip);
    createSwitch(lim, "seq_wip13", wip::minIP);
}
