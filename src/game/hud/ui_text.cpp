/*
 * Forwards text lookups to the translation service and turns a difficulty number into a key, which
 * still needs t() for display.
 */
#include "game/hud/ui_text.h"

#include <algorithm>

#include "game/ui/translation_service.h"

namespace velk::UIText {

std::string t(std::string_view key) { return TranslationService::tr(key); }

std::string_view difficulty_key(int difficulty) {
    switch (std::clamp(difficulty, 0, 2)) {
        case 0: return DIFF_EASY;
        case 2: return DIFF_HARD;
        default: return DIFF_MEDIUM;
    }
}

}  // namespace velk::UIText
