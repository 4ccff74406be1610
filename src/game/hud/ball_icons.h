#pragma once
// The ball icon baker: renders the pool ball model once per look in an
// offscreen view of its own and cuts one picture per ball, so the display's
// icons match the balls on the table (also the colour-blind atlas).
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

namespace velk {

class Viewport;

class BallIcons : public Node {
public:
    static constexpr int CELL = 256;
    static constexpr int GRID = 4;
    static constexpr double SPACING = 0.062;
    static constexpr int BLEED_PX = 4;
    static constexpr std::string_view BALLS_SCENE = "models/billiard_balls.glb";
    static constexpr std::string_view GROUP = "ball_icon_users";
    // Rendered frames the bake waits for before it reads the picture.
    static constexpr int WAIT_FRAMES = 2;

    BallIcons();
    ~BallIcons() override;

    Signal<> baked;

    // Renders and cuts the icons; ignored while a bake is under way.
    void bake();
    bool busy() const { return _busy; }

    static int& bake_count();
    static double& bake_ms();

    // The sixteen cells of a bake picture as icon pictures, each with the
    // colour of its opaque edge bled into the transparent pixels around it.
    static std::vector<Image> cut_cells(const Image& picture);
    static void bleed_edges(Image& cell, int px = BLEED_PX);

protected:
    void _process(double delta) override;

private:
    void finish();

    bool _busy = false;
    int _frames = 0;
    std::uint64_t _start_us = 0;
    Viewport* _view = nullptr;
};

}  // namespace velk
