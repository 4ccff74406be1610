#pragma once
// The desktop camera button beside the spin widget: shows the view it
// switches to (the tilted table from the top view, the top view from the
// tilted one) and emits `pressed` on a left press.
#include <string_view>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace velk {

class CameraButton : public Control {
public:
    CameraButton();

    Signal<> pressed;
    int view = 0;  // CAMERA_TOP or CAMERA_TILTED

    void set_view(int v);
    std::string_view tooltip_key() const;
    bool hover() const { return _hover; }
    // The glow's opacity now: brighter while hovered.
    double glow_alpha() const;

    // The camera icon: "camera_top" a framed table with a dot, any other kind
    // the table in perspective. s is the size unit.
    static void draw_icon(Canvas& canvas, std::string_view kind, glm::vec2 center, float s, Color color);

    void _gui_input(const InputEvent& event) override;

protected:
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    bool _hover = false;
};

}  // namespace velk
