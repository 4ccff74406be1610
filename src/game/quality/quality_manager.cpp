/*
 * Picks one of three fixed profiles and remembers the choice. `current` asks the installed setting
 * source, falls back to judging the device, and caches the result until `refresh`. The setters do
 * not clear that cache, so a source installed after the first `current` call needs a refresh to
 * take effect.
 */
#include "game/quality/quality_manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <regex>

#include "game/game_constants.h"

namespace velk::QualityManager {

namespace {

// Indexed by the `Preset` value, so the rows must stay in the order LOW, MEDIUM, HIGH.
const std::array<QualityProfile, 3> PROFILES{{
    {false, 1024, 3.0, 1, false, 0, false, 0.75, false, GC::AI_MOBILE_BUDGET_USEC,
     GC::AI_MOBILE_CANDIDATE_SCALE},
    {true, 1024, 3.0, 1, false, 0, true, 1.0, true, GC::AI_MOBILE_BUDGET_USEC, GC::AI_MOBILE_CANDIDATE_SCALE},
    {true, 4096, 5.0, 4, true, 2, false, 1.0, true, GC::AI_BUDGET_USEC, 1.0},
}};

std::function<DeviceInfo()> g_device_source;
std::function<int()> g_setting_source;
int g_resolved = -1;

bool contains(const std::string& haystack, const char* needle) {
    return haystack.find(needle) != std::string::npos;
}

}  // namespace

const QualityProfile& profile_of(Preset preset) { return PROFILES[static_cast<size_t>(preset)]; }

Preset auto_preset(const DeviceInfo& device) {
    std::string name = device.gpu;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // Software renderers are tested first, so they get LOW on mobile and desktop alike.
    for (const char* soft : {"llvmpipe", "swiftshader", "software", "basic render", "warp", "softpipe"}) {
        if (contains(name, soft)) return Preset::LOW;
    }
    if (device.mobile) {
        // "Adreno (TM) 618" matches and gets LOW, "Adreno 640" does not and gets MEDIUM; a mobile
        // device never gets HIGH here.
        static const std::regex weak_mobile(
            R"(adreno.*\b(2\d\d|3\d\d|4\d\d|5\d\d|60\d|61\d|62\d)\b|mali-(t|g3|g5[0-2]|4)|powervr|sgx|videocore)");
        return std::regex_search(name, weak_mobile) ? Preset::LOW : Preset::MEDIUM;
    }
    if (contains(name, "hd graphics") || contains(name, "uhd graphics 6")) return Preset::MEDIUM;
    // An unknown or empty adapter name ends here too, so without a device source the automatic
    // choice is HIGH.
    return Preset::HIGH;
}

Preset resolve(int setting, const std::optional<DeviceInfo>& device) {
    if (setting >= 1 && setting <= 3) return static_cast<Preset>(setting - 1);
    return auto_preset(device ? *device : device_info());
}

DeviceInfo device_info() { return g_device_source ? g_device_source() : DeviceInfo{}; }

void set_device_source(std::function<DeviceInfo()> source) { g_device_source = std::move(source); }

void set_setting_source(std::function<int()> source) { g_setting_source = std::move(source); }

Preset current() {
    if (g_resolved < 0) g_resolved = static_cast<int>(resolve(g_setting_source ? g_setting_source() : 0));
    return static_cast<Preset>(g_resolved);
}

void refresh() { g_resolved = -1; }

const QualityProfile& profile(int preset) {
    // Numbers out of range fall back to the current preset, so a 3 cannot index past the table.
    return profile_of(preset < 0 || preset > 2 ? current() : static_cast<Preset>(preset));
}

int ai_budget_usec() { return profile().ai_budget_usec; }

double ai_candidate_scale() { return profile().ai_candidate_scale; }

}  // namespace velk::QualityManager
