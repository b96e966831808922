#pragma once
// The trace path of the sequences, for the build they are compiled into (see platform/system/TracePath.h).
//
//     SEQ_TRACE_ERROR("%s: Unknown sequence dimension = %d  ", "fSEQPrep", dimension);
//     SEQ_TRACE_INFO("%s: %s", "fSEQInit", "fPATRegisterUILinkHandlersForSegmentedSequences failed!");
//     seqtrace::errorLine("fSEQPrep", "fSUPrepSlicePosArray");

#include "platform/system/TracePath.h"
#include "src/common/BuildSignature.h"
#include "src/common/BuildTarget.h"

namespace seqtrace {
constexpr Target buildTarget = build::isHost ? Target::Host : Target::Controller;
} // namespace seqtrace

#define SEQ_TRACE_ERROR(...)                                                                                           \
    ::seqtrace::put(::seqtrace::buildTarget, traceError, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define SEQ_TRACE_INFO(...)                                                                                            \
    ::seqtrace::put(::seqtrace::buildTarget, traceInfo, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define SEQ_TRACE_BLOCK_FAILURE(operation, text, status)                                                               \
    ::seqtrace::blockFailure(::seqtrace::buildTarget, __FILE__, __LINE__, operation, text, status)
