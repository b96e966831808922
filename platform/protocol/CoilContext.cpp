/*
 * Answers coil questions from the current scanner's list and combines it with a protocol's coil
 * selection. Each lookup goes through one search by exact coil name. The selection is gathered
 * once, in the constructor, and the later queries read that gathered list without going back to
 * the scanner.
 */
#include "platform/protocol/CoilContext.h"

#include "platform/protocol/MrProt.h"
#include "platform/system/ScannerConfig.h"

#include <algorithm>
#include <array>

namespace {

constexpr long receiverChannelSlots = 19; // channels 0..18

const std::vector<std::string>& noProperties()
{
    // Static, so the reference that propertiesOf hands out for an unknown coil stays valid after
    // the call.
    static const std::vector<std::string> none;
    return none;
}

const CoilSpec* findCoil(const std::string& coilName)
{
    const auto& coils = currentScanner().coils;
    auto found = std::find_if(coils.begin(), coils.end(), [&](const CoilSpec& coil) { return coil.name == coilName; });
    return found == coils.end() ? nullptr : &*found;
}

} // namespace

const std::vector<std::string>& MeasCoilContext::propertiesOf(const std::string& coilName) const
{
    const CoilSpec* coil = findCoil(coilName);
    return coil != nullptr ? coil->properties : noProperties();
}

bool MeasCoilContext::hasCoil(const std::string& coilName) const
{
    return findCoil(coilName) != nullptr;
}

SelectedCoilElements::SelectedCoilElements(const MrProt& prot, const MeasCoilContext& context)
{
    for (const MrCoilElement& element : prot.coilSelect().elements) {
        if (element.selected != 0 && !element.id.empty()) {
            const std::string coilName = element.coilName();
            // The properties are copied into the element, so a later change of scanner leaves this
            // selection as it was gathered.
            m_elements.push_back({coilName, element.id, element.rxChannel, context.propertiesOf(coilName)});
        }
    }
}

long SelectedCoilElements::distinctChannels() const
{
    std::array<bool, receiverChannelSlots> used{};
    for (const Element& element : m_elements) {
        // The channel serves as an index into the flags; one outside the slots is left out of the
        // count, though its element stays in the list. Channels 3, 3 and 5 count as 2.
        if (element.rxChannel >= 0 && element.rxChannel < receiverChannelSlots) {
            used[static_cast<std::size_t>(element.rxChannel)] = true;
        }
    }
    return static_cast<long>(std::count(used.begin(), used.end(), true));
}

bool SelectedCoilElements::isOneApplProp(const std::string& property) const
{
    return std::any_of(m_elements.begin(), m_elements.end(), [&](const Element& element) {
        return std::find(element.properties.begin(), element.properties.end(), property) != element.properties.end();
    });
}
