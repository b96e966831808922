// The shared steps of the time and the energy: the fill times of TR and TI, the measurement time, the RF energy and
// the time that the host estimates for a triggered measurement.

#include "src/acquisition/GradientEchoPreparation.h"

#include "src/acquisition/GradientEchoPreparationInternal.h"

#include "platform/blocks/SeqBuildBlockCSat.h"
#include "platform/blocks/SeqBuildBlockRSat.h"
#include "platform/blocks/SeqBuildBlockTSat.h"
#include "platform/blocks/SeqBuildBlockTagging.h"
#include "platform/loops/SeqLoop.h"
#include "platform/loops/SequenceUtilities.h"
#include "platform/protocol/MrProt.h"
#include "platform/protocol/SeqExpo.h"
#include "platform/protocol/SeqLim.h"
#include "platform/reordering/ReorderInfo.h"
#include "platform/system/SeqUT.h"

#include <algorithm>

namespace gradient_echo {

namespace {

// Rounds of dummy kernels that every respiratory trigger plays besides the wait for the breath; none where the loop
// waits with halts.
double roundsPerTrigger(const PreparationObjects& o)
{
    return static_cast<double>(o.loop.getlSteadyStateRoundsPerTrigger());
}

// The energy of the dummy rounds that respiratory triggering adds.
double respiratoryEnergy(const Preparation& p, const PreparationObjects& o, double kernelEnergy)
{
    const SaturationBlocks& b = o.saturations;
    const double travelling = b.travelling.getEnergyPerRequest();
    const double slices = static_cast<double>(p.prot.slices());
    const double concatenations = static_cast<double>(p.prot.concatenations());
    const double averages = static_cast<double>(p.prot.averages);
    const double linesPerSegment = static_cast<double>(o.k.linesMeasured / p.segments);
    const double perTrigger = roundsPerTrigger(o);
    const double rounds = slices * averages * linesPerSegment * perTrigger;
    const double quickRounds = concatenations * averages * linesPerSegment * perTrigger;
    const bool quickRegional = b.plans.regionalQuick > 0;
    const double nRSat = static_cast<double>(b.plans.regional.perConcatenation);
    const double nFat = static_cast<double>(b.plans.fat.perConcatenation);
    const double nWater = static_cast<double>(b.plans.water.perConcatenation);

    auto chemical = [](SeqBuildBlockCSat& block, long suppression, long quickValue, long everyCallValue,
                       double quickCount, double quickFactor, double plain) {
        if (suppression == quickValue)
            return block.getEnergyPerRequest() * quickFactor * quickCount;
        if (suppression == everyCallValue)
            return block.getEnergyPerRequest() * plain;
        return 0.0;
    };
    // One round over the slices (quick saturations: over the concatenations), added term by term.
    auto addRound = [&](double& e, double perSlice, double perConcatenation) {
        e += kernelEnergy * perSlice + travelling * perSlice;
        for (SeqBuildBlockRSat& band : b.regional)
            e += band.getEnergyPerRequest() * (quickRegional ? perConcatenation * nRSat : perSlice);
        e += chemical(b.fat, p.fatSuppression(), SEQ::FAT_SATURATION_QUICK, SEQ::FAT_SATURATION, nFat, perConcatenation,
                      perSlice);
        e += chemical(b.water, p.waterSuppression(), SEQ::WATER_SATURATION_QUICK, SEQ::WATER_SATURATION, nWater,
                      perConcatenation, perSlice);
    };
    double e = 0.0;
    addRound(e, rounds, quickRounds);
    if (p.prot.phaseStabilisation)
        addRound(e, slices * perTrigger, concatenations * perTrigger);
    return e * static_cast<double>(p.prot.repetitions + 1);
}

} // namespace

Status fitFillTimes(Preparation& p, const PreparationObjects& o, long trMin)
{
    const long kernel = trMin + p.perKernelTime;
    const long k = p.kernelsPerCall;
    const long scanTime = p.perCallTime + k * kernel;
    bool fits = false;
    if (p.prot.preparations().inversion == SEQ::INVERSION_OFF) {
        fits = o.loop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, scanTime, 1, 0, 0, trMin,
                                    p.perCallTime + k * p.perKernelTime, &p.negativeFill);
    } else {
        // The inversion sits before the centre of the call: TI counts to the middle kernel.
        const long half = k / 2;
        const long toCentre = p.perCallTime + half * kernel;
        fits = o.loop.TrTiFillTimes(&p.prot, &p.lim, &p.expo, scanTime, 1, toCentre, toCentre, (half + 1) * kernel,
                                    toCentre, &p.negativeFill);
    }
    if (!fits && !p.mayChangeProtocol())
        return o.loop.getNLSStatus();
    return status::ok;
}

Status measureTime(Preparation& p, const PreparationObjects& o)
{
    // The time of one measurement; the loop plays it once per repetition.
    double t = o.loop.getMeasurementTimeUsec(&p.prot, &p.lim, 0);
    // In double: lines x concatenations x averages x TR leaves 32 bits for long protocols.
    const double tr = static_cast<double>(p.tr());
    if (p.respiratoryTriggering()) {
        // The dummy rounds of each trigger, a TR each: a trigger for the lines of one trigger's segments; one more
        // with stabilisation.
        const double linesPerSegment = static_cast<double>(o.k.linesMeasured / p.segments);
        const double perTrigger = roundsPerTrigger(o) * tr;
        t += linesPerSegment * static_cast<double>(p.prot.concatenations()) * static_cast<double>(p.prot.averages) *
             perTrigger;
        if (p.prot.phaseStabilisation)
            t += perTrigger;
    }
    t += static_cast<double>(p.taggingRequests) * static_cast<double>(o.saturations.lineTag.getDurationPerRequest() +
                                                                      o.saturations.gridTag.getDurationPerRequest());
    o.loop.setdMeasureTimeUsec(t, 0);
    p.measureTime = t;
    p.totalTime = o.loop.getTotalMeasTimeUsec(&p.prot, &p.lim);
    return status::ok;
}

Status sumEnergy(Preparation& p, const PreparationObjects& o, double kernelEnergyPerRequest, double scoutEnergy)
{
    const SeqLoop& loop = o.loop;
    const double runs = static_cast<double>(p.prot.repetitions + 1);
    const double kernel = kernelEnergyPerRequest * static_cast<double>(p.kernelRequests) * runs;
    const double preparation = loop.getRfEnergyDB() + loop.getRfEnergyRecovery();
    double energy = preparation * static_cast<double>(o.reorder.getNoOfReorderIndices()) *
                    static_cast<double>(p.prot.averages) * static_cast<double>(p.prot.slices()) *
                    static_cast<double>(p.phases) * runs / static_cast<double>(p.kernelsPerCall);
    // The preparing calls: each preparing scan runs every slice and phase.
    const double preparingCalls = static_cast<double>(loop.getlPreparingScans()) *
                                  static_cast<double>(p.prot.slices()) * static_cast<double>(p.phases);
    energy += preparation * preparingCalls * runs;
    if (p.prot.phaseStabilisation)
        energy += loop.getRfEnergyDB() * static_cast<double>(p.prot.slices());
    const double respiratory = p.respiratoryTriggering() ? respiratoryEnergy(p, o, kernelEnergyPerRequest) : 0.0;
    p.energy = p.listEnergy + kernel + energy + respiratory + scoutEnergy;
    return status::ok;
}

double estimatedMeasurementTime(Preparation& p, const PreparationObjects& o)
{
    const long context = p.lim.getSeqBuffContext().word();
    const long haltDuration = o.loop.getTrigHaltDuration();
    if (!(context == 0 || p.lim.getSeqBuffContext().isTimeEstimate()) || haltDuration == 0)
        return 0.0;
    const long halts = static_cast<long>(o.loop.getdScanTimeTrigHalt(1) * static_cast<double>(p.prot.repetitions) +
                                         o.loop.getdScanTimeTrigHalt(0)) /
                       haltDuration;
    cSeqUT::setExpectedPhysioHalts(halts);
    const MrPhysiology& physio = p.prot.physiology();
    const long delay = MrPhysiology::indexOf(physio.signal1) >= 0 ? physio.signal(physio.signal1).triggerDelay_us : 0;
    const long interval_ms =
        (p.tr() * std::max(1L, p.prot.phases()) * std::max(1L, p.expo.getAcqWindowFactor()) + delay) / ms_per_s;
    return fSUGetEstimatedMeasTimeUsec(&p.prot, &p.expo, halts, interval_ms);
}

} // namespace gradient_echo
