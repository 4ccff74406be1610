#pragma once
// Avatar: a player's round picture, a navy disc with a coloured rim and one
// of the interface kit's glyphs. Set `ring` and `glyph`, then queue_redraw().
#include <string>

#include "engine/ui/control.h"

namespace velk {

class Avatar : public Control {
public:
    static constexpr Color DEFAULT_RING{1.0f, 0.79f, 0.24f, 1.0f};
    static constexpr Color DISC{0.05f, 0.14f, 0.3f, 1.0f};
    static constexpr Color GLYPH{0.96f, 0.91f, 0.78f, 1.0f};

    Avatar();
    Color ring = DEFAULT_RING;
    std::string glyph = "person";

protected:
    void _draw(Canvas& canvas) override;
};

}  // namespace velk
