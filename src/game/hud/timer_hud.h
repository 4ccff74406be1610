#pragma once
// The countdown overlay over the whole screen: the big pulsing digit of each
// of the last five seconds, an optional corner read-out, and after a forfeit
// by time-out a dimmed notice until the next game.
#include <array>
#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace velk {

class Font;
class MatchController;
class TurnTimer;
struct ShotResult;

class TimerHUD : public Control {
public:
    static constexpr Color NORMAL{1.0f, 1.0f, 1.0f, 0.85f};
    static constexpr Color WARNING{1.0f, 0.35f, 0.2f, 0.95f};
    static constexpr float BIG_FONT = 220.0f;
    static constexpr float SMALL_FONT = 22.0f;
    static constexpr double PEAK_ALPHA = 0.5;

    TimerHUD();

    bool show_readout = true;
    std::shared_ptr<Font> font;

    void setup(TurnTimer* timer, MatchController* ctl);
    // Opacity of the big digit for a time left.
    static double big_alpha(double time_left);
    double big_alpha() const;
    const std::string& forfeit_body() const { return _body; }

protected:
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    void on_result(const ShotResult& r);
    TurnTimer* _timer = nullptr;
    std::array<std::string, 100> _digits;
    std::array<std::string, 3> _diff;
    std::string _title, _body;
    int _last_second = -1;
    double _last_alpha = 0.0;
    glm::vec2 _last_view{0.0f};
};

}  // namespace velk
