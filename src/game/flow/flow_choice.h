#pragma once
// FlowChoice: an option stepper, one option between two arrows. A click on
// its left third steps back, elsewhere forward; left steps back, right or
// the accept action forward; steps wrap around.
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace velk {

class FlowChoice : public Control {
public:
    FlowChoice();

    Signal<int> changed;

    // Translation keys, or texts shown as they are when raw.
    void set_options(std::vector<std::string> opts, bool raw_text = false);
    const std::vector<std::string>& options() const { return _options; }
    bool raw() const { return _raw; }
    // Clamped to the options; emits nothing.
    void set_index(int i);
    int index() const { return _index; }
    std::string current_text() const;
    // Moves by delta with wrap-around, plays "click", emits changed;
    // nothing with fewer than two options.
    void step(int delta);
    int font_size = 24;

    void _gui_input(const InputEvent& ev) override;

protected:
    void _draw(Canvas& canvas) override;

private:
    std::vector<std::string> _options;
    bool _raw = false;
    int _index = 0;
};

}  // namespace velk
