#include "platform/protocol/ProtocolDefaults.h"

#include "platform/protocol/KSpaceRules.h"
#include "platform/protocol/ProtocolBinding.h"
#include "platform/protocol/SeqLim.h"
#include "platform/system/ScannerConfig.h"

#include <algorithm>
#include <cstring>

namespace {

// Values that depend on others are written after everything else: the bandwidth needs the base resolution, the
// partition thickness the images per slab.
constexpr const char* dependentTags[] = {tags::bandwidth, tags::partitionThickness};

bool isDependent(const std::string& tag)
{
    return std::any_of(std::begin(dependentTags), std::end(dependentTags),
                       [&](const char* dependent) { return tag == dependent; });
}

// An array's undeclared indices take the last declared one's default.
void applyDefault(MrProt& prot, const SeqLim& lim, const std::string& tag)
{
    const ProtocolBinding* binding = findBinding(tag);
    if (binding == nullptr) {
        return;
    }
    const long declared = lim.declaredCount(tag);
    const long last = binding->indexed ? protocolArraySize : 1;
    for (long index = 0; index < last; ++index) {
        binding->set(prot, index, lim.find(tag, std::min(index, declared - 1))->defaultValue, lim);
    }
}

// The slab of a 3D protocol is the declared partition thickness times the images per slab (without one, the slab's own
// default); a 2D protocol keeps the declared slice thickness.
void applyThickness(MrProt& prot, const SeqLim& lim)
{
    if (prot.is3D()) {
        if (lim.find(tags::partitionThickness) != nullptr) {
            applyDefault(prot, lim, tags::partitionThickness);
        } else if (lim.find(tags::slabThickness) != nullptr) {
            applyDefault(prot, lim, tags::slabThickness);
        }
    } else if (lim.find(tags::sliceThickness) != nullptr) {
        applyDefault(prot, lim, tags::sliceThickness);
    }
}

long lowestSignal(long mask)
{
    for (long bit = 1; bit <= mask; bit <<= 1) {
        if ((mask & bit) != 0) {
            return bit;
        }
    }
    return SEQ::SIGNAL_NONE;
}

void applyPhysioDefault(MrProt& prot, const SeqLim& lim)
{
    if (lim.getPhysioModes().empty()) {
        return;
    }
    const PhysioMode& first = lim.getPhysioModes().front();
    prot.physiology().signal1 = lowestSignal(first.signalMask);
    prot.physiology().method1 = first.method;
}

constexpr std::size_t minimumSelectedElements = 4;

// A new protocol receives with the first coil of at least four elements, each element on its own channel.
void selectDefaultCoil(MrProt& prot)
{
    auto& elements = prot.coilSelect().elements;
    if (std::any_of(elements.begin(), elements.end(), [](const MrCoilElement& e) { return e.selected != 0; })) {
        return;
    }
    for (const CoilSpec& coil : currentScanner().coils) {
        if (coil.elements.size() < minimumSelectedElements) {
            continue;
        }
        const std::size_t count = std::min(coil.elements.size(), elements.size());
        for (std::size_t i = 0; i < count; ++i) {
            elements[i].id = coil.name + ":" + coil.elements[i].name;
            elements[i].selected = 1;
            elements[i].rxChannel = static_cast<long>(i);
        }
        return;
    }
}

} // namespace

void keepDependentValues(MrProt& prot, const SeqLim&, const std::string& editedTag)
{
    if (editedTag == tags::peLines) {
        prot.kSpace().phaseResolution = phaseResolutionFor(prot);
    } else {
        prot.kSpace().phaseEncodingLines = phaseEncodingLinesFor(prot);
    }
    if (prot.isSequential()) {
        prot.sliceSeries().concatenations = prot.slices();
    }
}

void applyDeclaredDefaults(MrProt& prot, const SeqLim& lim)
{
    for (const std::string& tag : lim.declaredTags()) {
        if (!isDependent(tag) && tag != tags::sliceThickness && tag != tags::slabThickness) {
            applyDefault(prot, lim, tag);
        }
    }
    if (lim.find(tags::bandwidth) != nullptr) {
        applyDefault(prot, lim, tags::bandwidth);
    }
    applyThickness(prot, lim);
    applyPhysioDefault(prot, lim);
    // The declared lines hold; the phase resolution follows from them.
    prot.kSpace().phaseResolution = phaseResolutionFor(prot);
    if (prot.isSequential()) {
        prot.sliceSeries().concatenations = prot.slices();
    }
    selectDefaultCoil(prot);
}

MrProt makeDefaultProtocol(const SeqLim& lim)
{
    MrProt prot;
    applyDeclaredDefaults(prot, lim);
    return prot;
}
