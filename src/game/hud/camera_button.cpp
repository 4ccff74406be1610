/*
 * A button that shows, as icon and tooltip, the camera view a press would lead to rather than the
 * current one. It does not switch the view itself: a left press emits the pressed signal, and
 * set_view brings in the new state, renewing the tooltip and asking for a redraw. Hovering changes
 * only the look, through the glow, the icon's size and its brightness.
 */
#include "game/hud/camera_button.h"

#include <algorithm>
#include <variant>

#include "game/game_constants.h"
#include "game/hud/chalk_button.h"
#include "game/ui/ui_theme.h"

namespace velk {

CameraButton::CameraButton() : Control("CameraButton") {
    mouse_filter = MouseFilter::STOP;
    cursor_shape = CursorShape::POINTING_HAND;
    set_focus_mode(FocusMode::NONE);
    set_tooltip_text(std::string(tooltip_key()));
}

void CameraButton::set_view(int v) {
    // An unchanged view costs no redraw, so this may be called every frame.
    if (v == view) return;
    view = v;
    set_tooltip_text(std::string(tooltip_key()));
    queue_redraw();
}

std::string_view CameraButton::tooltip_key() const {
    return view == GC::CAMERA_TOP ? "UI_CAM_TO_TILT" : "UI_CAM_TO_TOP";
}

double CameraButton::glow_alpha() const { return GC::CHALK_GLOW_ALPHA * (_hover ? 0.85 : 0.45); }

void CameraButton::_gui_input(const InputEvent& ev) {
    // Acts on the press, not the release; other buttons and events are left unaccepted.
    if (const auto* mb = std::get_if<MouseButtonEvent>(&ev); mb && mb->pressed && mb->button == MouseButton::LEFT) {
        accept_event();
        pressed.emit();
    }
}

void CameraButton::_notification(ControlNote what) {
    if (what == ControlNote::MOUSE_ENTER || what == ControlNote::MOUSE_EXIT) {
        _hover = what == ControlNote::MOUSE_ENTER;
        queue_redraw();
    } else if (what == ControlNote::TRANSLATION_CHANGED) {
        queue_redraw();
    }
}

void CameraButton::draw_icon(Canvas& cv, std::string_view kind, glm::vec2 c, float s, Color color) {
    // The line is a tenth of s but at least 2 wide, so icons with s below 20 keep a visible
    // outline.
    const float lw = std::max(2.0f, 0.1f * s);
    if (kind == "camera_top") {
        const glm::vec2 half(0.55f * s, 0.34f * s);
        cv.draw_polyline({c + glm::vec2(-half.x, -half.y), c + glm::vec2(half.x, -half.y), c + glm::vec2(half.x, half.y),
                          c + glm::vec2(-half.x, half.y)},
                         color, lw, true);
        cv.draw_disc(c, 0.1f * s, color);
        return;
    }
    // Narrow at the top and wide at the bottom, like a table seen from a tilted camera. Any kind
    // other than camera_top ends up here.
    const std::vector<glm::vec2> quad = {c + glm::vec2(-0.35f * s, -0.3f * s), c + glm::vec2(0.35f * s, -0.3f * s),
                                         c + glm::vec2(0.62f * s, 0.34f * s), c + glm::vec2(-0.62f * s, 0.34f * s)};
    Color fill = color;
    fill.a *= 0.35f;
    cv.draw_polygon(quad, fill);
    cv.draw_polyline(quad, color, lw, true);
}

void CameraButton::_draw(Canvas& cv) {
    const glm::vec2 sz = size();
    if (sz.x < 8.0f) return;
    const glm::vec2 c = sz * 0.5f;
    ChalkButton::draw_glow(cv, c, std::min(sz.x, sz.y), GC::CHALK_GLOW_COLOR, float(glow_alpha()));
    const std::string_view kind = view == GC::CAMERA_TOP ? "camera_tilt" : "camera_top";
    // The shorter side sets the size: a 100 by 60 button gives s = 30 under the pointer and 27.6
    // otherwise.
    const float s = 0.5f * std::min(sz.x, sz.y) * (_hover ? 1.0f : 0.92f);
    // The dark copy goes first, shifted slightly right and down, so the icon drawn over it leaves
    // it showing as a shadow.
    draw_icon(cv, kind, c + glm::vec2(0.05f * s, 0.08f * s), s, Color(0, 0, 0, 0.45f));
    Color col = UITheme::CREAM;
    if (_hover) {
        const float b = float(GC::CHALK_ICON_BRIGHT);
        col = Color(col.r * b, col.g * b, col.b * b, col.a);
    }
    draw_icon(cv, kind, c, s, col);
}

}  // namespace velk
