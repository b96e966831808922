/*
 * Turns feedback JSON into SEQData records sorted by time. Text and file input differ only in how
 * the JSON is obtained; both then go through readFeedback, which checks the records one by one.
 * The first bad field ends the read with a FileError, so a caller gets the full list or none.
 */
#include "scansim/io/FeedbackFile.h"

#include "scansim/io/FileError.h"
#include "scansim/io/Json.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace scansim {
namespace {

constexpr std::size_t maxRecords = 100000;
// Record times are 32-bit on the controller.
constexpr long latestTime = std::numeric_limits<std::int32_t>::max();

SEQData readRecord(const JsonField& field)
{
    SEQData record;
    record.setTime_us(field.member("t").integer(0, latestTime));
    record.setID(field.member("id").text(SEQData::idSize - 1).c_str());
    const JsonField values = field.member("values");
    // A longer list is refused here, before the loop, which keeps the index inside the fixed
    // array.
    const std::size_t count = values.arraySize(SEQData::maxValues);
    double numbers[SEQData::maxValues] = {};
    for (std::size_t i = 0; i < count; ++i)
        numbers[i] = values.element(i).number();
    record.setValues(numbers, count);
    return record;
}

std::vector<SEQData> readFeedback(const JsonField& root)
{
    const JsonField records = root.member("records");
    std::vector<SEQData> result;
    for (std::size_t i = 0, n = records.arraySize(maxRecords); i < n; ++i)
        result.push_back(readRecord(records.element(i)));
    // Delivery stops at the first record that is not yet due, so a late record placed first would
    // hold back earlier ones. Records with equal times keep their order in the file.
    std::stable_sort(result.begin(), result.end(),
                     [](const SEQData& a, const SEQData& b) { return a.getTime_us() < b.getTime_us(); });
    return result;
}

} // namespace

std::vector<SEQData> parseFeedbackText(const std::string& name, const std::string& text)
{
    const Json document = parseJsonText(name, text);
    return readFeedback(JsonField(name, document));
}

std::vector<SEQData> readFeedbackFile(const std::string& path)
{
    const Json document = parseJsonFile(path);
    return readFeedback(JsonField(path, document));
}

} // namespace scansim
