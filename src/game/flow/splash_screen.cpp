/*
 * Draws the launch splash and counts down to its end. Each frame passes through step(), which adds
 * the frame time and calls finish() once the duration is reached; a press or a key goes straight
 * to finish(). The done flag guards both, so the finished signal goes out once. Drawing and logo
 * placement both take their geometry from layout(), which works it out from the current size.
 */
#include "game/flow/splash_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/flow/logo_mark.h"
#include "game/flow/ui_kit.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {

const Color BAND_TOP(0.02f, 0.07f, 0.16f);
const Color BAND_BOTTOM(0.04f, 0.14f, 0.3f);
const Color BAR_GOLD(1.0f, 0.79f, 0.24f);

}  // namespace

SplashScreen::SplashScreen() {
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    mouse_filter = MouseFilter::STOP;
    _logo = make_child<LogoMark>("Logo");
    resized.connect(this, [this] { place_logo(); });
}

void SplashScreen::_enter_tree() {
    Control::_enter_tree();
    // A width under 1 means that no size has been set yet; the view size stands in so that
    // place_logo() gets a real rectangle.
    if (size().x < 1.0f)
        if (Gui* g = gui()) set_size(g->view_size());
    place_logo();
}

void SplashScreen::_process(double dt) { step(dt); }

void SplashScreen::step(double dt) {
    if (done) return;
    elapsed += dt;
    queue_redraw();
    if (elapsed >= duration) finish();
}

void SplashScreen::finish() {
    if (done) return;
    // Set before the signal goes out, so a handler that calls finish() again returns at once.
    done = true;
    queue_redraw();
    finished.emit();
}

double SplashScreen::progress() const {
    if (progress_override >= 0.0) return progress_override;
    // A duration of 0 counts as complete, which also avoids the division.
    return duration > 0.0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
}

SplashScreen::Layout SplashScreen::layout() const {
    Layout l;
    glm::vec2 view = size();
    if (view.x < 1.0f)
        if (Gui* g = gui()) view = g->view_size();
    l.area = UIKit::safe_area(glm::dvec2(view), insets_override);
    const double aw = l.area.size.x, ah = l.area.size.y;
    // A 360 by 640 area gives 360 / 560 = 0.64; a 1920 by 1080 one would give 1.93 and is held at
    // 1.6.
    l.scale = std::clamp(std::min(aw / 560.0, ah / 560.0), 0.5, 1.6);
    const double s = l.scale;
    const double lw = 420.0 * s, lh = 300.0 * s;
    const double cx = l.area.pos.x + aw / 2.0;
    const double top = l.area.pos.y + ah / 2.0 - 0.62 * lh;
    l.logo = Rect2({float(cx - lw / 2.0), float(top)}, {float(lw), float(lh)});
    l.name_size = int(std::lround(20.0 * s));
    l.name_baseline = top + lh + 26.0 * s;
    // The scale is at least 0.5, so the upper bound is at least 260 and cannot fall below the
    // lower bound of 220, which std::clamp requires.
    const double bw = std::clamp(0.34 * aw, 220.0, 520.0 * s);
    const double bh = std::max(4.0, 5.0 * s);
    l.bar = Rect2({float(cx - bw / 2.0), float(l.name_baseline + 34.0 * s)}, {float(bw), float(bh)});
    return l;
}

void SplashScreen::place_logo() {
    Layout l = layout();
    _logo->set_custom_minimum_size({0, 0});
    _logo->set_rect(l.logo);
    queue_redraw();
}

void SplashScreen::_draw(Canvas& canvas) {
    const glm::vec2 sz = size();
    const float band = sz.y / float(BANDS);
    for (int i = 0; i < BANDS; ++i) {
        // Dividing by BANDS - 1 makes the last band exactly BAND_BOTTOM.
        const float t = float(i) / float(BANDS - 1);
        Color c(BAND_TOP.r + (BAND_BOTTOM.r - BAND_TOP.r) * t, BAND_TOP.g + (BAND_BOTTOM.g - BAND_TOP.g) * t,
                BAND_TOP.b + (BAND_BOTTOM.b - BAND_TOP.b) * t);
        // The extra pixel runs under the next band and hides seams where the band height is
        // fractional.
        canvas.draw_rect(Rect2({0.0f, band * float(i)}, {sz.x, band + 1.0f}), c);
    }
    Layout l = layout();
    const float cx = l.area.pos.x + l.area.size.x / 2.0f;
    UIKit::draw_spaced(canvas, UITheme::stack(), cx, l.name_baseline, GC::STUDIO_NAME, double(l.name_size),
                       7.0 * l.scale, Color(UITheme::with_alpha(UITheme::CREAM, 0.85)));
    canvas.draw_rect(l.bar, Color(1, 1, 1, 0.14f));
    const float fill = l.bar.size.x * float(progress());
    if (fill > 0.0f) canvas.draw_rect(Rect2(l.bar.pos, {fill, l.bar.size.y}), BAR_GOLD);
}

void SplashScreen::_gui_input(const InputEvent& ev) {
    const bool touch = std::holds_alternative<TouchEvent>(ev) && std::get<TouchEvent>(ev).pressed;
    if (is_mouse_press(ev) || touch) {
        finish();
        accept_event();
    }
}

void SplashScreen::_unhandled_input(const InputEvent& ev) {
    if (is_key_press(ev)) finish();
}

void SplashScreen::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) queue_redraw();
}

}  // namespace velk
