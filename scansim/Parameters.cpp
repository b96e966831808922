/*
 * Turns the editor's view of a protocol into JSON. Single values and whole protocols go through
 * tagValue, and offered values through offeredJson, so both callers of each get the same form.
 */
#include "scansim/Parameters.h"

namespace scansim {

OrderedJson tagValue(const ProtocolEditor& editor, const std::string& tag)
{
    ParameterValue value;
    // A tag the editor cannot read becomes JSON null, so protocolParameters still lists its name.
    if (!editor.readValue(tag, value))
        return nullptr;
    if (value.isNumber)
        return value.number;
    return value.text;
}

OrderedJson protocolParameters(const ProtocolEditor& editor)
{
    OrderedJson parameters = OrderedJson::object();
    for (const std::string& tag : editor.tags())
        parameters[tag] = tagValue(editor, tag);
    return parameters;
}

OrderedJson offeredJson(const OfferedValues& values)
{
    OrderedJson offered = OrderedJson::array();
    if (values.isSelection) {
        for (const std::string& option : values.options)
            offered.push_back(option);
        return offered;
    }
    // Three numbers in braces become one nested array: a single interval from 10 to 50 in steps of
    // 5 gives [[10, 50, 5]].
    for (const OfferedValues::Interval& interval : values.intervals)
        offered.push_back({interval.first, interval.last, interval.step});
    return offered;
}

OrderedJson offeredValues(ProtocolEditor& editor, const std::string& tag)
{
    OfferedValues values;
    if (!editor.offered(tag, values))
        return OrderedJson::array();
    return offeredJson(values);
}

} // namespace scansim
