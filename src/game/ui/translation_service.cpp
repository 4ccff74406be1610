/*
 * Keeps the catalogues and the applied language code in one static object that the functions reach
 * through state(). Lookups go through find, and tr tries the catalogues in turn until one has the
 * key. set_locale stores the new code before it emits, so a listener that calls tr already gets
 * the new language.
 */
#include "game/ui/translation_service.h"

#include <utility>

namespace velk::TranslationService {

namespace {

struct Entry {
    std::string code;
    PoCatalogue catalogue;
};

struct State {
    std::vector<Entry> catalogues;
    std::string locale = "en";
};

State& state() {
    static State s;
    return s;
}

// The pointer leads into the vector: adding a catalogue may move it and clear() ends it, so look
// it up again instead of keeping it.
const PoCatalogue* find(std::string_view code) {
    for (const Entry& e : state().catalogues)
        if (e.code == code) return &e.catalogue;
    return nullptr;
}

}  // namespace

void add_catalogue(std::string code, PoCatalogue catalogue) {
    for (Entry& e : state().catalogues) {
        if (e.code == code) {
            e.catalogue = std::move(catalogue);
            return;
        }
    }
    state().catalogues.push_back(Entry{std::move(code), std::move(catalogue)});
}

std::vector<std::string> loaded_codes() {
    std::vector<std::string> out;
    for (const Entry& e : state().catalogues) out.push_back(e.code);
    return out;
}

const PoCatalogue* catalogue(std::string_view code) { return find(code); }

// Emits no language_changed, even when the code changes.
void clear() {
    state().catalogues.clear();
    state().locale = "en";
}

void set_locale(std::string code) {
    if (code == state().locale) return;
    state().locale = std::move(code);
    notifier().language_changed.emit();
}

const std::string& locale() { return state().locale; }

std::string tr(std::string_view key) {
    const std::string& loc = state().locale;
    const PoCatalogue* cat = find(loc);
    // "pt_BR" falls back to "pt". Without a '_' substr keeps the whole code and the lookup just
    // misses again.
    if (!cat) cat = find(std::string_view(loc).substr(0, loc.find('_')));
    if (cat)
        if (const std::string* text = cat->find(key)) return *text;
    if (const PoCatalogue* en = find("en"))
        if (const std::string* text = en->find(key)) return *text;
    return std::string(key);
}

std::string tr_fill(std::string_view key, std::span<const FormatArg> args) {
    return TextFormat::fill(tr(key), args);
}

Notifier& notifier() {
    static Notifier n;
    return n;
}

}  // namespace velk::TranslationService
