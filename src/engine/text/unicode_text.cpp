/*
 * Converts between UTF-8 and code points, splits text into grapheme clusters and sorts characters
 * into classes for shaping and line breaking. Positions are byte offsets into the caller's text,
 * malformed input included, so results can be used to cut the original string. Clusters come from
 * ICU, with code point boundaries from decode as the fallback; scripts come from HarfBuzz, and the
 * other classes are fixed ranges.
 */
#include "engine/text/unicode_text.h"

#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace velk::unicode {

std::vector<DecodedChar> decode(std::string_view s) {
    std::vector<DecodedChar> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        // The smallest code point that needs this length. It rejects overlong forms: C0 AF decodes
        // to 0x2F, below 0x80.
        char32_t min = 0;
        if (b0 < 0x80) { len = 1; cp = b0; }
        else if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
        else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
        else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
        // A stray continuation byte, or one from F8 up, matches no lead pattern and leaves len at
        // 0. The size test comes before the loop reads any following byte.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            // Only one byte is consumed on an error, so decoding resumes at the next one and every
            // byte belongs to some entry. A text ending in the cut sequence E2 82 yields two
            // replacements.
            out.push_back({REPLACEMENT, static_cast<std::uint32_t>(i), 1});
            ++i;
            continue;
        }
        out.push_back({cp, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(len)});
        i += len;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values past the last code point have no UTF-8 form, so what is appended is
    // always well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_valid_utf8(std::string_view text) {
    for (const auto& c : decode(text)) {
        // decode gives length 1 to a byte of 0x80 or more only on its error path, so a replacement
        // character properly encoded in the text still passes.
        if (c.cp == REPLACEMENT && c.length == 1 && static_cast<unsigned char>(text[c.offset]) >= 0x80) return false;
    }
    return true;
}

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Opening an iterator loads rules; one per thread is reused.
UBreakIterator* character_iterator() {
    // An iterator holds its text and position, so threads cannot share one. A failed opening is
    // kept as null and not retried on that thread.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* raw = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) raw = nullptr;
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(raw);
    }();
    return it.get();
}

// Fallback when the break iterator is missing: code point boundaries.
std::vector<std::uint32_t> code_point_bounds(std::string_view utf8) {
    std::vector<std::uint32_t> out;
    for (const auto& c : decode(utf8)) out.push_back(c.offset);
    // The end is a bound too: n characters give n + 1 bounds, as with clusters.
    out.push_back(static_cast<std::uint32_t>(utf8.size()));
    return out;
}

}  // namespace

std::vector<std::uint32_t> grapheme_bounds(std::string_view utf8) {
    // A single bound means no clusters, which suits callers that count bounds minus one.
    if (utf8.empty()) return {0};
    UBreakIterator* it = character_iterator();
    // ICU reports boundaries as signed 32-bit offsets, so longer text takes the fallback.
    if (!it || utf8.size() > 0x7FFFFFFF) return code_point_bounds(utf8);
    // ICU reads UTF-8 with its own replacement of malformed bytes; the bounds
    // are byte offsets, so they stay valid for the caller's text.
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return code_point_bounds(utf8);
    ubrk_setUText(it, ut, &status);
    std::vector<std::uint32_t> out;
    if (U_SUCCESS(status)) {
        for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) out.push_back(static_cast<std::uint32_t>(b));
    }
    // The iterator outlives this call, so it is moved off the caller's bytes, which may be gone by
    // the next use.
    ubrk_setText(it, nullptr, 0, &status);
    utext_close(ut);
    // Callers subtract neighbouring bounds to get lengths, so a list that does not run from 0 to
    // the full size is discarded.
    if (out.empty() || out.front() != 0 || out.back() != utf8.size()) return code_point_bounds(utf8);
    return out;
}

std::vector<std::string_view> graphemes(std::string_view utf8) {
    const auto b = grapheme_bounds(utf8);
    std::vector<std::string_view> out;
    // The pieces are views into the caller's bytes and must not outlive them. For "e", a combining
    // acute and "x" the bounds 0, 3, 4 give pieces of three bytes and one.
    for (size_t i = 0; i + 1 < b.size(); ++i) out.push_back(utf8.substr(b[i], b[i + 1] - b[i]));
    return out;
}

std::uint32_t script_of(char32_t cp) {
    // HarfBuzz scripts are four-letter tags packed into 32 bits, so the number can be cast back
    // and compared with its constants.
    return static_cast<std::uint32_t>(hb_unicode_script(hb_unicode_funcs_get_default(), cp));
}

bool is_common_or_inherited(std::uint32_t script) {
    // Unknown counts as well, so an unassigned character is treated like punctuation and not as a
    // script of its own.
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

bool is_joining_script(std::uint32_t script) {
    // In these scripts a letter's shape depends on its neighbours, so shaping a word in separate
    // pieces can change how it looks.
    switch (static_cast<hb_script_t>(script)) {
        case HB_SCRIPT_ARABIC: case HB_SCRIPT_SYRIAC: case HB_SCRIPT_MONGOLIAN: case HB_SCRIPT_NKO:
        case HB_SCRIPT_MANDAIC: case HB_SCRIPT_ADLAM: case HB_SCRIPT_HANIFI_ROHINGYA:
        case HB_SCRIPT_MANICHAEAN: case HB_SCRIPT_PSALTER_PAHLAVI: case HB_SCRIPT_SOGDIAN:
            return true;
        default:
            return false;
    }
}

bool is_default_ignorable(char32_t cp) {
    // Among these are the soft hyphen, zero-width joiners, direction marks and variation
    // selectors, which normally have no visible shape of their own.
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || (cp >= 0x115F && cp <= 0x1160) ||
           (cp >= 0x17B4 && cp <= 0x17B5) || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
           (cp >= 0xE0000 && cp <= 0xE0FFF);
}

bool is_break_space(char32_t cp) {
    // The no-break spaces 0xA0, 0x2007 and 0x202F are left out, which is why the 0x2000 range has
    // a gap; a line must not wrap at them.
    return cp == 0x20 || cp == 0x09 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x2006) ||
           (cp >= 0x2008 && cp <= 0x200A) || cp == 0x205F || cp == 0x3000;
}

bool is_control(char32_t cp) {
    // Covers both control blocks, with delete, and the line and paragraph separators. Tab is
    // included, although it is also a break space.
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace velk::unicode
