// The PO reader and the translation service on a catalogue of any bytes.
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "fuzz/fuzz_target.h"
#include "game/ui/locale_manager.h"
#include "game/ui/po_catalogue.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"

namespace velk::fuzz {

// Reads any bytes as a PO catalogue, once from a file and once from memory, and demands the same
// number of entries from both. The entries then go into the translation service, where every key
// must give back its own text. The service is shared state, so read clears it before it returns,
// and no catalogue stays for the next input.
void init() { ErrorLog::set_echo(false); }

Outcome read(const std::uint8_t* data, std::size_t size) {
    const std::string path = write_file("xx.po", data, size);
    std::vector<std::string> errors;
    auto loaded = PoCatalogue::load(path, &errors);
    check(errors.size() <= 51, "more problems reported than kept");
    if (!loaded) return refused(errors.empty() ? "" : errors.front());
    const PoCatalogue parsed = PoCatalogue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    check(parsed.size() == loaded->size(), "the file and its bytes read differently");

    // Copied out now, because the catalogue itself is moved into the service below.
    const std::vector<std::string> keys = loaded->keys();
    check(keys.size() == loaded->size(), "keys and entries disagree");
    TranslationService::add_catalogue("xx", std::move(*loaded));
    // The catalogue is "xx", so lookups must get from the regional locale to its plain language.
    TranslationService::set_locale("xx_YY");
    const FormatArg args[] = {FormatArg(std::int64_t{-42}), FormatArg(std::string("name")),
                              FormatArg(std::string("7"))};
    for (const std::string& key : keys) {
        const std::string text = TranslationService::tr(key);
        const std::string* expected = TranslationService::catalogue("xx")->find(key);
        check(expected && text == *expected && !text.empty(), "a key does not translate to its text");
        // The results are dropped: filling and scanning only have to survive whatever text the
        // input holds.
        TranslationService::tr_fill(key, args);
        TextFormat::placeholders(text);
    }
    // The input may define this very key, so the rule is tested only when it does not.
    if (!TranslationService::catalogue("xx")->find("MENU_NO_SUCH_KEY"))
        check(TranslationService::tr("MENU_NO_SUCH_KEY") == "MENU_NO_SUCH_KEY", "a missing key is not itself");
    LocaleManager::language_name("xx");
    TranslationService::clear();
    if (!errors.empty()) return refused(errors.front());
    return ok();
}

}  // namespace velk::fuzz
