/*
 * Wraps the registry in one read, write or count routine for 32-bit numbers and builds two lookups
 * on top of the registry. RegIntOperator opens or creates the key, settles the working value from
 * the stored number or the default, and then carries out the operation. A read that finds nothing
 * turns into a write, so the default is in the registry for the next reader. readSequenceSetting
 * goes through that path, while isORBU3 opens its key directly and creates nothing.
 */
#include "src/sequences/zeb_kalo/StdRoutines.h"

#include "platform/system/Registry.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr const char* sequenceFolder = "SOFTWARE\\Valdrin\\Castrel4\\MRConfig\\ModalityPermanent\\Sequence\\";
constexpr const char* orbuTypeKey = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Site\\Measurement\\ORBU_TYPE";
constexpr const char* orbuTypeValue = "V1";

// The system's message for a failed call, and the length of that text.
void reportError(registry::Result code)
{
    const std::string text = registry::messageText(code);
    std::printf("Error: %s %zu\n", text.c_str(), text.size());
}

// The registry holds 32 bits: a sum wraps there as it does in the stored value.
long sum32(long a, long b)
{
    // Adding as unsigned keeps the overflow defined: 2147483647 plus 1 comes back as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool writeNumber(registry::Key& key, const char* valueName, long number)
{
    const registry::Result written = key.setNumber(valueName, static_cast<std::int32_t>(number));
    if (written != registry::success) {
        reportError(written);
        return false;
    }
    return true;
}

} // namespace

bool RegIntOperator(bool bVolatileKey, const char* key, const char* valueName, long lOperation, long* plNumber,
                    long lDefault)
{
    if (key == nullptr || valueName == nullptr || plNumber == nullptr) {
        std::printf("RegIntOperator: ERROR: Invalid argument\n");
        return false;
    }
    registry::Key opened;
    bool created = false;
    const registry::Result result =
        opened.create(key, created, bVolatileKey ? registry::Lifetime::volatileKey : registry::Lifetime::persistent);
    if (result != registry::success) {
        reportError(result);
        return false;
    }
    // A number that is not there yet is read as the default and stored as such.
    long working = lDefault;
    // A key created just now can hold no number, so the query is skipped and the read becomes a
    // write of the default.
    if (created && lOperation == reg_op::read) {
        *plNumber = lDefault;
        lOperation = reg_op::write;
    } else if (!created && lOperation != reg_op::write) {
        std::int32_t stored = 0;
        const registry::Result queried = opened.queryNumber(valueName, stored);
        // For the two adding operations a missing number is no error: working keeps the default,
        // so adding 2 to a default of 5 stores 7.
        if (queried == registry::fileNotFound) {
            if (lOperation == reg_op::read) {
                *plNumber = lDefault;
                lOperation = reg_op::write;
            }
        } else if (queried != registry::success) {
            reportError(queried);
            return false;
        } else {
            working = stored;
        }
    }
    switch (lOperation) {
    case reg_op::read:
        *plNumber = working;
        return true;
    case reg_op::write:
        return writeNumber(opened, valueName, *plNumber);
    case reg_op::add:
        *plNumber = sum32(working, *plNumber);
        return writeNumber(opened, valueName, *plNumber);
    case reg_op::fetchAndAdd: {
        // The sum must be stored before the caller's number is overwritten, because that number is
        // the increment. With 7 stored and an increment of 1, the registry gets 8 and the caller
        // 7.
        const bool written = writeNumber(opened, valueName, sum32(working, *plNumber));
        *plNumber = working;
        return written;
    }
    default:
        std::printf("RegIntOperator: ERROR: Unknown argument # 4: %ld\n", lOperation);
        return false;
    }
}

long readSequenceSetting(const char* keyName, const char* valueName, long lDefault, const char* shownName)
{
    long value = lDefault;
    if (RegIntOperator(false, (std::string(sequenceFolder) + keyName).c_str(), valueName, reg_op::read, &value,
                       lDefault))
        return value;
    std::printf(" Cannot retrieve %s-%s from registry\n", keyName, shownName);
    return lDefault;
}

bool isORBU3()
{
    // A missing key or value answers false without a message.
    registry::Key key;
    if (key.open(orbuTypeKey) != registry::success)
        return false;
    std::wstring text;
    if (key.queryText(orbuTypeValue, text) != registry::success)
        return false;
    return text.find(L'3') != std::wstring::npos;
}
