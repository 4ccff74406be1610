/*
 * Expands catalogue texts in one pass from left to right. fill copies plain characters and hands a
 * '%' that is not doubled to parse_placeholder, whose result says what to convert and how many
 * characters to skip; arg_text and number_text then produce the padded text. placeholders walks a
 * text with the same parser, so both agree on what counts as a placeholder. Inserted arguments go
 * straight to the output and are not scanned again, so a '%' inside a name stays as it is.
 */
#include "game/ui/text_format.h"

#include <charconv>

namespace velk::TextFormat {

namespace {

// One parsed conversion: "%s", "%d" or "%0Nd" / "%Nd" with a one-digit width.
struct Placeholder {
    char conv = 0;  // 's' or 'd'; 0 when the text at this point is no placeholder
    int width = 0;
    bool zero_pad = false;
    std::size_t length = 0;  // characters of the placeholder, '%' included
};

// `at` is the index of the '%'. "%02d" gives zero_pad, width 2 and length 4; "%12d" takes 1 as the
// width, then meets '2' instead of a letter, so conv stays 0.
Placeholder parse_placeholder(std::string_view text, std::size_t at) {
    Placeholder placeholder;
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '0') {
        placeholder.zero_pad = true;
        ++i;
    }
    if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
        placeholder.width = text[i] - '0';
        ++i;
    }
    if (i < text.size() && (text[i] == 'd' || text[i] == 's')) {
        placeholder.conv = text[i];
        placeholder.length = i + 1 - at;
    }
    // length stays set here, so callers have to test conv first.
    if (placeholder.conv == 's' && placeholder.zero_pad) placeholder.conv = 0;  // "%0s" means nothing
    return placeholder;
}

std::string number_text(std::int64_t v, const Placeholder& placeholder) {
    // The longest 64-bit value takes 20 characters with its sign, so the buffer cannot run out and
    // ec needs no check.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string digits(buf, end);
    if (static_cast<int>(digits.size()) >= placeholder.width) return digits;
    std::size_t pad = placeholder.width - digits.size();
    if (placeholder.zero_pad) {
        // The sign counts towards the width and goes before the zeros: -5 with "%03d" has one
        // character to pad and gives "-05".
        bool negative = !digits.empty() && digits[0] == '-';
        return (negative ? std::string("-") : std::string()) + std::string(pad, '0') +
               digits.substr(negative ? 1 : 0);
    }
    return std::string(pad, ' ') + digits;
}

std::string arg_text(const FormatArg& arg, const Placeholder& placeholder) {
    if (const auto* n = std::get_if<std::int64_t>(&arg)) return number_text(*n, placeholder);
    const std::string& s = std::get<std::string>(arg);
    if (placeholder.conv == 'd') {
        // A number sent as text still gets its padding; any other text is shown as it is.
        std::int64_t v = 0;
        // The whole string has to be a number: "12a" stops at the 'a' and is shown unchanged.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return number_text(v, placeholder);
        return s;
    }
    if (static_cast<int>(s.size()) < placeholder.width)
        return std::string(placeholder.width - s.size(), ' ') + s;
    return s;
}

}  // namespace

std::string fill(std::string_view text, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Placeholder placeholder = parse_placeholder(text, i);
        if (placeholder.conv == 0 || next >= args.size()) {
            // Not a placeholder we know, or nothing left to put in: keep it visible.
            std::size_t len = placeholder.conv == 0 ? 1 : placeholder.length;
            out.append(text.substr(i, len));
            // The loop adds one itself, hence the -1. For an unknown conversion just the '%' is
            // copied here and the characters after it follow as plain text.
            i += len - 1;
            continue;
        }
        // `next` moves only here, so an unknown conversion uses up no argument.
        out += arg_text(args[next++], placeholder);
        i += placeholder.length - 1;
    }
    return out;
}

std::string placeholders(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        Placeholder placeholder = parse_placeholder(text, i);
        if (placeholder.conv == 0) continue;
        if (!out.empty()) out += ' ';
        out.append(text.substr(i, placeholder.length));
        i += placeholder.length - 1;
    }
    return out;
}

}  // namespace velk::TextFormat
