#pragma once
// The process-wide translation service: the registered catalogues, the applied
// language, lookup by key and the "language changed" notification that every
// screen follows to redraw its texts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "game/ui/po_catalogue.h"
#include "game/ui/text_format.h"

namespace velk::TranslationService {

// Registers a catalogue under its language code; a code registered again keeps
// its place in the order and takes the new catalogue.
void add_catalogue(std::string code, PoCatalogue catalogue);
// The registered codes in registration order.
std::vector<std::string> loaded_codes();
const PoCatalogue* catalogue(std::string_view code);
// Drops every catalogue and goes back to "en" (tests, and a full reload).
void clear();

// Applies a language; `language_changed` is emitted when it differs from the applied one.
void set_locale(std::string code);
const std::string& locale();

// The text of `key` in the applied language: the catalogue of the exact code,
// else of its base language, else English, else the key itself.
std::string tr(std::string_view key);
// tr(key) with its placeholders filled (see TextFormat::fill).
std::string tr_fill(std::string_view key, std::span<const FormatArg> args);

struct Notifier {
    Signal<> language_changed;
};
Notifier& notifier();

}  // namespace velk::TranslationService
