#pragma once
// A gettext PO catalogue read by our own parser: msgid is the translation key,
// msgstr its text in the catalogue's language.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

class PoCatalogue {
public:
    // Parses PO text (UTF-8). Entries that parse are kept; every problem is added
    // to `errors` as "line N: what" and the broken entry is dropped.
    static PoCatalogue parse(std::string_view text, std::vector<std::string>* errors = nullptr);
    // The shipped catalogues hold a few hundred entries in some 20 kB; a file
    // beyond this is not a catalogue of this game and is not read.
    static constexpr std::size_t MAX_FILE_BYTES = 4 << 20;

    // Reads and parses a file; nothing (with the reason added to `errors`) when
    // the file cannot be read or is larger than MAX_FILE_BYTES.
    static std::optional<PoCatalogue> load(const std::string& path,
                                           std::vector<std::string>* errors = nullptr);

    // The translation of `key`, or nullptr when the key is absent or untranslated
    // (empty msgstr). Fuzzy entries and entries with a context do not count.
    const std::string* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // Every translated key, in sorted order.
    std::vector<std::string> keys() const;
    std::size_t size() const { return _entries.size(); }
    // The header entry (msgid ""), unescaped.
    const std::string& header() const { return _header; }

private:
    std::map<std::string, std::string, std::less<>> _entries;
    std::string _header;
};

}  // namespace velk
