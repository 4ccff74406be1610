/*
 * Shows where the cue strikes the ball and lets a pointer move that point, or, in button mode,
 * acts as a small button that reports taps and shows the cue's elevation. The strike point is held
 * in norm as fractions of the drawn radius with y down, and is converted to physics units with y
 * up at the interface. Input changes the state, emits the signal and queues a redraw. The frame
 * step polls the shot input for power and elevation and fades the guide circles, so drawing mostly
 * reads what the other two have set.
 */
#include "game/ui/spin_selector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_constants.h"
#include "engine/text/font.h"
#include "game/ui/ball_face.h"
#include "game/ui/text_format.h"
#include "game/ui/ui_theme.h"
#include "physics/physics_constants.h"

namespace velk {

namespace GC = game_constants;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

Color rgb(double r, double g, double b, double a = 1.0) { return Color(float(r), float(g), float(b), float(a)); }

}  // namespace

SpinSelector::SpinSelector() : Control("SpinSelector") {}

void SpinSelector::set_button_mode(bool on) {
    _button_mode = on;
    queue_redraw();
}

// The sign of y flips because the screen counts down and the offset up: norm (0.5, -0.5) gives
// (0.5 R, 0.5 R).
Vec2 SpinSelector::get_spin_offset() const { return {norm.x * C::R, -norm.y * C::R}; }

// Takes the offset as given; the limit to SPIN_LIMIT is applied in set_from_position. The signal
// is emitted even when the value is unchanged.
void SpinSelector::set_spin_offset(Vec2 offset) {
    norm = {offset.x / C::R, -offset.y / C::R};
    queue_redraw();
    offset_changed.emit(get_spin_offset());
}

void SpinSelector::set_safe_ratio(double ratio) {
    // Compared with the stored ratio, so small steps add up: from 0.5, a call with 0.5004 is
    // ignored, but 0.5008 is taken.
    if (std::abs(ratio - safe_ratio) <= 0.0005) return;
    safe_ratio = ratio;
    queue_redraw();
}

void SpinSelector::set_style(int s) {
    style = s;
    queue_redraw();
}

Color SpinSelector::elevation_color(double degrees) {
    // The highest band is tested first; the 0.01 degree margin lets a value just short of the
    // maximum through rounding still count.
    if (degrees >= GC::ELEVATION_MAX_DEG - 0.01) return Color(UITheme::DANGER);
    if (degrees >= GC::CHALK_ELEV_START_DEG) return Color(UITheme::WARN);
    return rgb(0.35, 0.72, 0.98);
}

// The small margin keeps a point lying on the safe circle from warning through rounding alone.
bool SpinSelector::is_in_warning() const { return std::hypot(norm.x, norm.y) > safe_ratio + 0.000001; }

// A finger held in button mode also sets _touch_idx, but it is a press and not a drag, so the
// guides stay hidden.
bool SpinSelector::is_dragging() const { return !_button_mode && (_dragging || _touch_idx >= 0); }

double SpinSelector::button_elevation() const { return touch_gate ? touch_gate->cue_elevation_deg() : 0.0; }

void SpinSelector::set_pointer_ignored(bool on) {
    mouse_filter = on ? MouseFilter::IGNORE : MouseFilter::STOP;
    // Forgets the current drag or finger, because its release may no longer reach this widget and
    // is_dragging() would stay true.
    if (on) {
        _dragging = false;
        _touch_idx = -1;
    }
}

void SpinSelector::_ready() {
    mouse_filter = MouseFilter::STOP;
    _scene_source = get_node_or_null<Gate>("../../ShotInput");
    // If the node is not there yet, _process repeats the lookup each frame until it succeeds.
    _looked_up = _scene_source != nullptr;
}

// An assigned touch_gate takes precedence over the node found in the scene.
SpinSelector::Gate* SpinSelector::power_source() const { return touch_gate ? touch_gate : _scene_source; }

void SpinSelector::_process(double delta) {
    if (!_looked_up) {
        // The shot input may join the scene after the display.
        _scene_source = get_node_or_null<Gate>("../../ShotInput");
        _looked_up = _scene_source != nullptr;
    }
    Gate* src = power_source();
    // No source reads as no power. The clamp keeps the ring's sweep and colour blend within their
    // ends.
    double p = src ? std::clamp(src->gate_power(), 0.0, 1.0) : 0.0;
    if (p != displayed_power) {
        displayed_power = p;
        queue_redraw();
    }
    double target = is_dragging() ? 1.0 : 0.0;
    if (guide_alpha != target) {
        double rate = target > guide_alpha ? delta / GUIDE_FADE_IN : delta / GUIDE_FADE_OUT;
        // min and max stop the step at the target, so the fade lands on it exactly and the
        // comparison above ends the redraws.
        guide_alpha = target > guide_alpha ? std::min(target, guide_alpha + rate) : std::max(target, guide_alpha - rate);
        queue_redraw();
    }
    if (_button_mode && touch_gate) {
        double e = touch_gate->cue_elevation_deg();
        // draw_badge stores the value it drew, so redraws are queued only while the shown
        // elevation is out of date.
        if (e != _last_elev_drawn) queue_redraw();
    }
}

// Uses the same centre and radius as _draw, so the marker appears under the pointer. In a 200 x
// 200 widget, (150, 60) gives (0.5, -0.4).
void SpinSelector::set_from_position(glm::vec2 local) {
    glm::vec2 sz = size();
    float r = std::min(sz.x, sz.y) * 0.5f;
    // A widget without size would otherwise cause a division by zero.
    if (r <= 0.0f) return;
    glm::dvec2 v = glm::dvec2(local - sz * 0.5f) / double(r);
    double len = std::hypot(v.x, v.y);
    // Shortens the vector but keeps its direction, so a pointer beyond the limit slides the point
    // along the circle.
    if (len > GC::SPIN_LIMIT) v *= GC::SPIN_LIMIT / len;
    norm = v;
    queue_redraw();
    offset_changed.emit(get_spin_offset());
}

void SpinSelector::_gui_input(const InputEvent& event) {
    const bool pointer = std::holds_alternative<MouseButtonEvent>(event) ||
                         std::holds_alternative<MouseMotionEvent>(event) ||
                         std::holds_alternative<TouchEvent>(event) || std::holds_alternative<TouchDragEvent>(event);
    if (!pointer) return;
    // Every pointer event over the widget stops here, changed or not.
    accept_event();
    if (_button_mode) {
        button_input(event);
        return;
    }
    if (auto* t = std::get_if<TouchEvent>(&event)) {
        glm::vec2 p{t->position.x, t->position.y};
        if (t->pressed) {
            // The double tap centres the point without claiming the finger, so when no other
            // finger is held, small movements before the lift do not shift it again.
            if (t->double_tap && gate_open()) {
                set_spin_offset({0.0, 0.0});
            } else if (_touch_idx < 0 && gate_open()) {
                // The first finger owns the drag until it lifts; others are ignored meanwhile.
                _touch_idx = t->index;
                set_from_position(p);
            }
        } else if (t->index == _touch_idx) {
            _touch_idx = -1;
        }
    } else if (auto* d = std::get_if<TouchDragEvent>(&event)) {
        // While the gate is closed the point stays put but the finger keeps its claim, and the
        // drag resumes if the gate opens again.
        if (d->index == _touch_idx && gate_open()) set_from_position({d->position.x, d->position.y});
    } else if (auto* b = std::get_if<MouseButtonEvent>(&event)) {
        if (b->button != MouseButton::LEFT) return;
        glm::vec2 p{b->position.x, b->position.y};
        if (b->pressed && b->double_click) {
            norm = {0.0, 0.0};
            // Without this, moving the mouse before the second release would pull the point off
            // the centre.
            _dragging = false;
            queue_redraw();
            offset_changed.emit(get_spin_offset());
        } else if (b->pressed) {
            _dragging = true;
            set_from_position(p);
        } else {
            _dragging = false;
        }
    } else if (auto* m = std::get_if<MouseMotionEvent>(&event)) {
        if (_dragging) set_from_position({m->position.x, m->position.y});
    }
}

// Handles touch only; mouse events were accepted by the caller and have no effect here. A tap
// needs the same finger to lift inside without being canceled.
void SpinSelector::button_input(const InputEvent& event) {
    auto inside = [&](Vec2f p) { return Rect2({0.0f, 0.0f}, size()).has_point({p.x, p.y}); };
    if (auto* t = std::get_if<TouchEvent>(&event)) {
        if (t->pressed) {
            if (_touch_idx < 0) {
                _touch_idx = t->index;
                _touch_inside = true;
                queue_redraw();
            }
        } else if (t->index == _touch_idx) {
            bool tap = _touch_inside && !t->canceled && inside(t->position);
            // The press is cleared before the signal, so a listener finds the button already
            // released.
            _touch_idx = -1;
            queue_redraw();
            if (tap) tapped.emit();
        }
    } else if (auto* d = std::get_if<TouchDragEvent>(&event)) {
        // Only the latest position counts, so sliding out and back in still makes a tap.
        if (d->index == _touch_idx) _touch_inside = inside(d->position);
    }
}

// ---- drawing -------------------------------------------------------------------

void SpinSelector::draw_guides_ring_marker(Canvas& canvas, glm::vec2 c, float r, bool limit_circles) {
    // Reference guides
    Color guide = rgb(0.25, 0.29, 0.31, 0.22);
    canvas.draw_line(c - glm::vec2(0.82f * r, 0.0f), c + glm::vec2(0.82f * r, 0.0f), guide, 1.0f);
    canvas.draw_line(c - glm::vec2(0.0f, 0.82f * r), c + glm::vec2(0.0f, 0.82f * r), guide, 1.0f);
    canvas.draw_circle(c, 0.5f * r, 48, guide, 1.0f);

    // Power ring: a gap of 0.24 rad centred on the top, clockwise on the screen.
    float w = std::max(3.0f, 0.07f * r);
    // Places the ring just outside the ball: r = 100 gives w = 7 and a centre line at 104.55, so
    // the stroke runs from about 101 to 108.
    float rr = r + 0.65f * w;
    float start = -PI / 2.0f + 0.12f;
    float sweep = 2.0f * PI - 0.24f;
    canvas.draw_arc(c, rr, start, start + sweep, 96, rgb(0.82, 0.85, 0.86, 0.9), w);
    if (displayed_power > 0.001) {
        double p = displayed_power;
        // Blends each channel from green at no power to amber at full; p = 0.5 gives about (0.56,
        // 0.83, 0.22).
        Color fill = rgb(0.12 + (1.0 - 0.12) * p, 0.9 + (0.75 - 0.9) * p, 0.32 + (0.12 - 0.32) * p);
        // Keeps the segment length close to that of the full ring: 48 segments at half power, and
        // at least two for a tiny arc.
        int segs = std::max(2, int(std::ceil(96.0 * p)));
        canvas.draw_arc(c, rr, start, start + sweep * float(p), segs, fill, w);
    }

    // Limit and miscue-safe circles while dragging
    if (limit_circles && guide_alpha > 0.002) {
        float a = float(guide_alpha);
        canvas.draw_circle(c, r * float(GC::SPIN_LIMIT), 64, GUIDE_COL.with_alpha(0.26f * a), 1.0f);
        // Skipped when the safe circle would nearly coincide with the limit circle.
        if (safe_ratio < GC::SPIN_LIMIT - 0.01)
            canvas.draw_circle(c, r * float(safe_ratio), 64, GUIDE_COL.with_alpha(0.2f * a), 1.0f);
    }

    // Marker: four diagonal strokes round the strike point, outlined.
    glm::vec2 m = c + glm::vec2(norm) * r;
    float gap = std::max(2.0f, 0.035f * r);
    float len = std::max(4.0f, 0.115f * r);
    float mw = std::max(2.0f, 0.045f * r);
    // Makes the diagonals unit length, so gap and len are true pixel distances.
    const float k = std::sqrt(0.5f);
    const glm::vec2 diag[4] = {{k, k}, {-k, k}, {k, -k}, {-k, -k}};
    Color outline = rgb(0.25, 0.025, 0.025, 0.85);
    Color ink = is_in_warning() ? rgb(1.0, 0.6, 0.05) : rgb(0.9, 0.055, 0.055);
    // All outlines go first, so none can cover the coloured stroke of a neighbour when the marker
    // is small. The extra 1.5 px leaves 0.75 px showing on each side.
    for (const glm::vec2& d : diag) canvas.draw_line(m + d * gap, m + d * (gap + len), outline, mw + 1.5f);
    for (const glm::vec2& d : diag) canvas.draw_line(m + d * gap, m + d * (gap + len), ink, mw);
}

void SpinSelector::draw_badge(Canvas& canvas, float r) {
    double e = button_elevation();
    _last_elev_drawn = e;
    Color k = elevation_color(e);
    float bw = 1.18f * r, bh = 0.56f * r;
    // Sits in the widget's bottom right corner; r = 50 gives a pill of 59 x 28 px.
    glm::vec2 corner = size() - glm::vec2(bw, bh);
    UITheme::BoxStyle pill = UITheme::rounded_box(UITheme::with_alpha(UITheme::PANEL_BG, 0.95), bh / 2.0,
                                                  GC::Rgba{k.r, k.g, k.b, 0.95}, std::max(1.5, 0.07 * bh));
    BoxStyle box;
    box.fill = Color(pill.fill);
    box.corner_radius = pill.corner_radius;
    box.border = Color(pill.border);
    box.border_width = pill.border_width;
    box.anti_aliased = pill.anti_aliased;
    canvas.draw_box(Rect2(corner, {bw, bh}), box);
    // The cue glyph, rising to the right by the elevation.
    glm::vec2 p0 = corner + glm::vec2(0.12f * bw, 0.72f * bh);
    float er = float(e * std::numbers::pi / 180.0);
    // The sine is negated because y grows downward: 30 degrees gives about (0.87, -0.5), up and to
    // the right.
    glm::vec2 u{std::cos(er), -std::sin(er)};
    canvas.draw_line(p0 + u * (0.1f * bw), p0 + u * (0.36f * bw), k, std::max(2.0f, 0.1f * bh));
    canvas.draw_disc(p0, 0.08f * bh, Color(1.0f, 1.0f, 1.0f, 0.9f));
    // The elevation in whole degrees.
    std::string text = TextFormat::fill_args(GC::SPIN_BUTTON_ELEV_FMT, int(std::lround(e)));
    std::shared_ptr<Font> font = UITheme::pick(text);
    // Without a font the pill and the cue glyph still stand, only the number is missing.
    if (!font) return;
    float fs = std::max(10.0f, std::floor(0.5f * bh));
    float th = float(font->measure(text, fs).height);
    canvas.draw_text(font, {corner.x + 0.45f * bw, corner.y + (bh + 0.62f * th) / 2.0f}, text, fs,
                     Color(UITheme::CREAM));
}

void SpinSelector::_draw(Canvas& canvas) {
    glm::vec2 sz = size();
    float r = std::min(sz.x, sz.y) * 0.5f;
    glm::vec2 c = sz * 0.5f;
    if (!_button_mode) {
        BallFace::draw(canvas, c, r, true, 1.0f);
        draw_guides_ring_marker(canvas, c, r, true);
        return;
    }
    // The ball is slightly see-through at rest and turns opaque under a finger, which is the
    // button's pressed look.
    BallFace::draw(canvas, c, r, true, _touch_idx >= 0 ? 1.0f : 0.94f);
    draw_guides_ring_marker(canvas, c, r, false);
    draw_badge(canvas, r);
}

}  // namespace velk
