/*
 * Parses PO text line by line into a map from msgid to msgstr. Each line opens a field, continues
 * the open one with more quoted text, or ends the entry; the finish step then decides whether the
 * gathered entry is stored, taken as the header or dropped. Problems are collected as messages and
 * parsing goes on, so one bad entry does not cost the others. Loading a file only adds the
 * size-limited read in front of the same parser.
 */
#include "game/ui/po_catalogue.h"

#include <fmt/format.h>


#include "game/text_file.h"

namespace velk {

namespace {

// The field that the last keyword opened, to which bare quoted lines are added. ID_PLURAL and
// STR_OTHER are checked for syntax, but their text is not kept.
enum class Field { NONE, CTXT, ID, ID_PLURAL, STR, STR_OTHER };

// The entry being gathered. The has_ flags are separate from the texts because an empty text is
// meaningful: msgid "" marks the header and msgstr "" an untranslated key.
struct Entry {
    std::string ctxt, id, str;
    bool has_ctxt = false, has_id = false, has_str = false, fuzzy = false, broken = false;
    // Where the entry began, for problems found only once it is complete.
    int line = 0;
};

// Reads one quoted PO string starting at `s` (after leading blanks); false on a syntax error.
bool read_quoted(std::string_view s, std::string& out, std::string& why) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size() || s[i] != '"') {
        why = "expected a quoted string";
        return false;
    }
    ++i;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
            // Only blanks may follow the closing quote. An escaped quote does not get here, since
            // the escape branch below consumes it.
            if (j != s.size()) {
                why = "text after the closing quote";
                return false;
            }
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end leaves the loop and is reported as an unterminated string.
        if (++i >= s.size()) break;
        switch (s[i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            default:
                // Octal and hex escapes end up here too and are refused.
                why = fmt::format("unknown escape \\{}", s[i]);
                return false;
        }
    }
    why = "unterminated string";
    return false;
}

bool starts_with_word(std::string_view line, std::string_view word, std::string_view& rest) {
    if (line.substr(0, word.size()) != word) return false;
    rest = line.substr(word.size());
    // The word must end here, which keeps "msgid" from matching "msgid_plural". A quote may follow
    // directly, as in msgid"key".
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t' && rest[0] != '"') return false;
    return true;
}

}  // namespace

PoCatalogue PoCatalogue::parse(std::string_view text, std::vector<std::string>* errors) {
    PoCatalogue cat;
    // A damaged file may be all errors: the first ones tell the story.
    constexpr std::size_t MAX_REPORTED = 50;
    // The caller's vector may already hold messages; the limit counts only those of this call.
    const std::size_t reported_before = errors ? errors->size() : 0;
    std::size_t unreported = 0;
    auto report = [&](int line, std::string_view what) {
        if (!errors) return;
        if (errors->size() - reported_before < MAX_REPORTED)
            errors->push_back(fmt::format("line {}: {}", line, what.substr(0, 200)));
        else
            ++unreported;
    };
    // A UTF-8 byte order mark would otherwise hide the first line's keyword.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    Entry cur;
    Field field = Field::NONE;
    // A "#, fuzzy" line stands before its entry, so the flag waits here until the entry's first
    // keyword takes it.
    bool pending_fuzzy = false;

    auto finish = [&]() {
        // Nothing was gathered, as after repeated blank lines.
        if (!cur.has_id && !cur.has_str && !cur.has_ctxt) return;
        if (cur.broken) {
            // already reported
        } else if (!cur.has_id || !cur.has_str) {
            report(cur.line, "entry without msgid or msgstr");
        } else if (cur.id.empty() && !cur.has_ctxt) {
            // The header is tested before the fuzzy flag, so a fuzzy header is still kept.
            cat._header = cur.str;
        } else if (!cur.has_ctxt && !cur.fuzzy && !cur.str.empty()) {
            // emplace does not overwrite, so the first of two equal keys wins and the second is
            // reported.
            if (!cat._entries.emplace(cur.id, cur.str).second)
                report(cur.line, fmt::format("duplicate msgid \"{}\"", cur.id));
        }
        cur = Entry{};
        field = Field::NONE;
    };

    int line_no = 0;
    std::size_t pos = 0;
    // The last line sets pos to size + 1, which ends the loop; this way a text without a final
    // newline still has its last line read.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string_view::npos) {
            // A blank line closes the entry and also cancels a fuzzy flag that no entry has taken.
            finish();
            pending_fuzzy = false;
            continue;
        }
        line.remove_prefix(lead);

        if (line[0] == '#') {
            // A comment after a msgstr starts the next entry.
            if (cur.has_str) finish();
            if (line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos)
                pending_fuzzy = true;
            continue;
        }

        std::string_view rest;
        Field next = Field::NONE;
        if (starts_with_word(line, "msgctxt", rest))
            next = Field::CTXT;
        else if (starts_with_word(line, "msgid_plural", rest))
            next = Field::ID_PLURAL;
        else if (starts_with_word(line, "msgid", rest))
            next = Field::ID;
        else if (starts_with_word(line, "msgstr[0]", rest))
            next = Field::STR;
        else if (line.substr(0, 7) == "msgstr[") {
            std::size_t close = line.find(']');
            // Without a closing bracket the rest stays empty, and read_quoted then reports the
            // missing string.
            rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
            next = Field::STR_OTHER;
        } else if (starts_with_word(line, "msgstr", rest))
            next = Field::STR;

        std::string value, why;
        if (next == Field::NONE) {
            if (line[0] != '"' || field == Field::NONE) {
                report(line_no, "not a PO line");
                // A stray line spoils an entry only if one has begun; between entries it is just
                // reported.
                if (cur.has_id || cur.has_str || cur.has_ctxt) cur.broken = true;
                continue;
            }
            if (!read_quoted(line, value, why)) {
                report(line_no, why);
                cur.broken = true;
                continue;
            }
            switch (field) {
                case Field::CTXT:
                    cur.ctxt += value;
                    break;
                case Field::ID:
                    cur.id += value;
                    break;
                case Field::STR:
                    cur.str += value;
                    break;
                default:
                    break;
            }
            continue;
        }

        // Entries need no blank line between them: a msgid after a msgstr starts a new one. A
        // msgid after a msgctxt does not, since no msgstr has been seen yet.
        if ((next == Field::CTXT || next == Field::ID) && cur.has_str) finish();
        if (next == Field::CTXT || next == Field::ID) {
            // Only the first keyword sets these, so an entry with a context keeps the line of its
            // msgctxt.
            if (!cur.has_id && !cur.has_ctxt) {
                cur.line = line_no;
                cur.fuzzy = pending_fuzzy;
                pending_fuzzy = false;
            }
        }
        if (!read_quoted(rest, value, why)) {
            report(line_no, why);
            cur.broken = true;
            // With no field open, quoted lines that follow are reported as stray instead of being
            // joined to an earlier field.
            field = Field::NONE;
            continue;
        }
        field = next;
        switch (next) {
            case Field::CTXT:
                cur.ctxt = value;
                cur.has_ctxt = true;
                break;
            case Field::ID:
                if (cur.has_id) {
                    report(line_no, "second msgid in one entry");
                    cur.broken = true;
                }
                cur.id = value;
                cur.has_id = true;
                break;
            case Field::STR:
                if (!cur.has_id) {
                    report(line_no, "msgstr without msgid");
                    cur.broken = true;
                }
                // msgstr[0] arrives here as well, so a plural entry is stored under its msgid with
                // its first form.
                cur.str = value;
                cur.has_str = true;
                break;
            default:
                break;  // plural forms beyond the first are not used
        }
    }
    // The last entry may still be open when the text does not end with a newline.
    finish();
    // errors cannot be null here, because the count only rises when a vector was given.
    if (unreported > 0) errors->push_back(fmt::format("{} more problems", unreported));
    return cat;
}

std::optional<PoCatalogue> PoCatalogue::load(const std::string& path, std::vector<std::string>* errors) {
    std::string why;
    auto text = read_text_file(path, MAX_FILE_BYTES, &why);
    if (!text) {
        if (errors) errors->push_back(std::move(why));
        return std::nullopt;
    }
    // Syntax problems do not make the load fail; the result may then hold few entries or none.
    return parse(*text, errors);
}

const std::string* PoCatalogue::find(std::string_view key) const {
    // The map's transparent comparator allows the lookup without building a std::string. The
    // pointer returned refers to the catalogue's own text.
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

std::vector<std::string> PoCatalogue::keys() const {
    std::vector<std::string> out;
    out.reserve(_entries.size());
    for (const auto& [k, v] : _entries) out.push_back(k);
    return out;
}

}  // namespace velk
