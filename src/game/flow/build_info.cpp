/*
 * Turns the stamp file into one line of text and a ready label: text() formats what built_at()
 * finds, and make_label() wraps that. The file is read again on each call; nothing is cached.
 */
#include "game/flow/build_info.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/paths.h"
#include "game/flow/ui_kit.h"
#include "game/game_constants.h"
#include "game/ui/text_format.h"

namespace velk::BuildInfo {

std::string default_path() { return Paths::res(PATH).string(); }

std::string built_at(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream buf;
    buf << in.rdbuf();
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // line tests.
    nlohmann::json doc = nlohmann::json::parse(buf.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {};
    auto it = doc.find("built");
    if (it == doc.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Numbers and the rest in JSON's own spelling, independent of the locale.
    return it->dump();
}

std::string text(const std::string& path) {
    std::string built = built_at(path);
    // An empty "built" string ends up here too, just like a missing file.
    if (built.empty()) built = DEV;
    return TextFormat::fill_args("v%s | %s", GC::APP_VERSION_NAME, built);
}

std::unique_ptr<Label> make_label(int font_size, const std::string& path) {
    auto l = UIKit::label(text(path), font_size, UITheme::with_alpha(UITheme::CREAM, 0.55), TextAlign::CENTER, false);
    // The text is already final, not a translation key.
    l->set_auto_translate(false);
    l->set_name("BuildStamp");
    return l;
}

}  // namespace velk::BuildInfo
