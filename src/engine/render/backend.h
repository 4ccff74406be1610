#pragma once
// The renderer's interface. The GL backend draws; the null backend has the
// same interface and draws nothing, for tests that only need the nodes.
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/render/canvas_batch.h"
#include "engine/render/image.h"
#include "engine/render/render_scene.h"

namespace velk {

struct ViewTarget {
    std::uint64_t id = 0;   // stable per view; the backend keeps its buffers under it
    glm::ivec2 size{1, 1};  // final size in pixels
    RenderSettings settings;
    TextureRef color_texture;  // offscreen views: the texture others sample
    bool to_screen = false;    // the window's view: drawn straight on the default framebuffer, no picture kept
};

struct RenderStats {
    int draw_calls = 0;
    int shadow_draw_calls = 0;
    glm::ivec2 internal_size{0, 0};  // 3D resolution after the render scale
    int samples = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // False on the null backend: nothing is drawn and no picture is kept.
    virtual bool has_rendering() const = 0;
    virtual std::string adapter_name() const = 0;
    virtual std::string adapter_vendor() const = 0;
    virtual void render_view(const RenderScene& scene, const ViewTarget& target) = 0;
    // The view's last finished picture, top row first; false when there is none.
    virtual bool read_view(std::uint64_t view_id, Image& out) = 0;
    virtual void release_view(std::uint64_t view_id) = 0;
    // The 2D pass: draws a canvas batch after the view's 3D pass, over its
    // picture (the window itself for a view shown on screen). A picture drawn
    // on transparency reads back as straight alpha.
    virtual void render_canvas(const CanvasBatch& batch, const ViewTarget& target,
                               const CanvasTargetOptions& options = {}) = 0;
    virtual RenderStats last_stats() const = 0;
    // Waits for the GPU: frame timing measures finished work.
    virtual void finish() = 0;

    // Expires with the backend, so holders of views know whether there is
    // still someone to release them to.
    std::weak_ptr<const void> life_token() const { return _life; }

private:
    std::shared_ptr<const int> _life = std::make_shared<const int>(0);
};

class NullBackend : public RenderBackend {
public:
    bool has_rendering() const override { return false; }
    std::string adapter_name() const override { return "null"; }
    std::string adapter_vendor() const override { return "null"; }
    void render_view(const RenderScene& scene, const ViewTarget& target) override;
    bool read_view(std::uint64_t, Image&) override { return false; }
    void release_view(std::uint64_t) override {}
    void render_canvas(const CanvasBatch&, const ViewTarget&, const CanvasTargetOptions&) override {
        ++_canvases;
    }
    RenderStats last_stats() const override { return _stats; }
    void finish() override {}
    int frames_rendered() const { return _frames; }
    int canvases_rendered() const { return _canvases; }

private:
    RenderStats _stats;
    int _frames = 0;
    int _canvases = 0;
};

}  // namespace velk
