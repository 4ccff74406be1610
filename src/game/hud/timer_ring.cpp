/*
 * Draws a turn clock from a time left, a limit and a running flag that the owner hands over
 * through set_time_left. That method decides whether a redraw is due, and _draw derives the arc,
 * colour, pulse and number from the stored values alone. There is no timekeeping here.
 */
#include "game/hud/timer_ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/text/font.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

Color lerp(Color a, Color b, float f) {
    return Color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f);
}
Color with_a(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

TimerRing::TimerRing() : Control("TimerRing") {
    mouse_filter = MouseFilter::IGNORE;
    font = UITheme::stack();
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid; n is clamped to 0..99.
const std::string& TimerRing::digits(int n) {
    static const std::array<std::string, 100> strings = [] {
        std::array<std::string, 100> s;
        for (int i = 0; i < 100; ++i) s[i] = std::to_string(i);
        return s;
    }();
    return strings[std::clamp(n, 0, 99)];
}

int TimerRing::shown_second(double t) { return std::clamp(int(std::ceil(t)), 0, 99); }

// Above the warning time only a new whole second asks for a redraw: 12.4 to 12.1 both show 13.
// From five seconds down each call does, because colour and pulse change continuously.
void TimerRing::set_time_left(double t, double lim, bool run) {
    const bool changed = shown_second(t) != shown_second(time_left) || run != running || lim != limit ||
                         t <= WARNING_SECONDS;
    time_left = t;
    limit = lim;
    running = run;
    if (changed) queue_redraw();
}

Color TimerRing::ring_color(double t) {
    if (t > WARNING_SECONDS) return UITheme::GOLD;
    // At 2.5 seconds f is 0.5, halfway from WARN to DANGER.
    const float f = float(1.0 - std::clamp(t / WARNING_SECONDS, 0.0, 1.0));
    return lerp(UITheme::WARN, UITheme::DANGER, f);
}

Color TimerRing::ring_color() const { return ring_color(time_left); }

void TimerRing::_draw(Canvas& canvas) {
    const float d = std::min(size().x, size().y);
    if (d < 4.0f) return;
    const glm::vec2 c = size() * 0.5f;
    const float s = std::max(3.0f, 0.11f * d);
    // Half the stroke is taken off so the unpulsed band ends at d / 2.
    const float r = d / 2 - s / 2;
    const bool warning = time_left <= WARNING_SECONDS;
    const float pulse =
        warning && running ? float(1.0 + 0.05 * std::sin(2.0 * std::numbers::pi * time_left)) : 1.0f;
    const float a = running ? 1.0f : 0.45f;
    canvas.draw_disc(c, d / 2, with_a(UITheme::NAVY_DARK, 0.9f));
    canvas.draw_circle(c, r * pulse, 48, with_a(UITheme::NAVY_LIGHT, 0.7f * a), 0.8f * s);
    const double frac = std::clamp(time_left / std::max(limit, 0.001), 0.0, 1.0);
    const Color rc = ring_color();
    if (frac > 0.002) {
        const float start = -float(std::numbers::pi) / 2;
        canvas.draw_arc(c, r * pulse, start, start + float(frac * 2 * std::numbers::pi), 48, with_a(rc, a), s);
    }
    if (!font) return;
    const std::string& num = digits(shown_second(time_left));
    const float fs = float(int(0.42f * d));
    const TextSize m = font->measure(num, fs);
    const Color nc = warning ? rc : Color(UITheme::CREAM);
    canvas.draw_text(font, {c.x - float(m.width) / 2, c.y + 0.3f * float(m.height)}, num, fs, with_a(nc, a));
}

}  // namespace velk
