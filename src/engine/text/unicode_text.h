#pragma once
// The Unicode pieces the text layer needs: UTF-8 decoding that never fails,
// grapheme clusters (a cluster is never split), scripts of characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::unicode {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

struct DecodedChar {
    char32_t cp;
    std::uint32_t offset;  // byte offset of its first byte
    std::uint32_t length;  // bytes it takes (1 for a bad byte)
};

// Every malformed sequence becomes one U+FFFD per bad byte.
std::vector<DecodedChar> decode(std::string_view utf8);
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view text);

// Byte offsets where grapheme clusters start, followed by text.size().
std::vector<std::uint32_t> grapheme_bounds(std::string_view utf8);
// The grapheme clusters of a text, in order.
std::vector<std::string_view> graphemes(std::string_view utf8);

// HarfBuzz script tag of a character (Common and Inherited included).
std::uint32_t script_of(char32_t cp);
bool is_common_or_inherited(std::uint32_t script);
// Scripts whose letters join: a word of them is shaped in one face.
bool is_joining_script(std::uint32_t script);
// Characters a face need not have (joiners, variation selectors, marks of
// format): they never decide which face a cluster goes to.
bool is_default_ignorable(char32_t cp);
// A space where a line may break.
bool is_break_space(char32_t cp);
// C0 and C1 controls and the line separators: no glyph at all.
bool is_control(char32_t cp);

}  // namespace velk::unicode
