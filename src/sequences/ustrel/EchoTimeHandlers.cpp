// Echo-time bookkeeping of the dialog. Every handler asks the kernel for the minimum TE and the fill of each echo,
// then walks the echoes: an echo that would now come before its minimum is moved up, the fills of the echoes before it
// carried along.

#include "src/sequences/ustrel/EchoTimeHandlers.h"

#include "src/sequences/ustrel/Globals.h"
#include "src/sequences/ustrel/KernelSetup.h"

#include "platform/dialog/Sequence.h"
#include "platform/dialog/SolveRecord.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqLimTags.h"
#include "src/dialog/DecimalForm.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double usPerMs = 1000.0;
constexpr double stepUs = 10.0;
constexpr double roundingTolerance = 1e-10;
constexpr double maximumDifferenceUs = 3600000000.0;
constexpr double truncationMargin = 0.1;

char bipolarText[sizeof "bipolar"];
char monopolarText[sizeof "monopolar"];

using EchoTimes = std::array<long, SBBZEBKernel::maxContrasts>;

struct EchoMinima
{
    EchoTimes teMin{};
    EchoTimes teFill{};
};

// The minima and fills of the protocol. When the chain stops before the kernel is timed, the arrays stay zero.
EchoMinima calculateMinima(MrUILinkBase* link, MrProt& prot)
{
    EchoMinima m;
    Sequence& sequence = link->sequence();
    (void)sequence.prepareForBinarySearch(&prot);
    (void)fCalculateTEMin(&prot, &link->seqLimits(), sequence.getSEQ_BUFF()->getSeqExpo(), &sequence, m.teMin.data(),
                          m.teFill.data());
    return m;
}

long te(const MrProt& prot, long contrast)
{
    return prot.te()[static_cast<std::size_t>(contrast)];
}

long contrastsOf(const MrProt& prot)
{
    return std::clamp(prot.contrasts, 0L, long{SBBZEBKernel::maxContrasts});
}

long fillsUpTo(const EchoMinima& m, long last)
{
    long sum = 0;
    for (long i = 0; i <= last; ++i)
        sum += m.teFill[static_cast<std::size_t>(i)];
    return sum;
}

long minimumOf(const EchoMinima& m, long contrast)
{
    return m.teMin[static_cast<std::size_t>(contrast)];
}

// Later echoes that would now come before their minimum, from `first` on; s carries the fills before them.
void raiseLaterEchoes(MrUILinkBase* link, const EchoMinima& m, const MrProt& before, long first, long s)
{
    for (long i = first; i < contrastsOf(link->prot()); ++i) {
        const long r = minimumOf(m, i) + s;
        if (r > te(before, i))
            s += teStep(link, i, r, within_limits::uicRoundUp);
    }
}

// One value of the link in its decimal form: the kind in `kindSlot`, the four numbers in the slots after it.
void writeDecimal(DoubleLink* link, char** message, long kindSlot, long index)
{
    const double value = link->value(index);
    long decimal[decimalSlots] = {};
    setSolveNumber(message, 0, kindSlot, fFormatDecimal(decimal, value, fCountDecimals(value)));
    for (long i = 0; i < decimalSlots; ++i)
        setSolveNumber(message, 0, kindSlot + 1 + i, decimal[i]);
}

// Entry 0 of the solve message: the parameter's label, its value now, its unit, and its value before, which the
// memory (or orig) holds; the edited protocol is kept meanwhile and put back.
void describeNumericChange(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    if (message == nullptr)
        return;
    setSolveNumber(message, 0, solve_record::label,
                   link->labelId(&solveSlot(message, 0, solve_record::labelArg), index));
    writeDecimal(link, message, solve_record::newKind, index);
    setSolveNumber(message, 0, solve_record::unit, link->unitId(&solveSlot(message, 0, solve_record::unitArg), index));
    void* present = link->storeInMemory(nullptr, index);
    link->recallMemory(memory, orig, index);
    writeDecimal(link, message, solve_record::oldKind, index);
    link->recallMemory(present, nullptr, index);
    link->clearMemory(present);
}

} // namespace

long roundedTimeDifference(double differenceInUs)
{
    const double steps = differenceInUs / stepUs;
    if (std::fabs(steps - std::round(steps)) > roundingTolerance)
        differenceInUs = stepUs * std::round((differenceInUs + stepUs / 2) / stepUs);
    differenceInUs = std::clamp(differenceInUs, 0.0, maximumDifferenceUs);
    return static_cast<long>(differenceInUs + truncationMargin);
}

long teStep(MrUILinkBase* link, long contrast, long time, unsigned long mode)
{
    const double requested = static_cast<double>(time) / usPerMs;
    double v = requested;
    (void)fUICSetWithinLimits(link, v, tags::te, mode, contrast, nullptr);
    const double difference = mode == within_limits::uicRoundUp ? v - requested : requested - v;
    return roundedTimeDifference(difference * usPerMs);
}

long swiContrastsSetValueHandler(LongLink* link, long value, long index)
{
    MrProt& prot = link->prot();
    const long before = contrastsOf(prot);
    const auto replaced = replacedHandlers.contrastsSetValue;
    if (replaced != nullptr)
        value = replaced(link, value, index);
    const EchoMinima m = calculateMinima(link, prot);
    long s = fillsUpTo(m, before - 1);
    const long added = std::min(value, long{SBBZEBKernel::maxContrasts});
    for (long i = before; i < added; ++i)
        s += teStep(link, i, minimumOf(m, i) + s, within_limits::uicRoundUp);
    return value;
}

unsigned teSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    MrProt& prot = link->prot();
    if (prot.contrasts < 2 || index < 0 || index >= contrastsOf(prot))
        return solve_answer::notSolved;
    const long a = te(prot, index);
    const long b = te(*orig, index);
    if (a == b)
        return solve_answer::notSolved;
    if (a > b) {
        describeNumericChange(link, message, memory, orig, index);
        const EchoMinima m = calculateMinima(link, prot);
        raiseLaterEchoes(link, m, *orig, index + 1, fillsUpTo(m, index));
        return link->tryProt(memory, orig, index) ? solve_answer::solved : solve_answer::notSolved;
    }
    // The echo came earlier: the echoes before it give up their fills, and move down where that is not enough.
    long d = b - a;
    describeNumericChange(link, message, memory, orig, index);
    MrProt before = *orig;
    const EchoMinima m = calculateMinima(link, before);
    for (long i = index - 1; i >= 0 && d > 0; --i) {
        const long fill = m.teFill[static_cast<std::size_t>(i + 1)];
        if (d < fill) {
            d = 0;
        } else {
            d -= fill;
            d += teStep(link, i, te(*orig, i) - d, within_limits::uicRoundDown);
        }
    }
    return link->tryProt(memory, &prot, index) ? solve_answer::solved : solve_answer::notSolved;
}

unsigned swiBwSolveHandler(DoubleLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    MrProt& prot = link->prot();
    describeNumericChange(link, message, memory, orig, index);
    const EchoMinima m = calculateMinima(link, prot);
    long s = fillsUpTo(m, index - 1);
    for (long i = std::max(0L, index); i < contrastsOf(prot); ++i) {
        const long r = minimumOf(m, i) + s;
        if (r > te(*orig, i))
            s += (r - te(*orig, i)) + teStep(link, i, r, within_limits::uicRoundUp);
        else
            s += m.teFill[static_cast<std::size_t>(i)];
    }
    return link->tryProt(memory, orig, index) ? solve_answer::solved : solve_answer::notSolved;
}

unsigned roPolaritySolveHandler(SelectionLink* link, char** message, const void* memory, const MrProt* orig, long index)
{
    MrProt& prot = link->prot();
    const auto& entries = prot.specialCard().longs;
    if (prot.contrasts < 2 || orig->specialCard().longs[wip::readoutPolarity] != wip::bipolar ||
        entries[wip::readoutPolarity] != wip::monopolar)
        return solve_answer::notSolved;
    describeTextChange(link, message, index, bipolarText, "bipolar", monopolarText, "monopolar");
    const EchoMinima m = calculateMinima(link, prot);
    raiseLaterEchoes(link, m, *orig, 1, m.teFill[0]);
    return link->tryProt(memory, &prot, index) ? solve_answer::solved : solve_answer::notSolved;
}
