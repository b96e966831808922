#pragma once
// The steps of fSEQPrep that the gradient-echo sequences with a kernel of their own write alike: the rules, the
// reordering, the loop's lines per trigger, the excitation pulse, the kernel's parameters, timing and preparation, the
// fill times and the RF energy, and the run of shared steps around them. Each sequence hands its objects and functions
// as one `SequenceParts` and lists `SequenceSteps<parts>::prepareMeasurement` in its own table, between its own steps;
// a sequence with rules, reordering and loop of its own takes the kernel's steps alone (`KernelSteps`).

#include "src/acquisition/GradientEchoPreparation.h"
#include "src/common/Steps.h"

#include "platform/loops/SeqLoopBH.h"
#include "platform/system/Status.h"

#include <type_traits>

class MrProt;
class SeqLim;
class SeqExpo;
class sRF_PULSE;

namespace gradient_echo {

// A sequence's objects and the functions of its own that the kernel's steps call.
template <class Kernel, class Loop> struct KernelParts
{
    const PreparationObjects& objects;
    Kernel& kernel;
    Loop& loop;
    sRF_PULSE*& excitationPulse;
    Status (*selectAndPrepRFPulse)(MrProt* prot, SeqExpo* expo, sRF_PULSE** pulse);
    Status (*setKernelParameter)(MrProt* prot, SeqLim* lim, long lines, long centreLine, long partitions,
                                 long centrePartition);
    Status (*calculateTiming)(MrProt* prot, SeqLim* lim, SeqExpo* expo);
};

// With the functions of the rules and the reordering too.
template <class Kernel, class Loop> struct SequenceParts : KernelParts<Kernel, Loop>
{
    const char* (*violatedRule)(const MrProt& prot);
    Status (*calculateReordering)(MrProt* prot, SeqLim* lim);
};

// The steps of the excitation and the kernel, from the excitation pulse to the RF energy; `parts` is a KernelParts.
template <const auto& parts> struct KernelSteps
{
    // A shared step with the sequence's objects.
    template <Status (*step)(Preparation&, const PreparationObjects&)> static Status shared(Preparation& p)
    {
        return step(p, parts.objects);
    }

    static Status prepareExcitation(Preparation& p)
    {
        const Status s = parts.selectAndPrepRFPulse(&p.prot, &p.expo, &parts.excitationPulse);
        if (s != status::ok)
            return p.failWithFill(s);
        return parts.kernel.setRFPulseForExcitation(parts.excitationPulse) ? status::ok : parts.kernel.getNLSStatus();
    }

    static Status setKernelParameters(Preparation& p)
    {
        const ReorderingResults& r = parts.objects.k;
        const Status s =
            parts.setKernelParameter(&p.prot, &p.lim, r.lines, r.centreLine, r.partitions, r.centrePartition);
        return s == status::ok ? s : p.failWithFill(s);
    }

    static Status calculateTiming(Preparation& p)
    {
        return passTiming(p, parts.calculateTiming(&p.prot, &p.lim, &p.expo));
    }

    static Status prepareKernel(Preparation& p) { return gradient_echo::prepareKernel(p, parts.objects, parts.kernel); }

    static Status fitFillTimes(Preparation& p)
    {
        return gradient_echo::fitFillTimes(p, parts.objects, parts.kernel.getlTRMin());
    }

    // The breath-hold loop adds the energy of its scouts; the plain loop plays none.
    static Status sumEnergy(Preparation& p)
    {
        double scoutEnergy = 0.0;
        if constexpr (std::is_base_of_v<SeqLoopBH, std::remove_reference_t<decltype(parts.loop)>>)
            scoutEnergy = parts.loop.getScoutEnergy_Ws();
        return gradient_echo::sumEnergy(p, parts.objects, parts.kernel.getEnergyPerRequest(), scoutEnergy);
    }
};

// The kernel's steps with the rules, the reordering and the loop around them; `parts` is a SequenceParts.
template <const auto& parts> struct SequenceSteps : KernelSteps<parts>
{
    using Kernel = KernelSteps<parts>;

    static Status checkRules(Preparation& p)
    {
        if (const char* violated = parts.violatedRule(p.prot))
            return p.refuse(violated);
        return checkSliceCounts(p);
    }

    static Status reorder(Preparation& p)
    {
        const Status s = parts.calculateReordering(&p.prot, &p.lim);
        return s == status::ok ? s : p.failWithFill(s);
    }

    static Status setUpLoop(Preparation& p)
    {
        const Status s = gradient_echo::setUpLoop(p, parts.objects);
        parts.loop.setlLinesPerTrigger(p.linesPerTrigger);
        return s;
    }

    // From the rules to the sequence string, in this order: what these sequences prepare alike between their own
    // first steps (the protocol's mark, the loop's counts) and their exports.
    static constexpr Status (*measurementSteps[])(Preparation&) = {
        checkRules,
        Kernel::template shared<placeSlices>,
        reorder,
        setUpLoop,
        Kernel::template shared<prepareLoop>,
        Kernel::prepareExcitation,
        Kernel::setKernelParameters,
        Kernel::calculateTiming,
        Kernel::prepareKernel,
        Kernel::template shared<setUpSaturations>,
        Kernel::template shared<prepareBlockList>,
        Kernel::template shared<sumSaturationTimes>,
        Kernel::fitFillTimes,
        Kernel::template shared<measureTime>,
        Kernel::sumEnergy,
        setReceiverGain,
        setSequenceString,
    };
    static Status prepareMeasurement(Preparation& p) { return steps::run(p, measurementSteps); }
};

} // namespace gradient_echo
