#pragma once
// The error log of the pure core. The engine installs its own sink; until
// then texts go to stderr.
#include <functional>
#include <string_view>

namespace velk {

using ErrorSink = std::function<void(std::string_view)>;

// Writes one text to the current sink.
void log_error(std::string_view text);

// Installs a sink (an empty one restores the stderr default) and returns the
// previous one.
ErrorSink set_error_sink(ErrorSink sink);

}  // namespace velk
