/*
 * Builds the pause column, a title over three or four buttons, where a press does nothing here but
 * emit a named action such as "resume" or "quit" for the owner of the screen to carry out. Which
 * buttons exist is settled once, while _build runs, so online_match has to be set before then. The
 * btn_ pointers only refer to children of the column, which the screen takes over at the end.
 */
#include "game/flow/pause_menu.h"

#include "engine/ui/containers.h"
#include "game/flow/flow_button.h"
#include "game/flow/ui_kit.h"

namespace velk {

PauseMenu::PauseMenu() {
    set_bg_alpha(0.74);
    max_scale = 1.0;
}

// Skips every null pointer, so an online match yields three buttons, and a call before _build
// yields an empty list.
std::vector<FlowButton*> PauseMenu::buttons() const {
    std::vector<FlowButton*> out;
    for (FlowButton* b : {btn_resume, btn_restart, btn_settings, btn_quit})
        if (b) out.push_back(b);
    return out;
}

void PauseMenu::_build() {
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_separation(14);
    col->add_child(UIKit::label("PAUSE_TITLE", 42, UITheme::GOLD));
    col->add_child(UIKit::spacer(6));
    const auto button = [&](const char* name, const char* key, const char* glyph, FlowButton::Kind kind,
                            const char* act, const char* sound) {
        auto* b = col->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->glyph = glyph;
        b->set_kind(kind);
        b->font_size = 28;
        b->sound_kind = sound;
        b->set_custom_minimum_size({420, 72});
        b->size_flags_horizontal = SIZE_SHRINK_CENTER;
        // Captures the act pointer itself, which stays valid because every caller passes a string
        // literal.
        b->pressed.connect(this, [this, act] { action.emit(act, std::any()); });
        return b;
    };
    btn_resume = button("Resume", "PAUSE_RESUME", "play", FlowButton::Kind::GREEN, "resume", "confirm");
    if (!online_match)
        btn_restart = button("Restart", "PAUSE_RESTART", "retry", FlowButton::Kind::BLUE, "restart", "click");
    btn_settings = button("Settings", "PAUSE_SETTINGS", "gear", FlowButton::Kind::BLUE, "settings", "click");
    btn_quit = button("Quit", "PAUSE_QUIT", "home", FlowButton::Kind::RED, "quit", "click");
    set_content(std::move(col));
    default_focus = WeakRef<Control>(btn_resume);
}

}  // namespace velk
