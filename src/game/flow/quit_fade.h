#pragma once
// The farewell before the application quits on a desktop: a full-view navy
// panel with the logo and "QUIT_GOODBYE" that fades in from transparent,
// catching every pointer event meanwhile.
#include "engine/ui/control.h"

namespace velk {

class QuitFade : public Control {
public:
    QuitFade();
    // 0 (transparent) to 1 (opaque); everything on the panel fades with it.
    void set_opacity(double a);
    double opacity() const { return _opacity; }
    // The logo's and the label's boxes in the view.
    Rect2 logo_rect() const;
    Rect2 label_rect() const;

protected:
    void _draw(Canvas& canvas) override;
    void _gui_input(const InputEvent& event) override;

private:
    double _opacity = 0.0;
};

}  // namespace velk
