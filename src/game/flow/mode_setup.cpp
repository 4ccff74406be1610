/*
 * Runs the set-up screen in two stages: first a carousel that picks the game, then the level
 * cards, with name fields when two play. The arrows change the index, and refresh carries it to
 * the title, the arrows and the preview; activating the preview moves on to the levels. Picking a
 * card stores the level and emits "start" with a finished MatchConfig, while the back button emits
 * "back" in either stage. The widgets are made in _build, so the methods that layout may call
 * earlier check for them first.
 */
#include "game/flow/mode_setup.h"

#include <algorithm>

#include "engine/text/font.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/app_settings.h"
#include "game/flow/flow_button.h"
#include "game/flow/mode_preview.h"
#include "game/flow/ui_kit.h"

namespace velk {

ArrowButton::ArrowButton(std::string glyph_text) : text(std::move(glyph_text)) {
    set_focus_mode(FocusMode::ALL);
    cursor_shape = CursorShape::POINTING_HAND;
    set_custom_minimum_size({64, 300});
}

void ArrowButton::set_disabled(bool on) {
    _disabled = on;
    // Forgets a press in progress, so a release that comes after the button is enabled again does
    // not count as a click.
    _down = false;
    set_focus_mode(on ? FocusMode::NONE : FocusMode::ALL);
    if (on && has_focus()) release_focus();
    cursor_shape = on ? CursorShape::ARROW : CursorShape::POINTING_HAND;
    queue_redraw();
}

void ArrowButton::activate() {
    if (!_disabled) pressed.emit();
}

void ArrowButton::_gui_input(const InputEvent& ev) {
    if (_disabled) return;
    if (const auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT) {
        if (b->pressed) {
            // A click needs both halves here: the press sets the flag, and the release activates
            // only inside the button. Dragging off before letting go cancels it.
            _down = true;
        } else if (_down) {
            _down = false;
            if (Rect2({0, 0}, size()).has_point({b->position.x, b->position.y})) activate();
        }
        queue_redraw();
        accept_event();
        return;
    }
    const auto* k = std::get_if<KeyEvent>(&ev);
    // Repeats of a held key are neither acted on nor consumed, so holding the key does not run
    // through the games.
    if (is_action_pressed(ev, "ui_accept") && !(k && k->echo)) {
        activate();
        accept_event();
    }
}

void ArrowButton::_draw(Canvas& canvas) {
    auto font = UITheme::stack();
    Color c = _disabled ? Color(UITheme::with_alpha(UITheme::CREAM, 0.25))
                        : (is_hovered() || has_focus()) ? Color(UITheme::GOLD) : Color(UITheme::CREAM);
    TextSize m = font->measure(text, font_size);
    const glm::vec2 s = size();
    // The y value is the baseline. With height 300, ascent 40 and descent 10 it is 150 + 15 = 165,
    // so the text reaches from 125 to 175, centred on 150.
    canvas.draw_text(font, {(s.x - float(m.width)) / 2, s.y / 2 + float(m.ascent - m.descent) / 2}, text, float(font_size), c,
                     float(UIKit::outline_size(font_size)), Color(0.01f, 0.05f, 0.12f, 0.9f));
}

void ArrowButton::_notification(ControlNote what) {
    if (what == ControlNote::MOUSE_ENTER || what == ControlNote::MOUSE_EXIT || what == ControlNote::FOCUS_ENTER ||
        what == ControlNote::FOCUS_EXIT)
        queue_redraw();
}

ModeSetup::ModeSetup(MatchConfig::Mode m) : mode(m) { set_bg_alpha(1.0); }

// Follows the view's height between two limits: 720 gives 54, 640 or less gives 48, and from about
// 854 on it stays at 64.
float ModeSetup::back_side(float h) { return std::clamp(0.075f * h, 48.0f, 64.0f); }

void ModeSetup::_build() {
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_separation(12);
    heading = col->add_child(UIKit::label("SETUP_CHOOSE_GAME", 30, UITheme::GOLD));

    game_stage = col->make_child<VBoxContainer>("Games");
    game_stage->set_separation(12);
    title = game_stage->add_child(UIKit::label(std::string(GAME_KEYS[0]), 28, UITheme::CREAM));
    auto* row = game_stage->make_child<HBoxContainer>("Carousel");
    row->set_separation(16);
    row->size_flags_horizontal = SIZE_SHRINK_CENTER;
    prev = row->make_child<ArrowButton>("Prev", "\u2039");
    preview = row->make_child<ModePreview>("Preview");
    preview->set_custom_minimum_size({800, 440});
    next = row->make_child<ArrowButton>("Next", "\u203A");
    prev->pressed.connect(this, [this] { browse(-1); });
    next->pressed.connect(this, [this] { browse(1); });
    preview->activated.connect(this, [this] { choose_mode(); });

    difficulty_box = col->make_child<VBoxContainer>("Levels");
    difficulty_box->set_separation(14);
    difficulty_box->add_child(UIKit::label("SETUP_LEVEL_TITLE", 30, UITheme::GOLD));
    if (mode == MatchConfig::Mode::TWO) {
        for (int i = 0; i < 2; ++i) {
            auto* f = difficulty_box->make_child<LineEdit>(i == 0 ? "Name1" : "Name2");
            f->set_placeholder(i == 0 ? "UI_PLAYER_1" : "UI_PLAYER_2");
            f->set_max_length(GC::PLAYER_NAME_MAX);
            f->set_custom_minimum_size({500, 48});
            f->size_flags_horizontal = SIZE_SHRINK_CENTER;
            name_fields[size_t(i)] = f;
        }
    }
    const FlowButton::Kind kinds[3] = {FlowButton::Kind::GREEN, FlowButton::Kind::BLUE, FlowButton::Kind::RED};
    // The card's position is the difficulty itself, 0 to 2, handed to pick; texts, colours and
    // cards share this order. The handler copies d, since the loop variable is gone by the time of
    // a click.
    for (int d = 0; d < 3; ++d) {
        auto* b = difficulty_box->make_child<FlowButton>(std::string(DIFF_KEYS[size_t(d)]));
        b->set_text_key(std::string(DIFF_KEYS[size_t(d)]));
        b->set_subtitle_key(std::string(DESC_KEYS[size_t(d)]));
        b->set_kind(kinds[d]);
        b->set_custom_minimum_size({500, 95});
        b->size_flags_horizontal = SIZE_SHRINK_CENTER;
        b->pressed.connect(this, [this, d] { pick(d); });
        cards[size_t(d)] = b;
    }
    difficulty_box->hide();
    set_content(std::move(col));

    // The button is a child of the screen, not of the column, so place_back has to position it by
    // hand.
    btn_back = make_child<FlowButton>("Back");
    btn_back->set_kind(FlowButton::Kind::GHOST);
    btn_back->glyph = "back";
    btn_back->set_tooltip_text("MENU_BACK");
    btn_back->sound_kind = "back";
    btn_back->pressed.connect(this, [this] { action.emit("back", std::any()); });
    place_back();

    index = 0;
    game_mode = std::string(GAME_MODES[0]);
    // Must come after the title, arrows and preview are made, because refresh writes to all of
    // them.
    refresh();
    default_focus = WeakRef<Control>(preview);
}

void ModeSetup::place_back() {
    // A resize can arrive before _build has made the button.
    if (!btn_back) return;
    glm::vec2 view = size();
    if (view.y < 1.0f)
        if (Gui* g = gui()) view = g->view_size();
    const float s = back_side(view.y);
    btn_back->set_custom_minimum_size({s, s});
    btn_back->set_size({s, s});
    // Keeps 18 units from the left and bottom edges: for a height of 720 the side is 54 and y is
    // 648.
    btn_back->set_position({18.0f, view.y - 18.0f - s});
}

void ModeSetup::browse(int delta) {
    // The carousel stops at both ends and does not wrap round; refresh disables the arrow that
    // would lead past the end.
    index = std::clamp(index + delta, 0, int(GAME_MODES.size()) - 1);
    game_mode = std::string(GAME_MODES[size_t(index)]);
    refresh();
}

void ModeSetup::refresh() {
    if (!title) return;
    title->set_text(std::string(GAME_KEYS[size_t(index)]));
    prev->set_disabled(index == 0);
    next->set_disabled(index == int(GAME_MODES.size()) - 1);
    preview->show_mode(game_mode);
}

void ModeSetup::choose_mode() {
    // The step to the levels is taken once; a further activation of the preview changes nothing.
    if (difficulty_stage) return;
    heading->set_text(std::string(GAME_KEYS[size_t(index)]));
    difficulty_stage = true;
    game_stage->hide();
    difficulty_box->show();
    // The game stage is hidden now, so the default focus moves from the preview to the middle
    // card.
    default_focus = WeakRef<Control>(cards[1]);
    AppSettings::set_value(AppSettings::GAME_MODE, game_mode, false);
    call_deferred([this] { refit(); });
}

void ModeSetup::pick(int d) {
    if (!difficulty_stage) return;
    // Stored before make_config runs, which reads the member and not d.
    difficulty = std::clamp(d, 0, 2);
    AppSettings::set_value(AppSettings::DIFFICULTY, std::int64_t(difficulty), false);
    action.emit("start", std::any(make_config()));
}

// The typed text goes in as it is, because two_players does the trimming and cutting. An empty
// field leaves the name empty, so that player gets the default label.
MatchConfig ModeSetup::make_config() const {
    if (mode == MatchConfig::Mode::TWO)
        return MatchConfig::two_players(name_fields[0] ? name_fields[0]->text() : std::string(),
                                        name_fields[1] ? name_fields[1]->text() : std::string(), difficulty, game_mode);
    return MatchConfig::single(difficulty, game_mode);
}

void ModeSetup::_notification(ControlNote what) {
    FlowScreen::_notification(what);
    if (what == ControlNote::RESIZED) place_back();
}

}  // namespace velk
