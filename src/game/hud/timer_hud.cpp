/*
 * Draws the turn countdown over the whole view: a small readout in the corner, a large pulsing
 * digit for the last five seconds and a notice after a forfeit on time. setup connects it to the
 * timer and the match, _process follows the view's size and asks for redraws only when the picture
 * changes, and _draw reads the timer afresh.
 */
#include "game/hud/timer_hud.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/hud/turn_timer.h"
#include "game/hud/ui_text.h"
#include "game/match/match_controller.h"
#include "game/ui/text_format.h"
#include "game/ui/ui_theme.h"

namespace velk {

TimerHUD::TimerHUD() : Control("TimerHUD") {
    mouse_filter = MouseFilter::IGNORE;
    set_process(false);
}

void TimerHUD::setup(TurnTimer* timer, MatchController* ctl) {
    _timer = timer;
    font = UITheme::stack();
    mouse_filter = MouseFilter::IGNORE;
    // Built once so that drawing creates no strings; the clamp to 0..99 in _draw matches this
    // range.
    for (int i = 0; i < 100; ++i) _digits[i] = std::to_string(i);
    _diff = {UIText::t(UIText::DIFF_EASY), UIText::t(UIText::DIFF_MEDIUM), UIText::t(UIText::DIFF_HARD)};
    _title = UIText::t(UIText::TIMER_FORFEIT_TITLE);
    set_process(timer != nullptr);
    if (ctl && ctl->enabled()) {
        ctl->result_applied.connect(this, [this](const ShotResult& r) { on_result(r); });
        ctl->new_game_started.connect(this, [this] {
            // An empty body is what hides the forfeit notice.
            _body.clear();
            queue_redraw();
        });
    }
}

void TimerHUD::on_result(const ShotResult& r) {
    if (!r.game_over || r.reason != "REASON_TIMEOUT_FORFEIT") return;
    _body = TextFormat::fill_args(UIText::t(UIText::TIMER_FORFEIT_BODY), r.shooter + 1, r.winner + 1);
    queue_redraw();
}

double TimerHUD::big_alpha(double t) {
    if (t > 5.0 || t <= 0.0) return 0.0;
    // f is the part of the current second already gone. At 3.75 s left it is 4 - 3.75 = 0.25,
    // giving about 0.71 of the peak. The pulse is 0 at whole seconds, so the digit changes while
    // it cannot be seen.
    const double f = std::clamp(std::ceil(t) - t, 0.0, 1.0);
    return PEAK_ALPHA * std::sin(std::numbers::pi * f);
}

double TimerHUD::big_alpha() const { return _timer ? big_alpha(_timer->time_left) : 0.0; }

void TimerHUD::_process(double) {
    if (!_timer || !_timer->enabled) return;
    glm::vec2 view = size();
    if (Gui* g = gui()) view = g->view_size();
    if (view != size() || view != _last_view) {
        set_position({0, 0});
        set_size(view);
        _last_view = view;
        queue_redraw();
    }
    const int sec = int(std::ceil(_timer->time_left));
    const double a = big_alpha();
    // The previous alpha is tested too, so that one more redraw wipes the large digit after it has
    // faded.
    if (sec != _last_second || a > 0.0 || _last_alpha > 0.0) queue_redraw();
    _last_second = sec;
    _last_alpha = a;
}

void TimerHUD::_draw(Canvas& cv) {
    if (!_timer || !_timer->enabled || !font) return;
    const glm::vec2 sz = size();
    const double t = _timer->time_left;
    // Rounds up, so 4.2 s left reads 5 and 0 appears only when the time is up.
    const int sec = std::clamp(int(std::ceil(t)), 0, 99);
    const bool warning = t <= 5.0;
    if (show_readout) {
        const std::string& s = _digits[sec];
        const double w = font->width(s, SMALL_FONT);
        cv.draw_text(font, {sz.x - 24.0f - float(w), 32.0f}, s, SMALL_FONT, warning ? WARNING : NORMAL);
        const std::string& d = _diff[std::clamp(_timer->difficulty, 0, 2)];
        const double dw = font->width(d, 11.0);
        cv.draw_text(font, {sz.x - 24.0f - float(dw), 48.0f}, d, 11.0f, Color(1, 1, 1, 0.5f));
    }
    const double a = big_alpha();
    // Requiring a running timer keeps a half-faded digit from standing still on the screen during
    // a pause.
    if (a > 0.003 && sec >= 1 && sec <= 5 && _timer->is_running()) {
        const std::string& s = _digits[sec];
        const TextSize m = font->measure(s, BIG_FONT);
        const glm::vec2 pen((sz.x - float(m.width)) / 2, sz.y / 2 + 0.3f * float(m.height));
        // The outline is drawn first with a transparent fill, and the coloured digit then goes
        // over it. Its green part rises from 0.45 at 5 to 0.85 at 1.
        cv.draw_text(font, pen, s, BIG_FONT, Color(0, 0, 0, 0), 12.0f, Color(0, 0, 0, float(0.8 * a)));
        cv.draw_text(font, pen, s, BIG_FONT, Color(1.0f, float(0.45 + 0.5 * (1.0 - sec / 5.0)), 0.3f, float(a)));
    }
    if (!_body.empty()) {
        // Comes last so that the shade also dims the readout and the digit.
        cv.draw_rect(Rect2(glm::vec2(0.0f), sz), Color(0, 0, 0, 0.55f));
        const double tw = font->width(_title, 54.0);
        const float ty = 0.42f * sz.y;
        cv.draw_text(font, {(sz.x - float(tw)) / 2, ty}, _title, 54.0f, WARNING);
        const double bw = font->width(_body, 28.0);
        cv.draw_text(font, {(sz.x - float(bw)) / 2, ty + 56.0f}, _body, 28.0f, Color(1, 1, 1, 0.95f));
    }
}

}  // namespace velk
