#pragma once
// The circular turn clock: an arc from the top that empties clockwise, the
// seconds in the middle, gold until the last five seconds, then orange
// turning red, breathing once a second while it runs.
#include <array>
#include <memory>
#include <string>

#include "engine/ui/control.h"

namespace velk {

class Font;

class TimerRing : public Control {
public:
    static constexpr double WARNING_SECONDS = 5.0;

    TimerRing();

    double time_left = 30.0;
    double limit = 30.0;
    bool running = true;
    std::shared_ptr<Font> font;

    void set_time_left(double t, double limit, bool running);
    Color ring_color() const;
    static Color ring_color(double time_left);
    // The smallest whole second not below t, clamped to 0..99.
    static int shown_second(double t);
    static const std::string& digits(int n);

protected:
    void _draw(Canvas& canvas) override;
};

}  // namespace velk
