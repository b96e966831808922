#pragma once
// Debug and control masks. The host reads them from the registry (value "V1" of a key), the controller from an
// environment variable of the same name, written as a hexadecimal number. A missing key or variable gives 0.

#include <string>

// Where the host keeps the masks of the sequences: one key a mask, named as the mask.
constexpr const char* maskKeyPrefix = "SOFTWARE\\Valdrin\\Castrel4\\Config\\Modality\\Sequence\\";

// The framework's own debug mask, which it hands every sequence in the limits object (SeqLim::getSeqDebugMode): the
// sequences' entry-point traces, the kernels' dumps and the loops' traces follow its bits. Read by the framework, not
// by a sequence, and a missing key or variable is no fault of the site: it gives 0 without a trace.
constexpr const char* frameworkDebugMaskName = "DEBUG_SEQ";
unsigned long readFrameworkDebugMask(bool host);

// The value "V1" of a key. `opened` tells whether the key could be opened.
unsigned long readRegistryMask(const std::string& keyPath, bool* opened = nullptr);

// The host's form, by the mask's name ("DEBUG_SEQ_CARDIAC"): the value "V1" of its key below maskKeyPrefix. A key that
// cannot be opened is traced and gives 0.
unsigned long readHostMask(const char* name);

// The controller's form: the environment variable `name` read with "%lx". Unset or unreadable gives 0.
unsigned long readEnvironmentMask(const char* name);
