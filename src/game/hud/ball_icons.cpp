/*
 * Renders sixteen balls in a 4 by 4 grid in a temporary offscreen view, then cuts the picture into
 * one texture per ball and hands the set to BallIcon. The work spans several frames: bake builds
 * the view and turns processing on, _process counts frames, and finish reads the picture, frees
 * the view and publishes the result. The busy flag holds off a second bake in between. The grid
 * layout in bake and the cropping in cut_cells must agree, since a ball's id is known only by its
 * cell.
 */
#include "game/hud/ball_icons.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/scene/world_environment.h"
#include "engine/ui/control.h"
#include "game/hud/ball_icon.h"
#include "game/table/ball_look.h"
#include "game/table/table_look.h"

namespace velk {
namespace {

// A steady clock does not jump when the system time is changed; only the difference of two
// readings has a meaning.
std::uint64_t now_us() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Depth first, the root itself included; the first match wins, and nullptr means that no node has
// the name.
Node* find_named(Node* root, const std::string& name) {
    if (root->name() == name) return root;
    for (Node* c : root->children())
        if (Node* f = find_named(c, name)) return f;
    return nullptr;
}

}  // namespace

BallIcons::BallIcons() : Node("BallIcons") { set_process(false); }
BallIcons::~BallIcons() = default;

int& BallIcons::bake_count() {
    static int n = 0;
    return n;
}
double& BallIcons::bake_ms() {
    static double ms = 0.0;
    return ms;
}

void BallIcons::bake() {
    // A second call would overwrite _view while the first view still waits to be read.
    if (_busy) return;
    _busy = true;
    _frames = 0;
    _start_us = now_us();

    const int side = CELL * GRID;
    auto view = std::make_unique<Viewport>("IconView");
    view->set_size({side, side});
    view->settings.msaa = 2;  // four samples
    view->settings.transparent_background = true;
    view->settings.clear_color = {0, 0, 0, 0};
    view->update_mode = Viewport::UpdateMode::ONCE;
    _view = add_child(std::move(view));

    std::string err;
    if (auto balls = model_scene::load_instance(Paths::res(BALLS_SCENE).string(), &err)) {
        BallLook::apply(balls.get());
        for (int i = 0; i < 16; ++i) {
            auto* n = dynamic_cast<Node3D*>(find_named(balls.get(), fmt::format("Ball_{:02d}", i)));
            if (!n) continue;
            // Rotation reset, scale kept, then turned so a number shows: the
            // model's balls carry their number discs at +x and -x with the digits
            // standing along +z, so +x goes up and +z towards the image's top.
            const glm::mat3& b = n->transform().basis;
            // The columns are the images of the x, y and z axes. Their determinant is +1, so this
            // is a pure rotation and the digits are not mirrored.
            const glm::mat3 up(glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1));
            Transform3D t;
            // The lengths of the basis columns are the node's scale; taking only these drops
            // whatever rotation the model gave the ball.
            t.basis = up * glm::mat3(glm::vec3(glm::length(b[0]), 0, 0), glm::vec3(0, glm::length(b[1]), 0),
                                     glm::vec3(0, 0, glm::length(b[2])));
            // Ball 6 is in column 2, row 1, so it sits at x = 0.031, z = -0.031. The division i /
            // GRID must stay an integer one to give the row.
            t.origin = glm::vec3(float((i % GRID - 1.5) * SPACING), 0.0f, float((i / GRID - 1.5) * SPACING));
            n->set_transform(t);
        }
        _view->add_child(std::move(balls));
    }

    auto cam = std::make_unique<Camera3D>("IconCamera");
    cam->projection = Camera3D::Projection::ORTHOGONAL;
    // Four spacings fill the view's 1024 pixels, so one spacing covers exactly one 256 pixel cell
    // and the cuts fall midway between balls.
    cam->size = float(SPACING * GRID);
    cam->near = 0.05f;
    cam->far = 4.0f;
    // Straight down from 1 m, image up along -z: ball i lands in column i % 4, row i / 4.
    cam->set_transform(Transform3D::looking_at({0, 1, 0}, {0, 0, 0}, {0, 0, -1}));
    _view->set_camera(_view->add_child(std::move(cam)));

    auto sun = std::make_unique<DirectionalLight3D>("IconSun");
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {-0.1294f, -0.9659f, -0.2241f}, {0, 1, 0}));
    _view->add_child(std::move(sun));

    auto env = std::make_shared<Environment>();
    env->background = BackgroundMode::CLEAR_COLOR;
    env->ambient_color = {0.6f, 0.65f, 0.75f};
    env->ambient_energy = 0.3f;
    TableLook::apply_environment(env.get(), true);
    // Set again after the table look has been applied, so the view ends up with the transparent
    // clear colour whatever that call chose.
    env->background = BackgroundMode::CLEAR_COLOR;
    auto we = std::make_unique<WorldEnvironment>("IconEnvironment");
    we->environment = env;
    _view->add_child(std::move(we));

    set_process(true);
}

void BallIcons::_process(double) {
    if (!_busy) return;
    // With WAIT_FRAMES at 2, the first two calls return here and the third goes on to finish.
    if (++_frames < WAIT_FRAMES + 1) return;
    finish();
}

void BallIcons::finish() {
    Image picture;
    const bool got = _view && _view->has_rendering() && _view->get_image(picture) && !picture.empty();
    // The pixels are already in picture, so the view can go before the cells are cut. View, flag
    // and processing are reset ahead of the early return, so a failed read keeps the old icons and
    // allows another bake.
    if (_view) _view->free();
    _view = nullptr;
    _busy = false;
    set_process(false);
    if (!got) return;

    std::vector<TextureRef> icons;
    for (Image& cell : cut_cells(picture)) {
        auto tex = Texture::from_image(std::move(cell));
        tex->set_filter(TextureFilter::LINEAR_MIPMAP_ANISOTROPIC);
        tex->set_repeat(false);
        icons.push_back(std::move(tex));
    }
    // cut_cells gives an empty list for a picture that is too small; returning here keeps
    // set_textures from clearing the icons in use.
    if (icons.size() != size_t(BallIcon::ICON_COUNT)) return;
    BallIcon::set_textures(std::move(icons));
    ++bake_count();
    // Covers the whole bake, including the frames spent waiting. Count and time are set before the
    // signal, so listeners read the new values.
    bake_ms() = double(now_us() - _start_us) / 1000.0;
    baked.emit();
    if (is_inside_tree())
        for (Node* n : tree()->get_nodes_in_group(GROUP))
            if (auto* c = dynamic_cast<Control*>(n)) c->queue_redraw();
}

std::vector<Image> BallIcons::cut_cells(const Image& picture) {
    std::vector<Image> out;
    if (picture.width < CELL * GRID || picture.height < CELL * GRID) return out;
    for (int i = 0; i < BallIcon::ICON_COUNT; ++i) {
        // Ball 6 is cut at x = 512, y = 256. A larger picture is accepted, but only its top left
        // 1024 by 1024 pixels are used.
        Image cell = picture.cropped((i % GRID) * CELL, (i / GRID) * CELL, CELL, CELL);
        bleed_edges(cell);
        out.push_back(std::move(cell));
    }
    return out;
}

void BallIcons::bleed_edges(Image& img, int px) {
    // Filtered and mipmapped sampling mixes in the colour of transparent
    // pixels; giving them their opaque neighbours' colour keeps the rim clean.
    const int w = img.width, h = img.height;
    std::vector<std::uint8_t> known(size_t(w) * h, 0);
    // Any alpha above zero counts as known, so half-transparent rim pixels keep their own colour
    // and pass it on.
    for (int i = 0; i < w * h; ++i) known[i] = img.pixels[size_t(i) * 4 + 3] > 0;
    for (int pass = 0; pass < px; ++pass) {
        // Results are gathered first and written after the scan. Written at once, a new colour
        // would feed pixels later in the same pass, and the growth would no longer be one pixel
        // per pass on all sides.
        std::vector<std::pair<int, glm::u8vec3>> found;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[size_t(y) * w + x]) continue;
                glm::ivec3 sum(0);
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[size_t(ny) * w + nx]) continue;
                        const auto p = img.pixel(nx, ny);
                        sum += glm::ivec3(p.r, p.g, p.b);
                        ++n;
                    }
                if (n) found.push_back({y * w + x, glm::u8vec3(sum / n)});
            }
        if (found.empty()) break;
        for (const auto& [i, c] : found) {
            std::uint8_t* p = &img.pixels[size_t(i) * 4];
            // Only the colour is written; alpha stays zero, so the ball's outline does not grow.
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            known[i] = 1;
        }
    }
}

}  // namespace velk
