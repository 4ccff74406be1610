/*
 * Finds translation files, registers them with the translation service and decides which loaded
 * language the interface uses. Locale names from the environment are first brought to one form,
 * then matched against the loaded codes from exact to general. Catalogues must be loaded before a
 * language is chosen, because the choice only sees loaded codes; init_locale keeps that order. The
 * saved setting and the applied language are separate, and an empty setting stands for following
 * the system.
 */
#include "game/ui/locale_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "game/app_settings.h"
#include "game/ui/translation_service.h"

namespace velk::LocaleManager {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool all_alpha(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

bool contains(const std::vector<std::string>& list, std::string_view code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Old ISO 639 codes that some systems still report.
std::string modern_language(std::string lang) {
    if (lang == "iw") return "he";
    if (lang == "in") return "id";
    if (lang == "ji") return "yi";
    return lang;
}

}  // namespace

// Cuts the encoding and modifier, splits at "_" and sets the case of each part by its shape.
// "zh-hant-tw.UTF-8" becomes zh, hant, tw and then "zh_Hant_TW".
std::string normalise_locale(std::string_view locale) {
    std::string_view s = locale;
    if (std::size_t cut = s.find_first_of(".@"); cut != std::string_view::npos) s = s.substr(0, cut);
    std::string text(s);
    std::replace(text.begin(), text.end(), '-', '_');
    // Tested after the cut, so "C.UTF-8" also counts as "C" and a lone "@euro" as empty.
    if (text == "C" || text == "POSIX" || text.empty()) return std::string(FALLBACK);

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('_', start);
        if (end == std::string::npos) end = text.size();
        // Empty pieces are skipped, so "en__US" still gives two parts.
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Reached when the text held nothing but separators, such as "-".
    if (parts.empty()) return std::string(FALLBACK);

    std::string out = modern_language(lower(parts[0]));
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // The shape alone decides, not the position. A four-digit part such as "1996" fails the
        // letter test and falls through to the variant case.
        if (p.size() == 4 && all_alpha(p)) {
            out += "_" + upper(p.substr(0, 1)) + lower(p.substr(1));  // script, e.g. Hant
        } else if ((p.size() == 2 && all_alpha(p)) ||
                   (p.size() == 3 &&
                    std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
            out += "_" + upper(p);  // country or UN region
        } else {
            out += "_" + p;  // a variant we do not know: kept as it is
        }
    }
    return out;
}

std::string system_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // The first non-empty variable settles it, even when it reads as the fallback: LC_ALL=C
        // wins over LANG=de_DE.
        if (v && *v) return normalise_locale(v);
    }
    return std::string(FALLBACK);
}

std::string pick_language(std::string_view os_locale, std::string_view saved,
                          const std::vector<std::string>& available) {
    // The saved code is compared as it stands, without normalising, and is ignored when its
    // catalogue is not loaded.
    if (!saved.empty() && contains(available, saved)) return std::string(saved);
    std::string form = normalise_locale(os_locale);
    if (contains(available, form)) return form;
    // Only the language part is tried next: "de_AT" falls back to "de", while "zh_Hant_TW" tries
    // "zh" and not "zh_Hant".
    std::string base = lower(form.substr(0, form.find('_')));
    if (contains(available, base)) return base;
    if (base == "pt" && contains(available, "pt_BR")) return "pt_BR";
    return std::string(FALLBACK);
}

std::string translations_dir() {
    return (std::filesystem::path(Paths::res_root()) / "translations").string();
}

void load_translations() {
    namespace fs = std::filesystem;
    // Taken before anything is added, so a repeated call skips the files already registered
    // without parsing them again.
    const std::vector<std::string> before = TranslationService::loaded_codes();
    std::error_code ec;
    fs::directory_iterator it(translations_dir(), ec);
    if (ec) return;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // Packaged builds list redirected files under this suffix.
        if (name.size() > 6 && name.ends_with(".remap")) name.resize(name.size() - 6);
        // The length test rejects a file named just ".po", whose code would be empty.
        if (name.size() <= 3 || !name.ends_with(".po")) continue;
        names.push_back(std::move(name));
    }
    // Directory order is unspecified, so sorting makes the registration order repeatable. It also
    // brings equal names together for unique, as when "de.po" and "de.po.remap" both exist.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string& name : names) {
        std::string code = name.substr(0, name.size() - 3);
        if (contains(before, code)) continue;
        std::vector<std::string> errors;
        auto cat = PoCatalogue::load((fs::path(translations_dir()) / name).string(), &errors);
        if (!cat) continue;
        for (const std::string& e : errors) ErrorLog::warning("translations: " + name + " " + e);
        TranslationService::add_catalogue(std::move(code), std::move(*cat));
    }
}

std::vector<std::string> supported() { return TranslationService::loaded_codes(); }

std::string saved_language() {
    AppSettings::migrate_legacy();
    return AppSettings::get_text(AppSettings::LANGUAGE);
}

std::string init_locale() {
    load_translations();
    std::string code = pick_language(system_locale(), saved_language(), supported());
    TranslationService::set_locale(code);
    return code;
}

void set_language(std::string_view code, bool persist) {
    // An unknown code is replaced before saving too, so the setting receives the fallback and not
    // the code asked for.
    std::string chosen = contains(supported(), code) ? std::string(code) : std::string(FALLBACK);
    TranslationService::set_locale(chosen);
    if (persist) AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(chosen));
}

std::string set_auto() {
    AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(std::string()));
    // The empty saved code skips the first rule of pick_language, leaving the system's locale to
    // decide.
    std::string code = pick_language(system_locale(), "", supported());
    TranslationService::set_locale(code);
    return code;
}

// Passes the applied locale in the place of the system's, so a regional code without its own
// catalogue resolves to the loaded one.
std::string current() { return pick_language(TranslationService::locale(), "", supported()); }

std::string language_name(std::string_view code) {
    if (const PoCatalogue* cat = TranslationService::catalogue(code))
        if (const std::string* name = cat->find("LANG_NAME"); name && !name->empty()) return *name;
    return std::string(code);
}

}  // namespace velk::LocaleManager
