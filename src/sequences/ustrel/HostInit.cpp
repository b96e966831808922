// The host's part of fSEQInit: the registry, the dialog and the parallel-acquisition handlers.

#include "src/sequences/ustrel/HostInit.h"

#include "src/sequences/ustrel/Globals.h"

#include "platform/dialog/Solvers.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/Registry.h"
#include "src/common/Trace.h"
#include "src/dialog/QuorraHandlers.h"

namespace {

constexpr long segmentsIncrementCode = 8;
constexpr long minimumReferenceLines = 24;

using SelectionLink = MrUILinkSelection<unsigned>;

// A selection on a special-card entry offers option ids of the form (entry value << 16) | 2: the value in the upper
// half, 2 marking an option that the editor shows as a text.
constexpr unsigned optionShift = 16;
constexpr unsigned textOption = 2;
constexpr unsigned entryMask = 0xFF;

constexpr unsigned optionOf(long value)
{
    return (static_cast<unsigned>(value) << optionShift) | textOption;
}

unsigned wipSelectionGetValueHandler(SelectionLink* link, long index)
{
    return optionOf(link->prot().specialCard().longs[static_cast<std::size_t>(index)] & entryMask);
}

unsigned wipSelectionSetValueHandler(SelectionLink* link, unsigned option, long index)
{
    link->prot().specialCard().longs[static_cast<std::size_t>(index)] = (option >> optionShift) & entryMask;
    return link->value(index);
}

bool readoutPolarityOptions(SelectionLink*, mrstd::vector<unsigned>& options, unsigned long& mode, long)
{
    options.push_back(optionOf(wip::bipolar));
    options.push_back(optionOf(wip::monopolar));
    mode = search_mode::tryEvery;
    return true;
}

bool swiOptions(SelectionLink*, mrstd::vector<unsigned>& options, unsigned long& mode, long)
{
    options.push_back(optionOf(wip::swiOn));
    options.push_back(optionOf(wip::swiOff));
    mode = search_mode::tryEvery;
    return true;
}

bool alwaysAvailable(SelectionLink*, long)
{
    return true;
}

void createSelection(SeqLim& lim, const char* tag, int position, SelectionLink::PFctGetOptions options)
{
    SelectionLink* link = _create<SelectionLink>(&lim, tag, position);
    if (link == nullptr)
        return;
    link->registerIsAvailableHandler(alwaysAvailable);
    link->registerGetOptionsHandler(options);
    link->registerGetValueHandler(wipSelectionGetValueHandler);
    link->registerSetValueHandler(wipSelectionSetValueHandler);
}

} // namespace

Status readReconstructionBlockLimit()
{
    registry::Key key;
    if (key.open(registry::maxReconstructionBlocksKey) != registry::success) {
        SEQ_TRACE_ERROR("%s: Cannot open registry key 'MaxRavaBlocChest'.", "fSEQInit");
        return status::general;
    }
    (void)key.queryNumber(registry::defaultValueName, lMaxReconstructionBlocks);
    key.close();
    return status::ok;
}

void bindDialog(SeqLim& lim, bool)
{
    fStdImagingInitPost(&lim, nullptr, nullptr, nullptr);
    createSelection(lim, "seq_wip1", wip::readoutPolarity, readoutPolarityOptions);
    createSelection(lim, "seq_wip8", wip::swi, swiOptions);
}

Status registerParallelAcquisitionHandlers(SeqLim& lim)
{
    if (!fPATRegisterUILinkHandlersForSegmentedSequences(&lim, &Reorder, segmentsIncrementCode,
                                                         minimumReferenceLines)) {
        SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
        return status::general;
    }
    return status::ok;
}
