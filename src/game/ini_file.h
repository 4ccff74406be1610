#pragma once
// An INI-style file of typed values: [section] headers, "name=value" lines.
// Values keep their type through a write and a read: text in double quotes,
// reals always with a decimal point or exponent, integers, true/false.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velk {

using IniValue = std::variant<bool, std::int64_t, double, std::string>;

class IniFile {
public:
    // Parses text line by line. A line that cannot be read is skipped and described
    // in `bad_lines` ("line N: why"); every other entry is kept.
    static IniFile parse(std::string_view text, std::vector<std::string>* bad_lines = nullptr);
    // A settings file is a few hundred bytes; one beyond this is damage and is not read.
    static constexpr std::size_t MAX_FILE_BYTES = 1 << 20;

    // Nothing (with the reason in `error`) when the file does not exist, cannot
    // be read or is larger than MAX_FILE_BYTES.
    static std::optional<IniFile> load(const std::string& path,
                                       std::vector<std::string>* bad_lines = nullptr,
                                       std::string* error = nullptr);

    // Writes the whole file atomically: a temporary file beside it, flushed to the
    // disk, then renamed over the old one. A crash at any point leaves either the
    // old file or the new one. False (with a reason in `error`) when it failed.
    bool save(const std::string& path, std::string* error = nullptr) const;
    std::string to_text() const;

    const IniValue* get(std::string_view section, std::string_view key) const;
    bool has(std::string_view section, std::string_view key) const { return get(section, key) != nullptr; }
    // Replaces the value in place, or appends the entry to its section (the section
    // is appended when new), so the file keeps the order it was written in.
    void set(std::string_view section, std::string_view key, IniValue value);
    void clear() { _sections.clear(); }

    struct Section {
        std::string name;
        std::vector<std::pair<std::string, IniValue>> entries;
    };
    const std::vector<Section>& sections() const { return _sections; }

    // The text form of one value as written to the file (also used to turn a
    // stored value into text).
    static std::string value_text(const IniValue& v);
    // Reads a value as written by value_text; a bare word reads as text.
    static std::optional<IniValue> parse_value(std::string_view text);

private:
    Section* find_section(std::string_view name);
    std::vector<Section> _sections;
};

}  // namespace velk
