#pragma once
// Fills the placeholders of a catalogue text. A translated text is data, never a
// printf format: only %s, %d, %0Nd (N one digit) and %% are understood, anything
// else is copied as it stands, and a placeholder without an argument stays visible.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace velk {

using FormatArg = std::variant<std::int64_t, std::string>;

namespace TextFormat {

// Fills the placeholders of `text` in order with `args`; surplus arguments are
// dropped. %d of a text argument shows the text itself, %s of a number its
// decimal form. A placeholder left without an argument is kept literally.
std::string fill(std::string_view text, std::span<const FormatArg> args);

inline FormatArg to_arg(std::string_view s) { return FormatArg(std::string(s)); }
inline FormatArg to_arg(const char* s) { return FormatArg(std::string(s)); }
inline FormatArg to_arg(const std::string& s) { return FormatArg(s); }
inline FormatArg to_arg(std::string&& s) { return FormatArg(std::move(s)); }
template <typename I>
requires std::is_integral_v<I> FormatArg to_arg(I v) { return FormatArg(static_cast<std::int64_t>(v)); }

// Convenience for a fixed list: fill_args("Player %d", 2).
template <typename... A>
std::string fill_args(std::string_view text, A&&... a) {
    const FormatArg list[] = {FormatArg(to_arg(std::forward<A>(a)))...};
    return fill(text, list);
}

// The placeholders of a text in order, e.g. "%d %s %02d" for "P%d: %s (%02d)"; "%%" is not one.
// Catalogue checks compare these between languages.
std::string placeholders(std::string_view text);

}  // namespace TextFormat
}  // namespace velk
