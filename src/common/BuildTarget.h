#pragma once
// Which of the two builds this translation unit belongs to. The host build carries the user-interface handlers, the
// protocol conversion and the registry; the controller build plays the measurement. The debug host build is a host
// build compiled for debugging.

namespace build {

#if defined(SEQ_BUILD_HOST) && SEQ_BUILD_HOST
constexpr bool isHost = true;
#else
constexpr bool isHost = false;
#endif
constexpr bool isController = !isHost;

#if defined(SEQ_DEBUG_BUILD) && SEQ_DEBUG_BUILD
constexpr bool isDebugHost = isHost;
#else
constexpr bool isDebugHost = false;
#endif

// The name of the sequence being built; empty outside a sequence's deliverables.
#if defined(SEQ_NAME)
constexpr const char* sequenceName = SEQ_NAME;
#else
constexpr const char* sequenceName = "";
#endif

} // namespace build
