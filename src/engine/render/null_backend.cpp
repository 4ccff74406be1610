#include <algorithm>
#include <cmath>

#include "engine/render/backend.h"

namespace velk {

void NullBackend::render_view(const RenderScene& scene, const ViewTarget& target) {
    // Counts what a real backend would draw, so node tests can check gathering.
    _stats = {};
    _stats.draw_calls = int(scene.items.size());
    float s = std::clamp(target.settings.scale, 0.01f, 2.0f);
    _stats.internal_size = {std::max(1, int(std::lround(target.size.x * s))),
                            std::max(1, int(std::lround(target.size.y * s)))};
    _stats.samples = msaa_samples(target.settings.msaa);
    ++_frames;
}

}  // namespace velk
