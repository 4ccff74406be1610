#pragma once
// Render quality presets: chosen from the setting video/quality or, on
// automatic, from the graphics adapter's name. The preset also sets how much
// planning time per frame the computer opponent gets.
#include <functional>
#include <optional>
#include <string>

namespace velk {

enum class Preset { LOW = 0, MEDIUM = 1, HIGH = 2 };

struct QualityProfile {
    bool shadows;
    int shadow_size;     // texels, 16-bit depth
    double shadow_dist;  // m
    int shadow_splits;   // 1: one orthogonal map, else four parallel splits
    bool table_casts;
    int msaa;  // 0 off, 2 four samples
    bool fxaa;
    double scale;  // 3D render scale
    bool reflections;
    int ai_budget_usec;
    double ai_candidate_scale;
};

struct DeviceInfo {
    bool mobile = false;
    std::string gpu;
    std::string vendor;
};

namespace QualityManager {

const QualityProfile& profile_of(Preset preset);

Preset auto_preset(const DeviceInfo& device);
// Setting 1..3 picks LOW..HIGH; anything else the automatic rule on the
// given device or, without one, on device_info().
Preset resolve(int setting, const std::optional<DeviceInfo>& device = std::nullopt);

// The platform's device record; the window layer installs the real source.
DeviceInfo device_info();
void set_device_source(std::function<DeviceInfo()> source);
// Where the stored video/quality setting is read; the settings store installs it.
void set_setting_source(std::function<int()> source);

// The preset resolved once per process (until refresh).
Preset current();
void refresh();
// The profile of the given preset, or of current() when preset < 0.
const QualityProfile& profile(int preset = -1);
int ai_budget_usec();
double ai_candidate_scale();

}  // namespace QualityManager
}  // namespace velk
