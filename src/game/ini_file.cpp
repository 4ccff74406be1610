/*
 * Converts between INI text and an ordered list of sections with typed entries, and moves that
 * text to and from disk. load() reads the file and hands it to parse(), which cuts it into lines
 * and gives what follows each '=' to parse_value(); save() writes what to_text() builds through
 * value_text(). The two value functions mirror each other, so a change to quoting or number format
 * in one needs its match in the other. Section and entry order is kept throughout.
 */
#include "game/ini_file.h"

// GCC 12 warns falsely about the string member of a moved std::variant.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "game/text_file.h"

namespace velk {

namespace {

// Strips spaces and tabs only. The early return matters for blank input, where substr() at npos
// would throw.
std::string_view trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::optional<std::string> unquote(std::string_view s) {
    // s starts and ends with '"'
    std::string out;
    // The bound leaves out the closing quote.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return std::nullopt;  // a quote in the middle: not one string
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash right before the closing quote has nothing left to escape. In "ab\" (5
        // characters) it sits at index 3, and 3 + 2 >= 5 refuses the text.
        if (i + 2 >= s.size()) return std::nullopt;
        char e = s[++i];
        switch (e) {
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
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Line breaks must be escaped because parse() splits at them before it looks at quotes. The quotes
// themselves keep outer spaces from being trimmed, and keep a text such as true or 12 from reading
// back as another type.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string IniFile::value_text(const IniValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const auto* i = std::get_if<std::int64_t>(&v)) return fmt::format("{}", *i);
    if (const double* d = std::get_if<double>(&v)) {
        // The shortest digits that read back as the same double. 2.0 prints as "2" and gains ".0"
        // below, while 1e+30, inf and nan already hold one of the letters searched for.
        std::string t = fmt::format("{}", *d);
        // A real must not read back as an integer.
        if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
        return t;
    }
    return quote(std::get<std::string>(v));
}

// Tries the narrowest reading first: quoted text, true or false, integer, real, then bare word.
// Nothing is returned only for damaged quoting; a blank value is an empty text.
std::optional<IniValue> IniFile::parse_value(std::string_view text) {
    std::string_view s = trim(text);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        auto u = unquote(s);
        if (!u) return std::nullopt;
        return IniValue(std::move(*u));
    }
    if (!s.empty() && s.front() == '"') return std::nullopt;  // unterminated text
    if (s == "true") return IniValue(true);
    if (s == "false") return IniValue(false);
    if (s.empty()) return IniValue(std::string());
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars accepts a minus but no leading plus, so the plus is stepped over.
    const char* num = (*b == '+') ? b + 1 : b;
    bool integral = num < e && s.find_first_not_of("+-0123456789") == std::string_view::npos;
    if (integral) {
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(num, e, i);
        // Falling through is deliberate for two cases: 9223372036854775808 is one too large for 64
        // bits and becomes a real, and "1-2" passes the character test but stops at the minus and
        // ends up as text.
        if (ec == std::errc() && p == e) return IniValue(i);
    }
    double d = 0.0;
    auto [p, ec] = std::from_chars(num, e, d);
    // p == e demands that the whole word was a number, so "3px" stays text. The error check is
    // needed as well: for a lone "+" the range is empty and p == e holds although nothing was
    // read.
    if (p == e && (ec == std::errc() || ec == std::errc::result_out_of_range)) {
        if (ec == std::errc::result_out_of_range) {
            // Too large is endless; too small (1e-400) is zero, not endless.
            const std::string_view digits(num, std::size_t(e - num));
            // On a range error d is left unset, so the size is judged from the digits. With an
            // exponent its sign decides: -1e400 has none and gives minus infinity. Without one, a
            // whole part of nothing but zeros means too small, and any other digit there means too
            // large.
            const std::size_t exp = digits.find_first_of("eE");
            const std::string_view whole = digits.substr(0, std::min(digits.find('.'), exp));
            const bool tiny = exp != std::string_view::npos
                                  ? digits.substr(exp + 1, 1) == "-"
                                  : whole.find_first_not_of("+-0") == std::string_view::npos;
            const double size = tiny ? 0.0 : HUGE_VAL;
            d = (*num == '-') ? -size : size;
        }
        return std::optional<IniValue>(std::in_place, std::in_place_type<double>, d);
    }
    // A hand-written word without quotes reads as text.
    return IniValue(std::string(s));
}

IniFile IniFile::parse(std::string_view text, std::vector<std::string>* bad_lines) {
    IniFile file;
    // A damaged file may be all bad lines: the first ones tell the story.
    constexpr std::size_t MAX_REPORTED = 50;
    // Counts what the cap holds back: 60 bad lines reported into an empty list give 50 messages
    // and a closing "10 more bad lines".
    std::size_t unreported = 0;
    auto bad = [&](int line, std::string_view why) {
        if (!bad_lines) return;
        if (bad_lines->size() < MAX_REPORTED)
            bad_lines->push_back(fmt::format("line {}: {}", line, why));
        else
            ++unreported;
    };
    // A UTF-8 byte order mark would otherwise become part of the first line and spoil its header
    // or entry name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string section;
    // Where each section and entry went, so that a file of many entries is read
    // in linear time (set() alone would search the whole section every line).
    std::unordered_map<std::string, std::size_t> section_at;
    std::unordered_map<std::string, std::size_t> entry_at;  // "section\0name"
    int line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++line_no;
        // Done before trim(), which does not strip the carriage return of a CRLF line end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        // Comments are recognised only at the start of a line; a ';' or '#' after a value belongs
        // to the value.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) {
                bad(line_no, "broken section header");
                // Entries under a broken header must not land in the section before it.
                section.assign(1, '\x01');
                continue;
            }
            section = std::string(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        if (section == "\x01") {
            bad(line_no, "entry under a broken section header");
            continue;
        }
        // The first '=' splits the line, so a=b=c is entry a with the text b=c.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            bad(line_no, "no '=' in the line");
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) {
            bad(line_no, "empty entry name");
            continue;
        }
        auto value = parse_value(line.substr(eq + 1));
        if (!value) {
            bad(line_no, "unreadable value");
            continue;
        }
        // Sections are created by their first readable entry, so a header with none leaves no
        // trace. The maps hold indexes rather than pointers because the vectors move their
        // elements as they grow. A header seen again continues its earlier section.
        auto [sit, new_section] = section_at.try_emplace(section, file._sections.size());
        if (new_section) file._sections.push_back(Section{section, {}});
        Section& target = file._sections[sit->second];
        std::string id = section;
        // The zero byte keeps the parts apart: without it section "ab" with name "c" and section
        // "a" with name "bc" would share one id.
        id += '\0';
        id += key;
        // A repeated name keeps its first position but takes the last value.
        auto [eit, new_entry] = entry_at.try_emplace(std::move(id), target.entries.size());
        if (new_entry)
            target.entries.emplace_back(std::string(key), std::move(*value));
        else
            target.entries[eit->second].second = std::move(*value);
    }
    // The count rises only when bad_lines is given, so the pointer needs no check here.
    if (unreported > 0) bad_lines->push_back(fmt::format("{} more bad lines", unreported));
    return file;
}

std::optional<IniFile> IniFile::load(const std::string& path, std::vector<std::string>* bad_lines,
                                     std::string* error) {
    auto text = read_text_file(path, MAX_FILE_BYTES, error);
    // Only a failed read fails the load; bad lines still yield a file with the entries that could
    // be read.
    if (!text) return std::nullopt;
    return parse(*text, bad_lines);
}

std::string IniFile::to_text() const {
    std::string out;
    for (const Section& s : _sections) {
        if (!out.empty()) out += '\n';
        // Entries that stood before any header live in a section without a name. Written first and
        // without a header, they read back into the same place.
        if (!s.name.empty() || &s != &_sections.front()) out += fmt::format("[{}]\n", s.name);
        for (const auto& [k, v] : s.entries) out += fmt::format("{}={}\n", k, value_text(v));
    }
    // The reader drops a byte order mark at the start: a first entry whose name
    // begins with one keeps it behind a mark of its own.
    if (out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.insert(0, "\xEF\xBB\xBF");
    return out;
}

bool IniFile::save(const std::string& path, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::error_code ec;
    std::filesystem::path target(path);
    // The error code is not looked at: if the directory is still absent, creating the temporary
    // file fails and reports it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);

    // Beside the target, so both are in one directory and the rename does not have to cross file
    // systems.
    const std::string tmp = path + ".tmp";
    const std::string text = to_text();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(fmt::format("cannot create {}: {}", tmp, std::strerror(errno)));
    std::size_t done = 0;
    // write() may take only part of the data, so the loop goes on from what was accepted; an
    // interrupted call is simply repeated.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The message is built before the clean-up calls, which may overwrite errno.
            std::string why = fmt::format("cannot write {}: {}", tmp, std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail(why);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = fmt::format("cannot flush {}: {}", tmp, std::strerror(errno));
        ::unlink(tmp.c_str());
        return fail(why);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = fmt::format("cannot replace {}: {}", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return fail(why);
    }
    // Make the rename itself durable.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Failure here is not reported: the new file is already in place under its name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The pointer leads into the file's own storage, so a later set() or clear() may invalidate it.
// Copy the value if it has to outlive a change.
const IniValue* IniFile::get(std::string_view section, std::string_view key) const {
    for (const Section& s : _sections) {
        if (s.name != section) continue;
        for (const auto& [k, v] : s.entries)
            if (k == key) return &v;
    }
    return nullptr;
}

IniFile::Section* IniFile::find_section(std::string_view name) {
    for (Section& s : _sections)
        if (s.name == name) return &s;
    return nullptr;
}

void IniFile::set(std::string_view section, std::string_view key, IniValue value) {
    Section* s = find_section(section);
    if (!s) {
        _sections.push_back(Section{std::string(section), {}});
        // Taken after the append, which may have moved all the sections.
        s = &_sections.back();
    }
    for (auto& [k, v] : s->entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    s->entries.emplace_back(std::string(key), std::move(value));
}

}  // namespace velk
