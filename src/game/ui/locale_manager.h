#pragma once
// Chooses, applies and saves the interface language. The loaded catalogues and
// the applied language live in the translation service; this module keeps no
// state of its own.

#include <string>
#include <string_view>
#include <vector>

namespace velk::LocaleManager {

inline constexpr std::string_view FALLBACK = "en";

// The standard locale form: language in lower case, then an optional script
// (title case) and country (upper case), joined by "_". "-" counts as "_",
// an encoding (".UTF-8") and a modifier ("@euro") are dropped, "C" and
// "POSIX" read as "en". "fr-ca.UTF-8" gives "fr_CA".
std::string normalise_locale(std::string_view locale);

// The system's locale from the environment: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG, normalised; "en" when none is set.
std::string system_locale();

// The pure choice rule, first match wins: the saved code when loaded; the exact
// normalised locale; its base language; "pt_BR" for "pt"; else "en".
std::string pick_language(std::string_view os_locale, std::string_view saved,
                          const std::vector<std::string>& available);

// The folder of the shipped catalogues: translations/ in the resources.
std::string translations_dir();

// Registers every catalogue of translations_dir() that is not loaded yet.
void load_translations();
// The codes of the loaded catalogues, in the translation service's order.
std::vector<std::string> supported();
// "ui/language" after the one-time import of old settings; empty: follow the system.
std::string saved_language();
// Loads the catalogues, then applies and returns the saved or the system's choice.
std::string init_locale();
// Applies `code` ("en" when it has no catalogue); with `persist` it is saved in
// "ui/language", which announces the key.
void set_language(std::string_view code, bool persist = true);
// Saves the empty language (announced at once), then applies the system's choice.
std::string set_auto();
// The loaded code that best matches the applied language.
std::string current();
// The catalogue's own name of its language, or the code itself.
std::string language_name(std::string_view code);

}  // namespace velk::LocaleManager
