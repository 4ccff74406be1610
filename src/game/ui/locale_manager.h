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

}  // namespace velk::LocaleManager
