#pragma once
// The registry of the host, below the local-machine root. On Windows it is the system's registry; elsewhere it is held
// in memory and filled from the current scanner's registry values when first used (resetRegistry() reloads it). Numbers
// are 32 bits wide; texts are wide texts.

#include <cstdint>
#include <string>

namespace registry {

// Results, as the system's registry functions give them: 0 success, anything else the system's error code.
using Result = long;
constexpr Result success = 0;
constexpr Result fileNotFound = 2;
constexpr Result invalidParameter = 87;
constexpr Result moreData = 234;
constexpr Result unsupportedType = 1630;

// A key that the system forgets at its next start (volatile), or one that it keeps (persistent). The registry held in
// memory keeps either until it is reloaded.
enum class Lifetime
{
    persistent,
    volatileKey,
};

// An open key; closed when the object goes away.
class Key
{
public:
    Key() = default;
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& other) noexcept;
    Key& operator=(Key&& other) noexcept;

    // Opens an existing key with all access rights.
    Result open(const std::string& path);
    // Opens the key, creating it (and the keys above it) when missing; `created` tells which happened.
    Result create(const std::string& path, bool& created, Lifetime lifetime = Lifetime::persistent);
    void close();
    bool isOpen() const { return m_handle != nullptr; }

    // A 32-bit number. A missing value gives fileNotFound, one of another type or size unsupportedType; both leave
    // `value` as it was.
    Result queryNumber(const std::string& valueName, std::int32_t& value) const;
    Result setNumber(const std::string& valueName, std::int32_t value);
    // A wide text.
    Result queryText(const std::string& valueName, std::wstring& value) const;
    Result setText(const std::string& valueName, const std::wstring& value);

private:
    void* m_handle = nullptr;
};

// The system's message text for a result code.
std::string messageText(Result code);

// Held-in-memory registry only: discards every change and loads the current scanner's values again.
void resetRegistry();

// The key of the site's limit of reconstruction blocks, which must always exist.
constexpr const char* maxReconstructionBlocksKey =
    "SOFTWARE\\Valdrin\\Castrel4\\Config\\Site\\Acquisition\\MaxRavaBlocChest";
constexpr const char* defaultValueName = "V1";

} // namespace registry
