/*
 * Sends error texts to one replaceable sink, created on first use so that logging works before one
 * is installed.
 */
#include "physics/error_log.h"

#include <cstdio>
#include <string>
#include <utility>

namespace velk {
namespace {

void stderr_sink(std::string_view text) {
    // The explicit length is needed because a string_view may lack a terminating null.
    std::fprintf(stderr, "ERROR: %.*s\n", static_cast<int>(text.size()), text.data());
}

ErrorSink& current_sink() {
    static ErrorSink sink = stderr_sink;
    return sink;
}

}  // namespace

void log_error(std::string_view text) { current_sink()(text); }

ErrorSink set_error_sink(ErrorSink sink) {
    if (!sink) sink = stderr_sink;
    return std::exchange(current_sink(), std::move(sink));
}

}  // namespace velk
