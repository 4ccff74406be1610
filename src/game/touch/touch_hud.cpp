/*
 * Creates the phone controls as child nodes and connects them to the game root, the shot input and
 * the spin widget. setup() comes first and leaves everything hidden, set_active() switches between
 * the phone and desktop controls, and apply_layout() places the rectangles. While the holder is
 * visible, the per-frame step derives strip visibility, the camera icon and the reset button from
 * the current game state.
 */
#include "game/touch/touch_hud.h"

#include "game/app_settings.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"
#include "game/touch/fine_aim_strip.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_button.h"
#include "game/touch/touch_power_bar.h"
#include "game/ui/spin_selector.h"

namespace velk {

namespace GC = game_constants;

TouchHUD::TouchHUD() : Control("TouchHUD") {
    mouse_filter = MouseFilter::IGNORE;
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
}

void TouchHUD::setup(GameHost* root, ShotInput* input, SpinSelector* spin, Control* elevation_bar,
                     Control* chalk_button, MatchController* match) {
    _root = root;
    _input = input;
    _spin = spin;
    _elevation_bar = elevation_bar;
    _chalk = chalk_button;
    _match = match;
    // The power bar stands for the whole set: when it exists, the strips, buttons and panel do
    // too. A repeated call keeps these nodes and only hands them the new references.
    if (!power) {
        power = add_child(std::make_unique<TouchPowerBar>());
        fine = add_child(std::make_unique<FineAimStrip>("FineAimStrip", FINE_SENSITIVITY));
        coarse = add_child(std::make_unique<FineAimStrip>("NormalAimBar", COARSE_SENSITIVITY));
        cam_btn = add_child(std::make_unique<TouchButton>("CameraButton", "camera_top"));
        reset_btn = add_child(std::make_unique<TouchButton>("ResetViewButton", "reset"));
        panel = add_child(std::make_unique<SpinPanel>());
        // The handler reads the member when pressed, so it follows whatever root the latest
        // setup() stored.
        cam_btn->pressed.connect(this, [this]() {
            if (_root) _root->toggle_camera_view();
        });
        reset_btn->pressed.connect(this, [this]() {
            if (_root) _root->reset_view();
        });
    }
    power->input = input;
    fine->input = input;
    coarse->input = input;
    fine->vertical = coarse->vertical = true;
    panel->setup(root, input, spin, root ? root->turn_timer() : nullptr);
    if (spin) spin->tapped.connect(this, [this]() { panel->open(); });
    // Stays hidden until the per-frame step finds a modified view.
    reset_btn->hide();
    hide();
}

Control* TouchHUD::desktop_power_bar() const {
    // The desktop bar is looked up by name among the spin widget's siblings, so the result is null
    // without a spin widget, a parent or a node of that name.
    Node* hud = _spin ? _spin->parent() : nullptr;
    return hud ? hud->get_node_or_null<Control>("PowerBar") : nullptr;
}

void TouchHUD::set_active(bool on) {
    set_visible(on);
    // Closed on leaving touch mode, so the modal card does not stay open behind the hidden holder.
    if (!on && panel) panel->close();
    if (_elevation_bar) _elevation_bar->set_visible(!on);
    if (_spin) {
        _spin->touch_gate = on ? _input : nullptr;
        _spin->set_button_mode(on);
    }
    if (on) {
        if (Control* bar = desktop_power_bar()) bar->hide();
    }
}

TouchRects TouchHUD::apply_layout(glm::dvec2 screen, const Insets& insets, std::optional<Box> table) {
    left_handed = AppSettings::get_bool(AppSettings::LEFT_HANDED);
    TouchRects r = TouchLayout::compute(screen, insets, left_handed);
    // Replaces the bottom-row places computed above, which remain in use when there is no table
    // rectangle or its width is zero.
    if (table && table->w > 0.0) {
        r.chalk = TouchLayout::rail_chalk(*table, screen.y);
        r.spin = TouchLayout::rail_spin(*table, screen.y);
    }
    if (power) {
        power->set_rect(r.power.rect());
        fine->set_rect(r.fine.rect());
        coarse->set_rect(r.coarse.rect());
        cam_btn->set_rect(r.cam.rect());
        reset_btn->set_rect(r.reset.rect());
    }
    if (_spin) _spin->set_rect(r.spin.rect());
    if (panel) {
        panel->insets_override = _root ? _root->insets_override() : std::nullopt;
        panel->relayout();
    }
    if (_chalk) _chalk->set_rect(r.chalk.rect());
    rects = r;
    return r;
}

bool TouchHUD::local_ball_in_hand() const {
    // Needs an enabled match in its placing phase; the view must also be in its placing state and
    // the input not locked for the AI, which rules out the computer's own placement.
    if (!_match || !_match->enabled() || !_match->placing || !_input) return false;
    TableView* view = _input->view();
    return view && view->state == TableView::State::PLACING && !_input->ai_locked;
}

void TouchHUD::_process(double) {
    if (!is_visible_in_tree() || !_root || !power) return;
    const bool strips = !local_ball_in_hand();
    fine->set_visible(strips);
    coarse->set_visible(strips);
    // The icon shows the view a tap leads to, not the current one: from the top view it offers the
    // tilt.
    cam_btn->set_icon(_root->camera_view() == GC::CAMERA_TOP ? "camera_tilt" : "camera_top");
    reset_btn->set_visible(_root->view_is_modified());
}

}  // namespace velk
