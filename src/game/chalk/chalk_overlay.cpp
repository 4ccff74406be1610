/*
 * Plays a sprite-sheet animation on a square card in the middle of a dimmed view. begin opens it,
 * set_time picks the sheet cell and switches the dust, and end starts the fade-out; set_time does
 * nothing unless the card is active. Each frame advance moves the clock on, and appearance turns
 * the age or the remaining fade into one opacity, used by both _draw methods, and a scale for the
 * card. Timing, cell layout and dust size rest on one shared description, loaded on first use.
 */
#include "game/chalk/chalk_overlay.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/texture.h"
#include "engine/ui/gui.h"
#include "engine/ui/particles_2d.h"
#include "game/game_constants.h"
#include "game/text_file.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {

constexpr size_t MAX_META_BYTES = 64 * 1024;  // the description is a few hundred bytes

// Smoothstep: flat at both ends, so the fade-in starts and stops gently. k = 0.25 gives 0.0625 *
// 2.5 = 0.156.
double smooth01(double k) {
    k = std::clamp(k, 0.0, 1.0);
    return k * k * (3 - 2 * k);
}

std::optional<ChalkAnimMeta>& meta_slot() {
    static std::optional<ChalkAnimMeta> m;
    return m;
}

void bad(std::string_view key, std::string_view why) {
    ErrorLog::warning(fmt::format("chalk_anim.json: \"{}\" {}; the default is used", key, why));
}

// An integer key within [lo, hi]; absent: the default, silently.
int read_int(const nlohmann::json& j, const char* key, int def, int lo, int hi) {
    if (!j.contains(key)) return def;
    const auto& v = j[key];
    // The type test comes first because get<int64_t> throws on a string and would cut 2.5 down to
    // 2.
    if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi) {
        bad(key, fmt::format("is not a whole number in {}..{}", lo, hi));
        return def;
    }
    return static_cast<int>(v.get<int64_t>());
}

}  // namespace

ChalkAnimMeta ChalkOverlay::parse_meta(std::string_view text) {
    ChalkAnimMeta m;
    const ChalkAnimMeta def;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        // meta passes empty text when the file could not be read, so that case takes the defaults
        // without a log line.
        if (!text.empty()) ErrorLog::warning("chalk_anim.json: not a JSON object; the defaults are used");
        return m;
    }
    if (j.contains("fps")) {
        const auto& v = j["fps"];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() <= 0.0 || v.get<double>() > 240.0)
            bad("fps", "is not a number in (0, 240]");
        else
            m.fps = v.get<double>();
    }
    // Read before phases.rub, whose range check needs frame_count. The lower bound of 1 on columns
    // keeps Card::_draw from dividing by zero.
    m.frame_count = read_int(j, "frame_count", def.frame_count, 1, 4096);
    m.columns = read_int(j, "columns", def.columns, 1, 4096);
    m.rows = read_int(j, "rows", def.rows, 1, 4096);
    if (j.contains("frame_size")) {
        const auto& v = j["frame_size"];
        const bool ok = v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer() &&
                        v[0].get<int64_t>() >= 1 && v[1].get<int64_t>() >= 1 && v[0].get<int64_t>() <= 16384 &&
                        v[1].get<int64_t>() <= 16384;
        if (!ok)
            bad("frame_size", "is not two whole numbers in 1..16384");
        else {
            m.frame_w = static_cast<int>(v[0].get<int64_t>());
            m.frame_h = static_cast<int>(v[1].get<int64_t>());
        }
    }
    if (j.contains("phases") && j["phases"].is_object() && j["phases"].contains("rub")) {
        const auto& rub = j["phases"]["rub"];
        // The order of the tests matters: each key is found and proved an integer before it is
        // read. One bad end rejects the pair.
        const bool ok = rub.is_object() && rub.contains("first_frame") && rub.contains("last_frame") &&
                        rub["first_frame"].is_number_integer() && rub["last_frame"].is_number_integer() &&
                        rub["first_frame"].get<int64_t>() >= 0 &&
                        rub["first_frame"].get<int64_t>() <= rub["last_frame"].get<int64_t>() &&
                        rub["last_frame"].get<int64_t>() < m.frame_count;
        if (!ok)
            bad("phases.rub", "is not a frame range inside the animation");
        else {
            m.rub_first = static_cast<int>(rub["first_frame"].get<int64_t>());
            m.rub_last = static_cast<int>(rub["last_frame"].get<int64_t>());
        }
    }
    // The default rub frames of a shorter animation end with it.
    m.rub_last = std::min(m.rub_last, m.frame_count - 1);
    // With 10 frames the default 5..17 becomes 5..9; with 3 frames it becomes 2..2, so the first
    // never passes the last.
    m.rub_first = std::min(m.rub_first, m.rub_last);
    return m;
}

// Reads the file on the first call only, and not at all if use_meta came first. The reference
// points into the shared slot, which use_meta overwrites.
const ChalkAnimMeta& ChalkOverlay::meta() {
    auto& slot = meta_slot();
    if (!slot) {
        const auto path = Paths::res(std::string(GC::HAND_DIR) + META_FILE);
        slot = parse_meta(read_text_file(path.string(), MAX_META_BYTES).value_or(std::string()));
    }
    return *slot;
}

void ChalkOverlay::use_meta(const ChalkAnimMeta& m) { meta_slot() = m; }

// Seconds from the start of the animation. At the default 16 fps, 24 frames last 1.5 s and the rub
// runs from 0.3125 s to 18 / 16 = 1.125 s; the + 1 includes the last rub frame's own display time.
double ChalkOverlay::total_duration() { return meta().frame_count / meta().fps; }
double ChalkOverlay::rub_start_time() { return meta().rub_first / meta().fps; }
double ChalkOverlay::rub_end_time() { return (meta().rub_last + 1) / meta().fps; }

// At 16 fps, t = 0.5 gives frame 8. Negative times give frame 0, and times past the end hold the
// last frame.
int ChalkOverlay::frame_at(double t) {
    const double f = std::floor(t * meta().fps);
    return static_cast<int>(std::clamp(f, 0.0, double(meta().frame_count - 1)));
}

bool ChalkOverlay::is_rub_frame(int f) { return meta().rub_first <= f && f <= meta().rub_last; }

// --- the card ----------------------------------------------------------------

ChalkOverlay::Card::Card(ChalkOverlay& owner) : Control("ChalkCard"), _owner(owner) {
    clip_contents = true;
    mouse_filter = MouseFilter::IGNORE;
}

// Paints back to front: gradient, sprite cell, outline. The mask rounds the corners of the first
// two and is popped before the outline, so it does not clip the stroke.
void ChalkOverlay::Card::_draw(Canvas& canvas) {
    const float a = float(_owner.card_alpha);
    const glm::vec2 sz = size();
    if (sz.x <= 0 || sz.y <= 0) return;
    const float r = radius();
    canvas.push_rounded_mask({{0, 0}, sz}, r);
    const Color top{UITheme::NAVY_LIGHT.r * 0.85f, UITheme::NAVY_LIGHT.g * 0.85f, UITheme::NAVY_LIGHT.b * 0.85f, a};
    const Color bottom{UITheme::NAVY_DARK.r, UITheme::NAVY_DARK.g, UITheme::NAVY_DARK.b, a};
    // A vertical gradient in bands of two pixels.
    const int bands = std::max(1, int(sz.y / 2));
    for (int i = 0; i < bands; ++i) {
        const float t = (i + 0.5f) / bands;
        const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t, a};
        canvas.draw_rect({{0, sz.y * i / bands}, {sz.x, sz.y / bands + 0.5f}}, c, true);
    }
    const auto& sheet = _owner.sheet();
    if (sheet && _owner.frame >= 0) {
        const ChalkAnimMeta& m = meta();
        // The sheet size comes from the description. If rows is too small for frame_count, the
        // rounded-up division wins: 24 frames in 5 columns need 5 rows.
        const glm::vec2 tex{float(m.columns * m.frame_w), float(std::max(m.rows, (m.frame_count + m.columns - 1) / m.columns) * m.frame_h)};
        const int f = _owner.frame;
        // Cells run left to right, then down: frame 7 in 5 columns is column 2, row 1, at pixel
        // (800, 400) with 400-pixel cells.
        const glm::vec2 p{float((f % m.columns) * m.frame_w), float((f / m.columns) * m.frame_h)};
        canvas.draw_texture({{0, 0}, sz}, sheet, Color{1, 1, 1, a},
                            {p / tex, glm::vec2(float(m.frame_w), float(m.frame_h)) / tex});
    }
    canvas.pop_rounded_mask();
    const double bw = std::max(2.0, 0.008 * sz.x);
    canvas.draw_box({{0, 0}, sz}, UITheme::rounded_box(UITheme::TRANSPARENT, r, UITheme::with_alpha(UITheme::CREAM, 0.3 * a), bw));
}

// --- the overlay -------------------------------------------------------------

ChalkOverlay::ChalkOverlay() : Control("ChalkOverlay") { mouse_filter = MouseFilter::IGNORE; }

void ChalkOverlay::_enter_tree() {
    Control::_enter_tree();
    // Entering the tree again must not add a second card and dust emitter.
    if (_built) return;
    _built = true;
    set_name("ChalkOverlay");
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    apply_anchors();
    mouse_filter = MouseFilter::IGNORE;
    std::string err;
    const auto path = Paths::res(std::string(GC::HAND_DIR) + ATLAS_FILE);
    _sheet = Texture::load(path.string(), &err);  // none: the card keeps its gradient and outline
    auto card = std::make_unique<Card>(*this);
    _card = card.get();
    auto dust = std::make_unique<Particles2D>("ChalkDust2D", 14);
    dust->lifetime = 0.65;
    dust->direction = {-0.4f, -1.0f};
    dust->spread_deg = 75.0;
    dust->color_start = {0.7f, 0.86f, 1.0f, 0.85f};
    dust->color_end = {0.6f, 0.8f, 1.0f, 0.0f};
    _card->dust = dust.get();
    _card->add_child(std::move(dust));
    add_child(std::move(card));
    hide();
    set_process(false);
}

glm::vec2 ChalkOverlay::view_size() const {
    if (Gui* g = gui()) return g->view_size();
    return size();
}

float ChalkOverlay::frame_side() const { return float(GC::CHALK_OVERLAY_H) * view_size().y; }

Rect2 ChalkOverlay::frame_rect() const {
    const float s = frame_side();
    const glm::vec2 v = view_size();
    return {{(v.x - s) / 2, (v.y - s) / 2}, {s, s}};
}

bool ChalkOverlay::is_open() const { return is_visible() && (active || _fade_left > 0.0); }

// Also works on a card that is still fading out, since the old fade is cleared before appearance
// runs. With _age at 0 the card starts at opacity 0 and scale 0.92.
void ChalkOverlay::begin() {
    active = true;
    _age = 0.0;
    _fade_left = 0.0;
    fade = 1.0;
    frame = 0;
    dust_on = false;
    if (_card && _card->dust) _card->dust->set_emitting(false);
    show();
    mouse_filter = MouseFilter::STOP;
    layout();
    appearance();
    set_process(true);
    queue_redraw();
    if (_card) _card->queue_redraw();
}

void ChalkOverlay::set_time(double t) {
    if (!active) return;
    const int f = frame_at(t);
    // frame_at holds the last frame past the end, so the time test is what stops the dust when the
    // rub range includes that frame.
    const bool rubbing = is_rub_frame(f) && t < total_duration();
    if (f != frame) {
        frame = f;
        if (_card) _card->queue_redraw();
    }
    if (rubbing != dust_on) {
        dust_on = rubbing;
        if (_card && _card->dust) _card->dust->set_emitting(rubbing);
    }
}

void ChalkOverlay::end(double fade_time) {
    if (fade_time < 0) fade_time = GC::CHALK_OVERLAY_FADE;
    // Nothing to do on a closed card. A call during a fade goes on and restarts the countdown with
    // the new time.
    if (!active && _fade_left <= 0.0) return;
    active = false;
    dust_on = false;
    if (_card && _card->dust) _card->dust->set_emitting(false);
    mouse_filter = MouseFilter::IGNORE;
    if (fade_time <= 0) {
        hide_now();
        return;
    }
    _fade_left = fade_time;
}

void ChalkOverlay::hide_now() {
    _fade_left = 0.0;
    fade = 0.0;
    card_alpha = 0.0;
    hide();
    set_process(false);
}

// Puts the card at full size and in its unscaled place, so appearance must run afterwards to
// restore the scale and its centring shift.
void ChalkOverlay::layout() {
    if (!_card) return;
    const Rect2 r = frame_rect();
    _laid_side = r.size.x;
    _card->set_size(r.size);
    _card->set_position(r.pos);
    if (Particles2D* d = _card->dust) {
        const float side = r.size.x;
        // Scales the dust from sprite-cell pixels to the card: a 600-pixel side over 400-pixel
        // cells gives k = 1.5 and speeds of 27 to 82.5.
        const double k = side / double(meta().frame_w);
        d->set_position(glm::vec2(float(GC::CHALK_DUST_POS.x), float(GC::CHALK_DUST_POS.y)) * side);
        d->scale_min = 0.35 * k;
        d->scale_max = 0.9 * k;
        d->speed_min = 18 * k;
        d->speed_max = 55 * k;
        d->gravity = {0.0f, float(-12 * k)};
    }
    _card->queue_redraw();
}

void ChalkOverlay::appearance() {
    double opacity, scale;
    if (active) {
        const double k = smooth01(_age / GC::CHALK_OVERLAY_FADE);
        opacity = k;
        scale = 0.92 + 0.08 * k;
    } else {
        opacity = fade;
        scale = 0.96 + 0.04 * fade;
    }
    card_alpha = opacity;
    card_scale = scale;
    if (_card) {
        // Scaled about its centre.
        const Rect2 r = frame_rect();
        _card->set_scale(glm::vec2(float(scale)));
        // Adds half of the size lost by scaling: a 600-pixel card at 0.92 moves by 24 pixels each
        // way. Starting from frame_rect every time keeps the shift from adding up over the frames.
        _card->set_position(r.pos + r.size * (1.0f - float(scale)) * 0.5f);
        _card->queue_redraw();
    }
}

void ChalkOverlay::advance(double delta) {
    if (!is_visible()) return;
    _age += delta;
    if (!active && _fade_left > 0.0) {
        _fade_left -= delta;
        fade = std::clamp(_fade_left / GC::CHALK_OVERLAY_FADE, 0.0, 1.0);
        if (_fade_left <= 0.0) {
            hide_now();
            return;
        }
    }
    // The side follows the view's height alone, so only that needs a new layout. A change of width
    // is picked up by appearance, which recentres the card each frame.
    if (view_size().y > 0 && std::abs(_laid_side - frame_side()) > 0.5f) layout();
    appearance();
    queue_redraw();
}

void ChalkOverlay::_draw(Canvas& canvas) {
    if (!is_visible()) return;
    const glm::vec2 v = view_size();
    const float a = float(card_alpha);
    canvas.draw_rect({{0, 0}, v}, Color{0.02f, 0.04f, 0.09f, float(GC::CHALK_OVERLAY_DIM) * a}, true);
    const Rect2 r = frame_rect();
    const float side = r.size.x;
    // Four stacked boxes make a soft shadow, darkest next to the card. At side 600 they reach out
    // 10.8, 21.6, 32.4 and 43.2 pixels, all moved down by 18; adding o to the radius keeps their
    // corners parallel.
    for (int k = 0; k < 4; ++k) {
        const float o = 0.018f * side * (k + 1);
        const Rect2 s{r.pos - glm::vec2(o) + glm::vec2(0, 0.03f * side), r.size + glm::vec2(2 * o)};
        canvas.draw_box(s, UITheme::rounded_box(UITheme::Color{0, 0, 0, 0.12 * a}, 0.09 * side + o));
    }
}

void ChalkOverlay::_gui_input(const InputEvent& event) {
    if (!active) return;
    const bool press = is_mouse_press(event) ||
                       (std::holds_alternative<TouchEvent>(event) && std::get<TouchEvent>(event).pressed);
    if (!press) return;
    accept_event();  // swallowed either way while the card is shown
    // A press within the grace time is swallowed without skipping. The signal only asks: the card
    // stays active until end is called.
    if (_age >= GC::CHALK_OVERLAY_SKIP_GRACE) skipped.emit();
}

}  // namespace velk
