// The results of a preparation of the field map: the debug summary and the exports.

#include "src/sequences/zeb_tolvik/PreparationSteps.h"

#include "platform/loops/SequenceUtilities.h"

namespace field_map_preparation {

namespace {

// Hands over what a finished preparation has worked out. The summary only prints, and only for the
// debug bits that are set; the export writes to the protocol's SeqExpo and names the
// reconstruction program in SeqLim. Both read the shared kernels, loop and timing as well as the
// Preparation, so they are valid only after all kernels are prepared and the fills are calculated.
constexpr const char* reconstructionProgram = "%ValdrinRavaProgs%\\RavaProgramFieldmapping2D";
constexpr const char* sequenceString = "fm";
constexpr long sharedDimension = 1;
constexpr long phaseCorrectionAlgorithm = 1;

} // namespace

void debugSummary(const Preparation& p)
{
    if (debug(debugSteps)) {
        const MrProt& prot = p.prot;
        debugLine("Segments                      ", p.segments);
        debugLine("(min) Measured Scans          ", p.measurements);
        debugLine("linestomeasure                ", p.linesToMeasure);
        debugLine("partitionstomeasure           ", p.partitionsToMeasure);
        debugLine("NoOfReorderIndices            ", Kernel1.getNoOfReorderIndices());
        debugLine("Concats:                      ", prot.concatenations());
        debugLine("dRfEnergyInSRFs:              ", p.listEnergy);
        debugLine("Kernel1.getEnergyPerRequest(): ", Kernel1.getEnergyPerRequest());
        // Kernel2 and Kernel3 are printed whatever the number of echoes, so with fewer echoes
        // their values do not belong to this protocol's energy.
        debugLine("Kernel2.getEnergyPerRequest(): ", Kernel2.getEnergyPerRequest());
        debugLine("Kernel3.getEnergyPerRequest(): ", Kernel3.getEnergyPerRequest());
        debugLine("lKernelCallsPerContrast:      ", p.kernelCalls);
        debugLine("Multiplicator:                ", p.contrasts);
        debugLine("Calculated  measure time:     ", RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0));
        debugLine("Toktoktok time:               ", RunLoop.getTokTokTokTime());
        debugLine("dPrepareTimeUsec:             ", RunLoop.getPrepareTimeUsec());
        debugLine("dScanTimeTrigHalt:            ", RunLoop.getdScanTimeTrigHalt(0));
        debugLine("lNoiseMeasTime:               ", 0);
        debugLine("Echo line (Prot):             ", Kernel1.getReorderInfo().getKSCenterLin());
        // The cast picks the stream output of the base class for Kernel1.
        std::cout << fieldMapSourcePath
                  << ": Kernel information:           " << static_cast<const SeqBuildBlockZEBFCKernel&>(Kernel1)
                  << std::endl;
    }
    // A bit of its own, so the timing can be printed without the step summary.
    if (debug(debugTiming)) {
        debugLine("Calculated TrMin:             ", timing.lTRMinCalculated);
        debugLine("Calculated  ScanTimeAllSats:  ", timing.lScanTimeAllSats);
        debugLine("Tr (set in protocol):         ", p.prot.tr()[0]);
        debugLine("Tr:                           ", RunLoop.getlTRMin());
        debugLine("Runloop Energy:               ", RunLoop.getEnergy(&p.prot));
    }
}

Status exportResults(Preparation& p)
{
    SeqExpo& expo = p.expo;
    expo.setMeasureTimeUsec(RunLoop.getMeasurementTimeUsec(&p.prot, &p.lim, 0));
    expo.setTotalMeasureTimeUsec(RunLoop.getTotalMeasTimeUsec(&p.prot, &p.lim));
    // Three separate shares: what the loop itself reports, the kernels over all echoes and
    // measurements, and the blocks of the SBB list. Leaving one out would understate the energy.
    expo.setRFEnergyInSequence_Ws(RunLoop.getEnergy(&p.prot) + p.kernelEnergy + p.listEnergy);
    // On failure the times and the energy are already exported, but none of the counts below;
    // report then exports the negative fill time itself.
    if (const cine::StepFailure lines = cine::countLines(p.prot, p.linesToMeasure); lines.failed())
        return p.report(lines);
    expo.setMeasuredPELines(p.linesToMeasure);
    expo.setMeasured3dPartitions(p.partitionsToMeasure);
    expo.setNegativeFillTime(timing.lNegativeFillTime);
    expo.setNoOfDisplayedAsymmetricEchoes(p.contrasts);
    expo.setNoOfImagScanPerPhaseStabScan(p.contrasts);
    fSUSetSequenceString(sequenceString, &p.prot, &expo);
    // Asymmetry and FT flags are taken from each echo's own kernel; the echo index is also the
    // index in the export.
    forEachKernel(p, [&](SeqBuildBlockZEBFCKernelFieldMapping& kernel, long echo) {
        expo.setAsymmetricEcho(echo, kernel.getAsymmetry());
        kernel.setFTFlags(&expo);
    });
    // The loop's count is multiplied by the echoes, because each echo is read out in a pass of its
    // own: 16 relevant readouts and 3 echoes give 48.
    expo.setRelevantReadoutsForMeasTime(RunLoop.getNumberOfRelevantADCs() * p.contrasts);
    expo.setSharedDimension(sharedDimension);
    expo.setPCAlgorithm(phaseCorrectionAlgorithm);
    expo.setPhaseCorScans(0);
    p.lim.setRAVAProgramFilename(reconstructionProgram);
    return status::ok;
}

} // namespace field_map_preparation
