/*
 * Builds the menu's column of logo, heading, mode buttons and small buttons, and turns each press
 * into an `action` signal carrying a short name and an empty payload. _build creates the controls
 * and keeps raw pointers to them; _on_layout later uses those pointers to switch sizes, columns
 * and gaps between the wide and narrow forms. The build stamp sits outside the column and is
 * placed by hand.
 */
#include "game/flow/main_menu.h"

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/flow/build_info.h"
#include "game/flow/flow_button.h"
#include "game/flow/logo_mark.h"
#include "game/flow/ui_kit.h"

namespace velk {

RuleBar::RuleBar(glm::vec2 size, Color c) : color(c) {
    set_custom_minimum_size(size);
    mouse_filter = MouseFilter::IGNORE;
    // Without this the row could stretch the thin bar to the height of the heading's text.
    size_flags_vertical = SIZE_SHRINK_CENTER;
}

void RuleBar::_draw(Canvas& canvas) { canvas.draw_rect(Rect2({0, 0}, size()), color); }

MainMenu::MainMenu() = default;

void MainMenu::set_show_exit(bool on) {
    // Stored as well as applied, because the button is null until _build, which then reads the
    // flag.
    _show_exit = on;
    if (btn_exit) btn_exit->set_visible(on);
}

void MainMenu::_build() {
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_separation(14);
    logo = col->make_child<LogoMark>("Logo");
    logo->size_flags_horizontal = SIZE_SHRINK_CENTER;

    auto* heading = col->make_child<HBoxContainer>("Heading");
    heading->set_separation(14);
    heading->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const Color rule(UITheme::with_alpha(UITheme::GOLD, 0.55));
    heading->make_child<RuleBar>("RuleLeft", glm::vec2(110, 3), rule);
    heading->add_child(UIKit::label("MENU_GAME_MODES", 30, UITheme::GOLD));
    heading->make_child<RuleBar>("RuleRight", glm::vec2(110, 3), rule);

    grid = col->make_child<GridContainer>("Modes");
    grid->set_separation(22, 14);
    grid->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const auto mode_button = [&](const char* name, const char* key, const char* glyph, FlowButton::Kind kind,
                                 const char* act) {
        auto* b = grid->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->glyph = glyph;
        b->set_kind(kind);
        b->font_size = 28;
        // The handler captures the pointer act, not a copy of the text, so callers must pass a
        // string that outlives the button, as the literals below do.
        b->pressed.connect(this, [this, act] { action.emit(act, std::any()); });
        return b;
    };
    btn_single = mode_button("Single", "MENU_SINGLE", "person", FlowButton::Kind::BLUE, "single");
    btn_online = mode_button("Online", "MENU_ONLINE", "globe", FlowButton::Kind::GREEN, "online");

    bottom_row = col->make_child<HBoxContainer>("Small");
    bottom_row->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const auto small_button = [&](const char* name, const char* key, const char* glyph, const char* act) {
        auto* b = bottom_row->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->glyph = glyph;
        b->set_kind(FlowButton::Kind::GHOST);
        b->font_size = 20;
        b->pressed.connect(this, [this, act] { action.emit(act, std::any()); });
        return b;
    };
    btn_profile = small_button("Profile", "MENU_PROFILE", "trophy", "profile");
    btn_settings = small_button("Settings", "MENU_SETTINGS", "gear", "settings");
    btn_exit = small_button("Exit", "MENU_EXIT", "door", "exit");
    btn_exit->set_visible(_show_exit);

    // Only ownership of the column moves here, so the raw pointers taken above still point at the
    // same controls.
    set_content(std::move(col));
    // Added to the screen rather than the column, so the content's fit does not scale it.
    stamp = add_child(BuildInfo::make_label(15));
    default_focus = WeakRef<Control>(btn_single);
}

void MainMenu::_on_layout() {
    // The controls used below are null until _build has run.
    if (!grid) return;
    const glm::vec2 mode = wide ? glm::vec2(285, 150) : glm::vec2(470, 92);
    // In the narrow form three buttons of 150 with two gaps of 10 span 470, the same width as a
    // mode button.
    const glm::vec2 small = wide ? glm::vec2(190, 62) : glm::vec2(150, 62);
    grid->set_columns(wide ? 2 : 1);
    btn_single->set_custom_minimum_size(mode);
    btn_online->set_custom_minimum_size(mode);
    logo->set_custom_minimum_size(wide ? glm::vec2(330, 236) : glm::vec2(420, 300));
    for (FlowButton* b : {btn_profile, btn_settings, btn_exit}) b->set_custom_minimum_size(small);
    bottom_row->set_separation(wide ? 16 : 10);

    glm::vec2 view = size();
    Rect2 area = UIKit::safe_area(glm::dvec2(view), insets_override);
    glm::vec2 ms = stamp->get_combined_minimum_size();
    stamp->set_size(ms);
    // Steps back from the area's bottom-right corner by the stamp's size and a margin: with an
    // area ending at (1280, 720) and a stamp of 200 by 20, it lands at (1070, 694).
    stamp->set_position(area.end() - ms - glm::vec2(10, 6));
}

}  // namespace velk
