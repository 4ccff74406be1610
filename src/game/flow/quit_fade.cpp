/*
 * Paints a dark panel, the logo and a goodbye line, all at one shared opacity that set_opacity
 * changes. A change only asks for a redraw; _draw then rebuilds the whole picture from the current
 * size and opacity, so nothing is cached between frames. The logo is first recorded on a separate
 * canvas and replayed with its colours scaled, while the panel and the text take the opacity
 * directly.
 */
#include "game/flow/quit_fade.h"

#include <algorithm>

#include "engine/text/font.h"
#include "game/flow/logo_mark.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

constexpr glm::vec2 LOGO_SIZE{300.0f, 214.0f};
constexpr float LOGO_RAISE = 20.0f;
constexpr glm::vec2 LABEL_SIZE{300.0f, 40.0f};
constexpr float LABEL_BELOW_CENTRE = 110.0f;
constexpr float LABEL_FONT = 28.0f;

// The commands of a recorded drawing with every colour's opacity scaled.
void append_faded(Canvas& into, const Canvas& from, float a) {
    // Each command is copied, so scaling its colours leaves the recording as it was.
    for (CanvasCommand c : from.commands()) {
        c.color.a *= a;
        c.outline_color.a *= a;
        c.box.fill.a *= a;
        c.box.border.a *= a;
        switch (c.op) {
            case CanvasOp::RECT: into.draw_rect(c.rect, c.color, true, c.width); break;
            case CanvasOp::BOX: into.draw_box(c.rect, c.box); break;
            case CanvasOp::DISC: into.draw_disc(c.center, c.radius, c.color, c.antialiased); break;
            case CanvasOp::POLYGON: into.draw_polygon(c.points, c.color, c.antialiased); break;
            case CanvasOp::POLYLINE: into.draw_polyline(c.points, c.color, c.width, c.closed, c.antialiased); break;
            case CanvasOp::ARC:
                into.draw_arc(c.center, c.radius, c.start_angle, c.end_angle, c.segments, c.color, c.width,
                              c.antialiased);
                break;
            case CanvasOp::TEXTURE: into.draw_texture(c.rect, c.texture, c.color, c.uv); break;
            case CanvasOp::MESH:
                // A mesh carries a list of colours instead of the single one scaled above, so each
                // entry is scaled here.
                for (Color& k : c.colors) k.a *= a;
                into.draw_mesh(c.points, c.colors, c.indices);
                break;
            case CanvasOp::TEXT:
                if (c.shaped)
                    into.draw_shaped(c.font, c.center, c.shaped, c.font_size, c.color, c.outline_size, c.outline_color);
                else
                    into.draw_text(c.font, c.center, c.text, c.font_size, c.color, c.outline_size, c.outline_color);
                break;
            // Transforms, clips and blend modes have no opacity but must be replayed in order, or
            // the shapes after them would land in the wrong place.
            case CanvasOp::PUSH_TRANSFORM: into.push_transform(c.transform); break;
            case CanvasOp::POP_TRANSFORM: into.pop_transform(); break;
            case CanvasOp::PUSH_CLIP: into.push_clip(c.rect); break;
            case CanvasOp::POP_CLIP: into.pop_clip(); break;
            case CanvasOp::SET_BLEND: into.set_blend(c.blend); break;
        }
    }
}

}  // namespace

QuitFade::QuitFade() : Control("QuitFade") {
    mouse_filter = MouseFilter::STOP;
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
}

void QuitFade::set_opacity(double a) {
    a = std::clamp(a, 0.0, 1.0);
    // Comparing after the clamp means that repeated values beyond either end, such as 1.2 and then
    // 1.5, cause no second redraw.
    if (a == _opacity) return;
    _opacity = a;
    queue_redraw();
}

// In a 1280 x 720 view the centre is (640, 360), so the logo's box starts at (490, 233) and ends
// at y 447. The label's box starts at y 470, which leaves 23 units between them.
Rect2 QuitFade::logo_rect() const {
    glm::vec2 c = size() * 0.5f;
    return {c - LOGO_SIZE * 0.5f - glm::vec2(0.0f, LOGO_RAISE), LOGO_SIZE};
}

Rect2 QuitFade::label_rect() const {
    glm::vec2 c = size() * 0.5f;
    return {{c.x - LABEL_SIZE.x * 0.5f, c.y + LABEL_BELOW_CENTRE}, LABEL_SIZE};
}

void QuitFade::_draw(Canvas& canvas) {
    const float a = float(_opacity);
    if (a <= 0.0f) return;
    canvas.draw_rect({{0, 0}, size()}, Color(UITheme::with_alpha(UITheme::NAVY_DARK, a)));

    LogoMark logo;
    Rect2 lr = logo_rect();
    logo.set_custom_minimum_size({0.0f, 0.0f});
    logo.set_size(lr.size);
    Canvas drawn;
    // The logo draws from its own origin, so the recording is shifted to the place of its box in
    // the view.
    drawn.push_transform({glm::vec2(1.0f), lr.pos});
    logo.draw_into(drawn);
    drawn.pop_transform();
    append_faded(canvas, drawn, a);

    auto font = UITheme::stack();
    std::string text = tr("QUIT_GOODBYE");
    TextSize m = font->measure(text, LABEL_FONT);
    Rect2 tr_box = label_rect();
    // The pen's y is the baseline, not the top of the text. With an ascent of 28 and a descent of
    // 8, the baseline lies 30 below the top of the 40 high box, leaving 2 units free above and
    // below.
    glm::vec2 pen(tr_box.pos.x + (tr_box.size.x - float(m.width)) * 0.5f,
                  tr_box.pos.y + (tr_box.size.y + float(m.ascent - m.descent)) * 0.5f);
    canvas.draw_text(font, pen, text, LABEL_FONT, Color(UITheme::with_alpha(UITheme::CREAM, a)));
}

void QuitFade::_gui_input(const InputEvent&) { accept_event(); }

}  // namespace velk
