// The events of one line of the flow-compensated kernel within its event block: the excitation with its slice
// lobes, the encoding tables, the readouts with their frequency and phase, the phase-stabilisation scan.

#include "src/kernels/flow_compensated/SeqBuildBlockZEBFCKernel.h"

#include "platform/events/EventBlock.h"
#include "platform/protocol/MrProt.h"
#include "platform/system/SeqUT.h"
#include "src/common/BuildTarget.h"
#include "src/common/Trace.h"
#include "src/kernels/flow_compensated/FCKernelConstants.h"

#include <algorithm>

using namespace fc_kernel;

// The spoiling phase must be handed over before the block runs. playReadout applies the same value
// to the receiver, so the echo keeps a constant phase relative to its pulse.
bool SeqBuildBlockZEBFCKernel::runExcitation(SeqBuildBlockHadamard& excitation, MrProt* prot, SeqLim* lim,
                                             SeqExpo* expo, sSLICE_POS* slice, const char* operation)
{
    excitation.setAdditionalPhase(m_RFSpoilPhase);
    if (excitation.run(prot, lim, expo, slice))
        return true;
    setNLSStatus(excitation.getNLSStatus());
    SEQ_TRACE_INFO("%s: Error in module: m_SBBExcitation.run()", operation);
    return false;
}

// Plays the partition tables in 3D only. In 2D prepTAB3D left them empty, and they are skipped.
bool SeqBuildBlockZEBFCKernel::runPartitionTables(const MrProt& prot, const char* operation)
{
    switch (prot.kSpace().dimension) {
    case SEQ::DIM_2:
        return true;
    case SEQ::DIM_3:
        m_TAB3D.run();
        m_TAB3DRefoc.run();
        return true;
    default:
        setNLSStatus(status::general, operation, "Dimension not allowed");
        return false;
    }
}

// Starts the events of one line and returns false as soon as the excitation or the dimension
// fails. The calls do not follow the order in time, since each event carries its own start time. A
// negative segment counter stands for a dummy scan: pulse and gradients are played, but no
// readout.
bool SeqBuildBlockZEBFCKernel::runTiming(MrProt* prot, SeqLim* lim, SeqExpo* expo, sSLICE_POS* slice)
{
    const long s = m_SegmentCounter;
    // Dummy scans share the first block: counter -2 gives index 0, counter 1 gives index 1.
    SeqBuildBlockHadamard& excitation = m_SBBExcitation[std::max(s, 0L)];
    m_OSC2.setStartTime(excitation.getlStartTimeInEventBlock());
    m_OSC2.run();
    m_SSRefoc.run();
    m_SSComp.run();
    if (!runExcitation(excitation, prot, lim, expo, slice, "SeqBuildBlockZEBFCKernel::runTiming"))
        return false;
    m_TABPE.run();
    m_TABPERefoc.run();
    m_RODephas.run();
    m_ROComp.run();
    m_RO.run();
    MdhProxy& mdh = m_Readout.getMDH();
    // Set before the header is copied for the second contrast, so both readouts carry the same
    // mark.
    setEvalFlag(mdh, MDH_2NDHADAMARPULSE, excitation.isSimultaneous() && excitation.getHadamardLoopCounter() != 0);
    if (s >= 0)
        playReadout(m_ADC01zSet, m_Readout, m_ADC01zNeg);
    else if (build::isHost)
        cSeqUT::addMessage("Two dummy scans in sequence before the first segment");
    m_SSpoil.run();
    if (!runPartitionTables(*prot, "SeqBuildBlockZEBFCKernel::runTiming"))
        return false;
    if (s == 0 && m_Line == 0)
        for (sREADOUT* adc : {&m_Readout, &m_Readout2}) {
            adc->getMDH().addToEvalInfoMask(MDH_FIRSTSCANINSLICE);
            adc->getMDH().deleteFromEvalInfoMask(MDH_LASTSCANINSLICE);
        }
    if (m_Contrasts == 2) {
        for (sGRAD_PULSE_BASE* lobe :
             {static_cast<sGRAD_PULSE_BASE*>(&m_ROComp2), static_cast<sGRAD_PULSE_BASE*>(&m_ROComp2a),
              static_cast<sGRAD_PULSE_BASE*>(&m_ROComp2b), static_cast<sGRAD_PULSE_BASE*>(&m_ROComp2c),
              static_cast<sGRAD_PULSE_BASE*>(&m_RO2)})
            lobe->run();
        if (s >= 0) {
            MdhProxy& second = m_Readout2.getMDH();
            // The copy has to come before the flags are cleared: the last-scan marks then stay
            // with the second readout and leave the first.
            second = mdh;
            mdh.deleteFromEvalInfoMask(MDH_LASTSCANINMEAS | MDH_LASTSCANINCONCAT);
            second.setCeco(1);
            // Both times count from the start of the event block: an echo at 9000 with the block
            // starting at 200 and the pulse centre 1300 after that gives 7500.
            second.setTimeSinceLastRF(m_echostart2 - m_SBBExcitation[0].getlRFCenterTime() -
                                      m_SBBExcitation[0].getlStartTimeInEventBlock());
            playReadout(m_ADC02zSet, m_Readout2, m_ADC02zNeg);
        }
    }
    closeLine(*prot, s);
    return true;
}

// Ends a line according to its place: all segments but the last, dummy scans included, only hand
// the spacing to fRTEI. The last segment of the last velocity encoding plays the closing trigger
// instead and may mark the end of the slice.
void SeqBuildBlockZEBFCKernel::closeLine(const MrProt& prot, long segment)
{
    if (segment != m_Segments - 1) {
        fRTEI(m_RFSpacing);
        return;
    }
    if (m_currentvenc == m_NoOfVenc - 1) {
        // Placed so that the trigger ends exactly with the kernel's basic time: 10000 less a
        // duration of 10 starts it at 9990.
        m_OSC1.setStartTime(m_KernelTimeBasic - m_OSC1.getDuration());
        m_OSC1.run();
    } else {
        fRTEI(m_RFSpacing);
    }
    // A slab plays its last line once per partition: the loop's mark on the slab's last call closes it, not the line.
    if (m_LinesToMeasure == m_Line + 1 && !prot.is3D())
        for (long c = 0; c < std::min(m_Contrasts, maxContrasts); ++c) {
            MdhProxy& h = (c == 0 ? m_Readout : m_Readout2).getMDH();
            h.addToEvalInfoMask(MDH_LASTSCANINSLICE);
            h.deleteFromEvalInfoMask(MDH_FIRSTSCANINSLICE);
        }
}

// Adds the spoiling phase before the readout and takes the same amount off after it, so the pair
// leaves no net change. Both calls alter the phase the events already hold, so these must be set
// anew for each line.
void SeqBuildBlockZEBFCKernel::playReadout(sFREQ_PHASE& set, sREADOUT& adc, sFREQ_PHASE& neg)
{
    set.increasePhase(m_RFSpoilPhase);
    neg.decreasePhase(m_RFSpoilPhase);
    set.run();
    adc.run();
    neg.run();
}

// Plays either the early or the late scan, and does nothing when phase stabilisation is off. The
// imaging header must be complete, because it is the template for both scans.
bool SeqBuildBlockZEBFCKernel::runPhaseStab(sREADOUT& imaging, MrProt* prot)
{
    if (!m_PhaseStabilization)
        return true;
    const long S = m_SBBExcitation[0].getlStartTimeInEventBlock();
    const long C = m_SBBExcitation[0].getlRFCenterTime();
    const long centreColumn = static_cast<long>(static_cast<double>(prot->kSpace().baseResolution) * 0.5);
    auto stamp = [&](sREADOUT& stab) {
        MdhProxy& h = stab.getMDH();
        h = imaging.getMDH();
        h.addToEvalInfoMask(MDH_PHASESTABSCAN);
        setEvalFlag(h, MDH_PHASEFFT, isPhaseFT());
        setEvalFlag(h, MDH_D3FFT, isPartitionFT());
        // Refers to the middle of the scan: start 8000, duration 1024, block start 200 and pulse
        // centre 1300 give 8512 - 1500 = 7012.
        h.setTimeSinceLastRF(stab.getStartTime() + static_cast<long>(stab.getDuration() / 2) - S - C);
        h.setKSpaceCentreColumn(centreColumn);
        // Must come after the two transform flags are set above, or a reference scan would get
        // them back.
        if (h.isInEvalInfoMask(MDH_REFPHASESTABSCAN))
            h.deleteFromEvalInfoMask(MDH_PHASEFFT | MDH_D3FFT);
        if ((m_KernelMode & kernelModePhaseCorrection) != 0)
            h.deleteFromEvalInfoMask(MDH_PHASCOR);
    };
    stamp(m_PhaseStabReadout);
    stamp(m_PhaseStabEarlyReadout);
    // The scan played last keeps the last-scan marks: the imaging readout after an early scan, the
    // stabilisation scan otherwise. The headers were copied beforehand, so clearing one leaves the
    // other intact.
    if (m_PhaseStabilizationBeforeROSelected) {
        m_PhaseStabEarlyPre.run();
        m_PhaseStabEarlyPost.run();
        m_PhaseStabEarlyRO.run();
        m_PhaseStabEarlyReadout.getMDH().deleteFromEvalInfoMask(MDH_LASTSCANINMEAS | MDH_LASTSCANINCONCAT);
    } else {
        imaging.getMDH().deleteFromEvalInfoMask(MDH_LASTSCANINMEAS | MDH_LASTSCANINCONCAT);
        m_PhaseStabRO.run();
        m_PhaseStabDephase.run();
    }
    sREADOUT& played = m_PhaseStabilizationBeforeROSelected ? m_PhaseStabEarlyReadout : m_PhaseStabReadout;
    m_PhasStabzSet.increasePhase(m_RFSpoilPhase);
    m_PhasStabzNeg.decreasePhase(m_RFSpoilPhase);
    m_PhasStabzSet.run();
    played.run();
    m_PhasStabzNeg.run();
    return true;
}
