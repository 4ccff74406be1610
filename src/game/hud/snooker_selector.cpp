/*
 * Keeps a single label up to date with the ball the current player must hit first. Nothing runs
 * until setup supplies the match and creates the label; from then on each frame places the label
 * and rebuilds its text from the rules, so a change of turn needs no signal.
 */
#include "game/hud/snooker_selector.h"

#include <algorithm>

#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/match/match_controller.h"
#include "game/snooker_geometry.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"

namespace velk {

SnookerSelector::SnookerSelector() : Control("SnookerSelector") {
    mouse_filter = MouseFilter::IGNORE;
    set_process(false);
}

void SnookerSelector::setup(GameHost* root, MatchController* ctl) {
    _root = root;
    _ctl = ctl;
    mouse_filter = MouseFilter::IGNORE;
    // Calling setup again replaces the pointers but keeps the one label.
    if (!_label) {
        auto l = std::make_unique<Label>();
        l->set_name("Label");
        // The text arrives already translated and filled in.
        l->set_auto_translate(false);
        l->set_font(UITheme::stack());
        l->set_color(UITheme::CREAM);
        l->set_outline(4.0f, Color(0, 0, 0));
        l->set_align(TextAlign::CENTER, VAlign::CENTER);
        l->mouse_filter = MouseFilter::IGNORE;
        _label = add_child(std::move(l));
    }
    set_process(true);
}

std::string_view SnookerSelector::name_key(int id) {
    // Ids 16 to 21 map to entries 0 to 5, so 18 reads entry 2; any other id counts as a red.
    if (id >= 16 && id <= 21) return Snooker::NAMES[size_t(id - 16)];
    return "SN_RED";
}

std::string SnookerSelector::text() const {
    if (!_ctl || !_ctl->rules) return {};
    const auto legal = _ctl->rules->legal_first_contacts(_ctl->rules->current_player);
    // Without a legal ball there is no front element to read, and the label is left blank.
    if (legal.empty()) return {};
    const int on = legal.front();
    return TextFormat::fill_args(TranslationService::tr("SN_TARGET_VALUE"), TranslationService::tr(name_key(on)),
                                 Snooker::value(on));
}

void SnookerSelector::update(glm::vec2 vp) {
    if (!_root || !_ctl || !_label) return;
    const bool on = _ctl->game_mode == "snooker";
    _label->set_visible(on);
    if (!on) return;
    set_rect(Rect2(glm::vec2(0.0f), vp));
    _label->set_rect(Rect2(0.15f * vp.x, 0.098f * vp.y, 0.7f * vp.x, 30.0f));
    _label->set_font_size(float(std::max(12, int(0.025f * vp.y))));
    _label->set_text(text());
}

void SnookerSelector::_process(double) {
    Gui* g = gui();
    update(g ? g->view_size() : size());
}

}  // namespace velk
