#pragma once
// The coils of the scanner (the coil context) and the elements a protocol selects from them.

#include <string>
#include <vector>

class MrProt;

// The coils the scanner has, with their application properties; it answers from the current scanner at each call.
class MeasCoilContext
{
public:
    // The properties of a coil ("BREAST", ...); empty for an unknown coil.
    const std::vector<std::string>& propertiesOf(const std::string& coilName) const;
    bool hasCoil(const std::string& coilName) const;
};

// The selected elements of a protocol's coil selection, each with its coil and receiver channel.
class SelectedCoilElements
{
public:
    struct Element
    {
        std::string coilName;
        std::string id;
        long rxChannel;
        std::vector<std::string> properties;
    };

    SelectedCoilElements(const MrProt& prot, const MeasCoilContext& context);

    const std::vector<Element>& elements() const { return m_elements; }
    long count() const { return static_cast<long>(m_elements.size()); }
    // The number of distinct receiver channels 0..18 among the selected elements.
    long distinctChannels() const;
    // True when any selected element's coil has the application property.
    bool isOneApplProp(const std::string& property) const;

private:
    std::vector<Element> m_elements;
};
