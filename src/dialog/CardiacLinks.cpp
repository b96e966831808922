/*
 * Looks up the dialog parameters of the cardiac sequences by their tags and gathers the pointers
 * in one record, which the registration code then walks through. Nothing is registered or changed
 * here. A parameter that a sequence does not offer may leave a null pointer, so whoever uses the
 * record has to test for it.
 */
#include "src/dialog/CardiacLinks.h"

#include "platform/protocol/SeqLim.h"
#include "platform/protocol/SeqLimTags.h"

namespace cardiac_dialog {

namespace {

// Keeps the lookups below to one short form; the link type named must match the kind of parameter
// behind the tag.
template <class Link> Link* find(SeqLim* lim, const char* tag)
{
    return _search<Link>(lim, tag);
}

} // namespace

Links findLinks(SeqLim* lim)
{
    // Value-initialised, so that a member without a lookup below is null and not indeterminate.
    Links l{};
    l.segments = find<LongLink>(lim, tags::segments);
    // The order is binding: the handlers reach these entries through named indices such as
    // fatSuppressionSelection and flowCompSelection, so a tag moved here would put a handler on
    // the wrong parameter.
    const char* selectionTags[selectionCount] = {tags::fatSuppression, tags::waterSuppression, tags::gradientMode,
                                                 tags::rfPulseType,    tags::flowComp,         tags::asymmetricEcho};
    // Flow compensation alone in this group is looked up through _searchElm, as are the
    // transmitter amplitude and the coil elements further down.
    for (int i = 0; i < selectionCount; ++i)
        l.selections[i] = i == flowCompSelection ? _searchElm<SelectionLink>(lim, selectionTags[i])
                                                 : find<SelectionLink>(lim, selectionTags[i]);
    l.contrasts = find<LongLink>(lim, tags::contrasts);
    l.bandwidth = find<DoubleLink>(lim, "bw.0");
    l.matrix = find<LongLink>(lim, tags::baseResolution);
    l.inversion = find<SelectionLink>(lim, tags::inversion);
    l.readoutFov = find<DoubleLink>(lim, tags::readoutFOV);
    l.phaseFov = find<DoubleLink>(lim, tags::phaseFOV);
    l.sliceThickness = find<DoubleLink>(lim, "sl_thick");
    l.phaseResolution = find<DoubleLink>(lim, "ph_res");
    l.sliceResolution = find<DoubleLink>(lim, "sl_res");
    l.acqWindow = find<LongLink>(lim, "acq_win1");
    l.acqWindowCapture = find<LongLink>(lim, "acq_win1_for_Capture_RR");
    l.triggerDelay = find<LongLink>(lim, "trig_delay1");
    l.slabGroupThickness = find<DoubleLink>(lim, "sg_thick");
    l.sliceOversampling = find<DoubleLink>(lim, "sl_os");
    l.phaseOversampling = find<DoubleLink>(lim, "ph_os");
    l.imagesPerSlab = find<LongLink>(lim, tags::imagesPerSlab);
    l.dimension = find<SelectionLink>(lim, tags::dimension);
    l.excitation = find<SelectionLink>(lim, tags::excitationPulse);
    l.sigMode = find<SelectionLink>(lim, "sig_mode1");
    l.phases = find<LongLink>(lim, tags::phases);
    l.captureRR = find<SwitchLink>(lim, "capture_rr");
    l.txAmplitude = _searchElm<LongLink>(lim, "tx_ampl");
    l.te = find<DoubleLink>(lim, "te.0");
    l.tr = find<DoubleLink>(lim, "tr.0");
    l.ti = find<DoubleLink>(lim, "ti.0");
    l.coilElements = _searchElm<SwitchLink>(lim, "coil_elements");
    l.sliceGroupSize = find<LongLink>(lim, "sg.size");
    // The flow encoding holds one velocity and one direction: plain parameters.
    l.flowMode = find<SelectionLink>(lim, "pcangio_mode");
    l.velocity = find<LongLink>(lim, "pcangio_vel");
    l.flowDirection = find<SelectionLink>(lim, "pcangio_dir");
    return l;
}

} // namespace cardiac_dialog
