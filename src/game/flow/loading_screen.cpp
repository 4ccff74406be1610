/*
 * Builds a centred column of logo, caption, animated dots and progress bar on a dimmed backdrop.
 * The dots run on their own clock, advanced every processed frame, while the bar moves only when
 * set_progress is called. Progress is kept in the screen as well as in the bar, so it can be set
 * before the content exists.
 */
#include "game/flow/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/containers.h"
#include "game/flow/logo_mark.h"
#include "game/flow/ui_kit.h"

namespace velk {

namespace {
const Color GOLD_DOT(1.0f, 0.79f, 0.24f);
}

LoadingDots::LoadingDots() {
    set_custom_minimum_size({160, 26});
    mouse_filter = MouseFilter::IGNORE;
    size_flags_horizontal = SIZE_SHRINK_CENTER;
}

double LoadingDots::dot_alpha(int i, double t) {
    // The highlight position runs from 0 to 5 and restarts every 2 seconds. At t = 0.4 it is 1:
    // dot 1 has opacity 1, dots 0 and 2 have 0.625, dots 3 and 4 have 0.25. The distance does not
    // wrap, so the highlight fades out past dot 4 and jumps back to dot 0.
    const double on = std::fmod(2.5 * t, 5.0);
    const double a = 1.0 - std::clamp(std::abs(double(i) - on) / 2.0, 0.0, 1.0);
    return 0.25 + 0.75 * a;
}

void LoadingDots::_process(double dt) {
    time += dt;
    queue_redraw();
}

void LoadingDots::_draw(Canvas& canvas) {
    const glm::vec2 s = size();
    for (int i = 0; i < COUNT; ++i) {
        Color c = GOLD_DOT;
        c.a = float(dot_alpha(i, time));
        // Centres lie at 0.1, 0.3, 0.5, 0.7 and 0.9 of the width: 16 to 144 when it is 160.
        canvas.draw_disc({s.x * (0.1f + 0.2f * float(i)), s.y / 2.0f}, 6.0f, c);
    }
}

LoadingBar::LoadingBar() {
    set_custom_minimum_size({320, 8});
    mouse_filter = MouseFilter::IGNORE;
    size_flags_horizontal = SIZE_SHRINK_CENTER;
}

void LoadingBar::_draw(Canvas& canvas) {
    const glm::vec2 s = size();
    canvas.draw_rect(Rect2({0, 0}, s), Color(0.01f, 0.05f, 0.12f, 0.8f));
    const float w = s.x * float(progress);
    if (w > 0.0f) canvas.draw_rect(Rect2({0, 0}, {w, s.y}), GOLD_DOT);
}

LoadingScreen::LoadingScreen() { set_bg_alpha(0.35); }

void LoadingScreen::set_progress(double p) {
    // NaN would pass through the clamp, so any non-finite value becomes 0 first.
    _progress = std::clamp(std::isfinite(p) ? p : 0.0, 0.0, 1.0);
    if (bar) {
        bar->progress = _progress;
        bar->queue_redraw();
    }
}

void LoadingScreen::_build() {
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_separation(14);
    auto* logo = col->make_child<LogoMark>("Logo");
    logo->set_custom_minimum_size({300, 214});
    logo->size_flags_horizontal = SIZE_SHRINK_CENTER;
    col->add_child(UIKit::label("LOAD_PREPARING", 34, UITheme::CREAM));
    dots = col->make_child<LoadingDots>("Dots");
    bar = col->make_child<LoadingBar>("Bar");
    // Picks up progress reported before the build, when bar was still null.
    bar->progress = _progress;
    set_content(std::move(col));
}

}  // namespace velk
