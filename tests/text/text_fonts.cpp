/*
 * Gives the text tests the interface font stack the game itself uses, and finds a face's place in
 * its chain by file name, -1 if absent.
 */
#include "text/text_fonts.h"

#include "engine/core/paths.h"
#include "game/ui/ui_theme.h"

namespace velk::test {

const Font& stack_font() { return *UITheme::stack(); }

std::string font_path(const std::string& name) { return Paths::res("assets/fonts/" + name).string(); }

int chain_index(const std::string& file_name) {
    const auto& chain = stack_font().chain();
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i]->name() == file_name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace velk::test
