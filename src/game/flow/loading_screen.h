#pragma once
// The loading screen shown while the game scene finishes loading: the logo,
// "preparing", five dots whose highlight sweeps left to right, and a bar of
// the load's progress. It only displays.
#include "game/flow/flow_screen.h"

namespace velk {

// The five dots: the bright one sweeps at 2.5 dots a second.
class LoadingDots : public Control {
public:
    static constexpr int COUNT = 5;
    LoadingDots();
    double time = 0.0;
    // Opacity of dot i at the running time t: 0.25 + 0.75 a.
    static double dot_alpha(int i, double t);

protected:
    void _process(double dt) override;
    void _draw(Canvas& canvas) override;
};

class LoadingBar : public Control {
public:
    LoadingBar();
    double progress = 0.0;

protected:
    void _draw(Canvas& canvas) override;
};

class LoadingScreen : public FlowScreen {
public:
    LoadingScreen();
    // Clamped to 0..1; redraws the bar.
    void set_progress(double p);
    double progress() const { return _progress; }
    LoadingDots* dots = nullptr;
    LoadingBar* bar = nullptr;

protected:
    void _build() override;

private:
    double _progress = 0.0;
};

}  // namespace velk
