#pragma once
// The chalk button: how much chalk the current player's tip carries (the
// fresh picture over the worn one), a warm blinking halo and a hint while
// the chalk runs low, and `pressed` on a press while chalking is possible.
#include <memory>
#include <string>
#include <utility>

#include "engine/core/signal.h"
#include "engine/render/texture.h"
#include "engine/ui/control.h"

namespace velk {

class ChalkButton : public Control {
public:
    static constexpr double ICON_FILL = 0.92;
    static constexpr std::string_view FRESH_PATH = "assets/ui/hand/chalk_icon.png";
    static constexpr std::string_view WORN_PATH = "assets/ui/hand/chalk_icon_worn.png";

    ChalkButton();

    Signal<> pressed;
    double level = 1.0;
    bool allowed = true;
    bool busy = false;

    void set_state(double level, bool allowed, bool busy);
    bool is_low() const;
    bool blinking() const { return is_low() && allowed; }
    double blink_amount() const;
    double icon_brightness() const;
    double glow_alpha() const;
    Color glow_color() const;
    // Base opacity of the pictures: half when chalking is not possible, 0.7 of that while busy.
    double base_alpha() const;
    const std::string& hint_text() const { return _hint; }
    double blink_phase() const { return _phase; }

    // Opacities of the worn and the fresh picture for a chalk level.
    static std::pair<double, double> icon_alphas(double level);
    // The shared 128 px radial glow, made once.
    static const TextureRef& glow_texture();
    // The glow square (side min side x CHALK_GLOW_SIZE) centred on c, added to what is below.
    static void draw_glow(Canvas& canvas, glm::vec2 c, float min_side, Color color, float alpha);

    void _gui_input(const InputEvent& event) override;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void press();
    TextureRef _fresh, _worn;
    std::string _hint;
    double _phase = 0.0;
    std::uint64_t _mouse_frame = ~std::uint64_t(0);
    Vec2f _mouse_pos;
};

}  // namespace velk
