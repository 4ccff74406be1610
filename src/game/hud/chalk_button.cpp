/*
 * Shows the chalk level as two crossfaded pictures over an additive glow, and turns left clicks
 * and touches into `pressed`. State comes in through set_state, which stores it and keeps
 * per-frame processing on only while the chalk is low. Processing advances _phase, and
 * blink_amount turns that into a 0 to 1 wave which drives the halo, the icon's brightness and
 * size, and the hint's opacity. Writing the public fields directly changes what the next draw
 * shows, but neither starts nor stops the blink clock.
 */
#include "game/hud/chalk_button.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gradient.h"
#include "engine/text/font.h"
#include "game/game_constants.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"

namespace velk {

ChalkButton::ChalkButton() : Control("ChalkButton") {
    mouse_filter = MouseFilter::STOP;
    set_process(false);
}

void ChalkButton::_ready() {
    _fresh = Texture::load(Paths::res(FRESH_PATH).string());
    _worn = Texture::load(Paths::res(WORN_PATH).string());
    // Either reference may be null after loading, so it is tested here and again in _draw, which
    // then leaves that picture out.
    for (auto* t : {&_fresh, &_worn})
        if (*t) (*t)->set_filter(TextureFilter::LINEAR_MIPMAP);  // drawn square on: no use for anisotropy
    _hint = TranslationService::tr("UI_CHALK_LOW");
}

void ChalkButton::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) {
        _hint = TranslationService::tr("UI_CHALK_LOW");
        queue_redraw();
    }
}

// The worn picture fades with the square of the level, so it stays strong while the fresh one
// comes in: level 0.5 gives worn 0.75 and fresh 0.5. With the fresh one drawn on top, the pair
// together never falls below about 85 % cover, so the icon does not turn see-through midway.
std::pair<double, double> ChalkButton::icon_alphas(double lv) {
    const double m = std::clamp(lv, 0.0, 1.0);
    return {1.0 - m * m, m};
}

bool ChalkButton::is_low() const { return level < GC::CHALK_LOW_THRESHOLD; }

// A raised cosine: 0 at phase 0, 1 after half a period, 0 again after a full one. It is 0 whenever
// the button is not blinking, so callers can use it without checking.
double ChalkButton::blink_amount() const {
    if (!blinking()) return 0.0;
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * _phase / GC::CHALK_BLINK_PERIOD);
}

double ChalkButton::icon_brightness() const { return GC::CHALK_ICON_BRIGHT * (1.0 + GC::CHALK_BLINK_PULSE * blink_amount()); }

double ChalkButton::base_alpha() const { return (allowed ? 1.0 : 0.5) * (busy ? 0.7 : 1.0); }

double ChalkButton::glow_alpha() const {
    // The square root keeps the glow noticeable at low levels: a quarter of the chalk still gives
    // half the glow.
    double a = GC::CHALK_GLOW_ALPHA * std::sqrt(std::clamp(level, 0.0, 1.0));
    if (blinking()) a *= GC::CHALK_BLINK_HALO_MIN + (GC::CHALK_BLINK_HALO_MAX - GC::CHALK_BLINK_HALO_MIN) * blink_amount();
    if (!allowed) a *= 0.5;
    if (busy) a *= 0.7;
    return a;
}

Color ChalkButton::glow_color() const { return blinking() ? GC::CHALK_BLINK_HALO_COLOR : GC::CHALK_GLOW_COLOR; }

void ChalkButton::set_state(double lv, bool al, bool bz) {
    // Compared before the fields are overwritten. Level steps of 0.002 or less do not ask for a
    // redraw by themselves.
    const bool counted = std::fabs(lv - level) > 0.002 || al != allowed || bz != busy;
    level = lv;
    allowed = al;
    busy = bz;
    set_process(is_low());
    // Puts the wave back at its zero point, so the next low spell starts from the resting look
    // instead of mid-blink.
    if (!is_low()) _phase = 0.0;
    if (counted) queue_redraw();
}

void ChalkButton::_process(double delta) {
    _phase += delta;
    queue_redraw();
}

// Both input paths end here. The event has already been accepted by then, so a press on a
// disallowed button is consumed but emits nothing.
void ChalkButton::press() {
    if (allowed) pressed.emit();
}

void ChalkButton::_gui_input(const InputEvent& ev) {
    if (const auto* mb = std::get_if<MouseButtonEvent>(&ev)) {
        if (!mb->pressed || mb->button != MouseButton::LEFT) return;
        accept_event();
        // Frame and position are remembered so that the touch branch can recognise the echo of
        // this click.
        _mouse_frame = tree() ? tree()->frame_count() : 0;
        _mouse_pos = mb->position;
        press();
    } else if (const auto* te = std::get_if<TouchEvent>(&ev)) {
        if (!te->pressed) return;
        accept_event();
        // The mouse-to-touch emulation follows a mouse press with a touch of
        // its own in the same frame: one press, one action.
        const std::uint64_t frame = tree() ? tree()->frame_count() : 0;
        if (te->index == 0 && frame == _mouse_frame && te->position == _mouse_pos) {
            // The largest 64-bit value stands for "no click pending". Clearing the record after
            // one match means a second touch in the same frame counts as a press of its own.
            _mouse_frame = ~std::uint64_t(0);
            return;
        }
        press();
    }
}

const TextureRef& ChalkButton::glow_texture() {
    static const TextureRef tex = [] {
        Gradient g;
        g.stops = {{0.0f, {1, 1, 1, 0.95f}}, {0.3f, {1, 1, 1, 0.45f}}, {0.65f, {1, 1, 1, 0.12f}}, {1.0f, {1, 1, 1, 0.0f}}};
        auto t = Texture::from_image(radial_gradient_image(g, 128, 128));
        t->set_repeat(false);
        return t;
    }();
    return tex;
}

void ChalkButton::draw_glow(Canvas& cv, glm::vec2 c, float min_side, Color color, float alpha) {
    // Returning before the blend mode is changed matters: past this point the mode must be put
    // back to ALPHA, or whatever is drawn next would be added too.
    if (alpha <= 0.004f) return;
    const float side = min_side * float(GC::CHALK_GLOW_SIZE);
    cv.set_blend(CanvasBlend::ADDITIVE);
    cv.draw_texture(Rect2(c - glm::vec2(side / 2), glm::vec2(side)), glow_texture(), Color(color.r, color.g, color.b, alpha));
    cv.set_blend(CanvasBlend::ALPHA);
}

void ChalkButton::_draw(Canvas& cv) {
    const glm::vec2 sz = size();
    if (sz.x < 8.0f) return;
    const glm::vec2 c = sz * 0.5f;
    const float blink = float(blink_amount());
    draw_glow(cv, c, std::min(sz.x, sz.y), glow_color(), float(glow_alpha()));

    const float a = float(base_alpha());
    const auto [worn_a, fresh_a] = icon_alphas(level);
    const float ic = std::min(sz.x, sz.y) * float(ICON_FILL) * (1.0f + 0.08f * blink);
    const glm::vec2 off(0.035f * ic, 0.055f * ic);
    // Worn first, fresh over it; the order carries the crossfade. The tint's alpha multiplies each
    // picture's own, so the same lambda serves the shadows and the icon.
    auto pictures = [&](Rect2 r, Color tint) {
        if (_worn && worn_a > 0.0) cv.draw_texture(r, _worn, Color(tint.r, tint.g, tint.b, tint.a * float(worn_a)));
        if (_fresh && fresh_a > 0.0) cv.draw_texture(r, _fresh, Color(tint.r, tint.g, tint.b, tint.a * float(fresh_a)));
    };
    const Rect2 box(c - glm::vec2(ic / 2), glm::vec2(ic));
    // Two black copies make a soft shadow: a faint one grown by 4 % of the icon on each side, then
    // a denser one at icon size, both shifted right and down.
    pictures(Rect2(box.pos + off - glm::vec2(0.04f * ic), box.size + glm::vec2(0.08f * ic)), Color(0, 0, 0, 0.2f * a));
    pictures(Rect2(box.pos + off, box.size), Color(0, 0, 0, 0.45f * a));
    const float br = float(icon_brightness());
    pictures(box, Color(br, br, br, a));

    if (is_low() && !_hint.empty()) {
        auto font = UITheme::pick(_hint);
        const float fs = float(std::max(10, int(0.2f * sz.y)));
        const float ol = float(std::max(3, int(0.22f * fs)));
        const float ha = 0.45f + 0.5f * blink;
        const double w = font->width(_hint, fs);
        // Right-aligned to the button, with a negative y that puts the hint's position above the
        // control's own top edge.
        cv.draw_text(font, {sz.x - float(w), -0.08f * sz.y}, _hint, fs, UITheme::with_alpha(UITheme::GOLD, ha), ol,
                     Color(0.02f, 0.05f, 0.1f, ha));
    }
}

}  // namespace velk
