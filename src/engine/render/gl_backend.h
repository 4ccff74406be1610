#pragma once
// The OpenGL backend: shadow map, scene pass (optionally multisampled, at the
// render scale), resolve, then a post pass (FXAA or copy, bilinear upscale)
// into the view's final picture. Needs a current GL 3.3 core or ES 3.0
// context for its whole life.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/backend.h"

namespace velk {

class GlBackend : public RenderBackend {
public:
    // Null with a reason in error when the current context is not usable.
    static std::unique_ptr<GlBackend> create(std::string* error = nullptr);
    ~GlBackend() override;

    bool has_rendering() const override { return true; }
    std::string adapter_name() const override { return _renderer; }
    std::string adapter_vendor() const override { return _vendor; }
    void render_view(const RenderScene& scene, const ViewTarget& target) override;
    bool read_view(std::uint64_t view_id, Image& out) override;
    void release_view(std::uint64_t view_id) override;
    void render_canvas(const CanvasBatch& batch, const ViewTarget& target,
                       const CanvasTargetOptions& options = {}) override;
    // Draw calls of the last 2D pass.
    int last_canvas_draw_calls() const { return _canvas_draws; }
    RenderStats last_stats() const override { return _stats; }
    void finish() override;

    bool is_gles() const { return _gles; }
    int max_samples() const { return _max_samples; }
    // Last shader compile or link failure, for diagnostics.
    const std::string& last_shader_error() const { return _shader_error; }

    struct Impl;

private:
    GlBackend() = default;
    std::unique_ptr<Impl> _impl;
    std::string _renderer;
    std::string _vendor;
    std::string _shader_error;
    bool _gles = false;
    int _max_samples = 0;
    RenderStats _stats;
    int _canvas_draws = 0;
};

}  // namespace velk
