#pragma once
// The table's centre logo mask: the logo's word and ribbon drawn white (the
// ribbon's text cut out in black) into a transparent offscreen view, then
// cropped to what was drawn, turned into white with the coverage in alpha and
// scaled to 1024 pixels wide.
#include <iosfwd>
#include <string>

#include "engine/render/image.h"
#include "engine/ui/control.h"

namespace velk {
class RenderBackend;
}

namespace velk::tools {

// The logo's word and ribbon in the logo's 420 x 300 design space, scaled
// uniformly into the control and centred.
class MaskDraw : public Control {
public:
    MaskDraw();
    Transform2D design_transform() const;

protected:
    void _draw(Canvas& canvas) override;
};

struct LogoMask {
    static constexpr double SCALE = 4.0;
    static constexpr int OUT_W = 1024;
    static constexpr int MARGIN = 8;
    static constexpr int FRAMES = 6;
    static constexpr const char* OUT = "assets/table/logo_mask.png";

    // The rendered logo: int(420 SCALE) x int(300 SCALE), straight alpha.
    static Image render(RenderBackend& gl);
    // The smallest rectangle holding every pixel whose alpha is not 0 (x, y, w, h); zero size when none.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };
    static Box used_rect(const Image& img);
    // Crop (used rect grown by MARGIN, clipped), white with alpha x smoothstep(0.35, 0.65, red), resize to OUT_W.
    static Image make_mask(const Image& render, Box* used = nullptr);
};

// make_logo_mask: renders with `gl`, or a headless GL context of its own when
// null, writes OUT under `res_root` (creating its folders), prints the two
// lines. Exit code 0, or 1 when no context could be made or the file could not
// be written.
int logo_mask_main(const std::string& res_root, std::ostream& out, std::ostream& err, RenderBackend* gl = nullptr);

}  // namespace velk::tools
