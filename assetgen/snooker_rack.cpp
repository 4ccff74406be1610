#include "snooker_rack.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ball_models.h"

namespace velk::assetgen {

namespace {

// Spots on the unscaled table, x along the length, baulk end at -x.
constexpr double BAULK_X = -1.0475;
constexpr double D_RADIUS = 0.292;
constexpr double PINK_X = 0.89225;
constexpr double BLACK_X = 1.4605;
constexpr double RED_GAP = 0.0001;  // between neighbouring reds
constexpr double PINK_GAP = 0.002;  // between the pink and the apex red

double round6(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

}  // namespace

std::map<int, Vec2> snooker_rack_positions() {
    const double r = SNOOKER_BALL_MODEL_RADIUS;
    std::map<int, Vec2> out;
    out[0] = {BAULK_X - 0.12, -0.1};  // the cue ball's start inside the D
    const double step = 2.0 * r + RED_GAP;
    const double row = step * std::sqrt(3.0) / 2.0;
    const double apex = PINK_X + 2.0 * r + PINK_GAP;
    int id = 1;
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j <= k; ++j) out[id++] = {apex + k * row, (j - k / 2.0) * step};
    }
    out[16] = {BAULK_X, -D_RADIUS};
    out[17] = {BAULK_X, D_RADIUS};
    out[18] = {BAULK_X, 0.0};
    out[19] = {0.0, 0.0};
    out[20] = {PINK_X, 0.0};
    out[21] = {BLACK_X, 0.0};
    return out;
}

std::string snooker_rack_text() {
    nlohmann::ordered_json rack = nlohmann::ordered_json::object();
    for (const auto& [id, p] : snooker_rack_positions()) {
        rack[std::to_string(id)] = nlohmann::ordered_json::array({round6(p.x), round6(p.y)});
    }
    nlohmann::ordered_json doc;
    doc["ball_radius"] = SNOOKER_BALL_MODEL_RADIUS;
    doc["rack"] = rack;
    return doc.dump(1, '\t');
}

}  // namespace velk::assetgen
