#pragma once
// The splash at launch: a banded blue backdrop, the logo, the studio name
// and a time bar. It finishes once, by time, by a press or a keystroke, or
// when the application finishes it (a back request).
#include <optional>

#include "engine/ui/control.h"
#include "game/game_constants.h"
#include "game/ui/ui_layout.h"

namespace velk {

class LogoMark;

class SplashScreen : public Control {
public:
    static constexpr int BANDS = 24;

    SplashScreen();

    Signal<> finished;

    double duration = GC::SPLASH_TIME;
    double elapsed = 0.0;
    bool done = false;
    // When 0 or more the bar shows this instead of the elapsed fraction.
    double progress_override = -1.0;
    std::optional<UILayout::Insets> insets_override;

    void step(double dt);
    void finish();
    double progress() const;

    // The layout of the current size.
    struct Layout {
        Rect2 area;  // the safe area
        double scale = 1.0;
        Rect2 logo;
        int name_size = 20;
        double name_baseline = 0.0;
        Rect2 bar;
    };
    Layout layout() const;
    LogoMark* logo() const { return _logo; }

    void _gui_input(const InputEvent& ev) override;

protected:
    void _enter_tree() override;
    void _process(double dt) override;
    void _unhandled_input(const InputEvent& ev) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void place_logo();
    LogoMark* _logo = nullptr;
};

}  // namespace velk
