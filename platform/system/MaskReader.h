#pragma once
// Debug and control masks. The host reads them from the registry (value "V1" of a key), the controller from an
// environment variable of the same name, written as a hexadecimal number. A missing key or variable gives 0.

#include <string>

// Where the host keeps the masks of the sequences: one key a mask, named as the mask.
constexpr const char* maskKeyPrefix = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Modality\\Sequence\\";

// The value "V1" of a key. `opened` tells whether the key could be opened.
unsigned long readRegistryMask(const std::string& keyPath, bool* opened = nullptr);

// The host's form, by the mask's name ("DEBUG_SEQ_CARDIAC"): the value "V1" of its key below maskKeyPrefix. A key that
// cannot be opened is traced and gives 0.
unsigned long readHostMask(const char* name);

// The controller's form: the environment variable `name` read with "%lx". Unset or unreadable gives 0.
unsigned long readEnvironmentMask(const char* name);
