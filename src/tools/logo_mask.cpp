/*
 * Draws the logo's shapes through a small scene of its own, reads the pixels back and turns them
 * into a white mask with the shape in alpha. logo_mask_main drives it: render gives the raw
 * picture, make_mask finds the drawn rectangle with used_rect, crops, converts and resizes, and
 * the result is saved as PNG. White and black serve only as markers for keep and cut out; the
 * final colour is white throughout.
 */
#include "tools/logo_mask.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>

#include <fmt/format.h>

#include "engine/core/scene_tree.h"
#include "engine/render/canvas_batch.h"
#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/flow/logo_mark.h"
#include "game/ui/ui_theme.h"

namespace velk::tools {

namespace {

const Color WHITE(1, 1, 1, 1);
const Color BLACK(0, 0, 0, 1);
constexpr std::uint64_t MASK_VIEW = 0x6c6f676f;  // any id of our own

// Eases from 0 at lo to 1 at hi and is flat outside. With lo 0.35 and hi 0.65, x = 0.5 gives t =
// 0.5 and a result of 0.5.
double smoothstep(double lo, double hi, double x) {
    const double t = std::clamp((x - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

MaskDraw::MaskDraw() { mouse_filter = MouseFilter::IGNORE; }

Transform2D MaskDraw::design_transform() const {
    const glm::vec2 d = LogoMark::DESIGN;
    // The smaller ratio keeps the whole design inside the control. At 1680 x 1200 both ratios are
    // 4 and the offset is 0; a wider control gets equal side margins.
    const float k = std::min(size().x / d.x, size().y / d.y);
    return {glm::vec2(k), (size() - d * k) * 0.5f};
}

void MaskDraw::_draw(Canvas& canvas) {
    auto font = UITheme::brand_font();
    const float cx = 210.0f;
    canvas.push_transform(design_transform());
    const float word_w = float(font->width("VELK", 128));
    canvas.draw_text(font, {cx - word_w / 2, 150.0f}, "VELK", 128.0f, WHITE);
    canvas.draw_polygon({{11, 172}, {59, 172}, {59, 222}, {11, 222}, {25, 195}}, WHITE);
    canvas.draw_polygon({{409, 172}, {361, 172}, {361, 222}, {409, 222}, {395, 195}}, WHITE);
    canvas.draw_polygon({{63, 164}, {357, 164}, {375, 195}, {357, 226}, {63, 226}, {45, 195}}, WHITE);
    const TextSize m = font->measure("RAROREDAV", 42);
    // Must come after the white ribbon it lies on: black over white is what make_mask later reads
    // as a hole.
    canvas.draw_text(font, {cx - float(m.width) / 2, 195.0f + 0.3f * float(m.height)}, "RAROREDAV", 42.0f, BLACK);
    canvas.pop_transform();
}

Image LogoMask::render(RenderBackend& gl) {
    const glm::ivec2 size(int(420 * SCALE), int(300 * SCALE));
    SceneTree tree;
    Gui gui(tree, glm::vec2(size));
    auto* draw = tree.root()->make_child<MaskDraw>("MaskDraw");
    draw->set_size(glm::vec2(size));
    ViewTarget target;
    target.id = MASK_VIEW;
    target.size = size;
    CanvasTargetOptions clear;
    clear.clear = true;
    // Alpha 0 wherever nothing is drawn is what used_rect relies on to find the logo's bounds.
    clear.clear_color = {0, 0, 0, 0};
    // A view updated every frame: the picture is read after a few of them.
    for (int i = 0; i < FRAMES; ++i) {
        tree.step(1.0 / 60.0);
        CanvasBatch batch;
        gui.draw(batch);
        gl.render_canvas(batch, target, clear);
    }
    Image img;
    gl.read_view(MASK_VIEW, img);
    gl.release_view(MASK_VIEW);
    draw->free();
    return img;
}

LogoMask::Box LogoMask::used_rect(const Image& img) {
    // The bounds start inside out, so the first drawn pixel sets all four; x1 still -1 after the
    // scan means an empty picture.
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Image LogoMask::make_mask(const Image& render, Box* used) {
    const Box u = used_rect(render);
    // Handed out before the empty return, so the caller can report a zero rectangle too.
    if (used) *used = u;
    if (u.w <= 0) return {};
    const int x0 = std::max(0, u.x - MARGIN), y0 = std::max(0, u.y - MARGIN);
    const int x1 = std::min(render.width, u.x + u.w + MARGIN), y1 = std::min(render.height, u.y + u.h + MARGIN);
    Image img = render.cropped(x0, y0, x1 - x0, y1 - y0);
    // The picture read back holds straight colour, so red is the shape's own
    // white or black, whatever its coverage.
    for (size_t i = 0; i + 3 < img.pixels.size(); i += 4) {
        const double red = img.pixels[i] / 255.0;
        // Black text has red 0 and gets alpha 0, white has red 1 and keeps its coverage; the
        // blended edge between them fades smoothly.
        const double a = img.pixels[i + 3] / 255.0 * smoothstep(0.35, 0.65, red);
        img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
        img.pixels[i + 3] = std::uint8_t(std::lround(a * 255.0));
    }
    // The height follows the crop's aspect ratio: a crop of 1600 x 1000 becomes 1024 x 640.
    const int h = int(std::lround(double(img.height) * OUT_W / double(img.width)));
    Image out = img.resized(OUT_W, h);
    // Colour is set again after resampling, so that the mask is pure white whatever the filter did
    // to it.
    for (size_t i = 0; i + 3 < out.pixels.size(); i += 4) out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 255;
    return out;
}

int logo_mask_main(const std::string& res_root, std::ostream& out, std::ostream& err, RenderBackend* gl) {
    using Box = LogoMask::Box;
    std::string error;
    // Declared before the backend so that it is destroyed after it: the GL objects go while their
    // context still exists.
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlBackend> own;
    if (!gl) {
        context = EglContext::create(&error);
        own = context ? GlBackend::create(&error) : nullptr;
        if (!own) {
            err << "logo maskesi yazilamadi: no headless GL context: " << error << "\n";
            return 1;
        }
        gl = own.get();
    }
    const Image rendered = LogoMask::render(*gl);
    Box used;
    const Image mask = LogoMask::make_mask(rendered, &used);
    out << fmt::format("kullanilan alan: ({}, {}, {}, {}) / ({}, {})\n", used.x, used.y, used.w, used.h, rendered.width,
                       rendered.height);
    if (mask.empty()) {
        err << "logo maskesi yazilamadi: " << LogoMask::OUT << ": nothing was drawn\n";
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(res_root) / LogoMask::OUT;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Saving is skipped when the folder could not be made, and the message below picks the
    // matching cause by the same test.
    if (ec || !image_io::save_png(path.string(), mask, &error)) {
        err << "logo maskesi yazilamadi: " << LogoMask::OUT << ": "
            << (ec ? "cannot create " + path.parent_path().string() + ": " + ec.message() : error) << "\n";
        return 1;
    }
    out << "logo maskesi yazildi: " << LogoMask::OUT << " " << mask.width << "x" << mask.height << "\n";
    return 0;
}

}  // namespace velk::tools
