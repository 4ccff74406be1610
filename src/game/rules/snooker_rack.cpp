#include "game/rules/snooker_rack.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "game/snooker_geometry.h"
#include "physics/error_log.h"

namespace velk {

namespace {

constexpr int MAX_BALL_ID = 21;
// Ball radius of the snooker model, in whose units the file is written.
constexpr double MODEL_BALL_RADIUS = 0.02625;
// Gap between neighbouring reds (and between the pink and the apex red), in
// model units: close, never touching.
constexpr double MODEL_RED_GAP = 0.00002;

// The rack file nests three levels deep.
constexpr int MAX_JSON_DEPTH = 16;
struct TooDeep {};

bool parse_id(const std::string& key, int& id) {
    const char* first = key.data();
    const char* last = first + key.size();
    auto [ptr, ec] = std::from_chars(first, last, id);
    return ec == std::errc() && ptr == last && !key.empty() && id >= 0 && id <= MAX_BALL_ID;
}

SnookerRackFile failed(std::string why) {
    SnookerRackFile out;
    out.error = std::move(why);
    return out;
}

}  // namespace

std::string SnookerRack::default_path() {
    return std::string(VELK_RES_ROOT) + "/models/snooker_asset_spec.json";
}

namespace {
std::string& path_in_use() {
    static std::string path = SnookerRack::default_path();
    return path;
}
}  // namespace

const std::string& SnookerRack::path() { return path_in_use(); }

void SnookerRack::set_path(std::string path) { path_in_use() = std::move(path); }

SnookerRackFile SnookerRack::parse(const std::string& text) {
    if (text.size() > MAX_FILE_BYTES) return failed(fmt::format("larger than {} bytes", MAX_FILE_BYTES));
    nlohmann::json doc;
    try {
        // Nesting deeper than any rack file is refused before it is built.
        doc = nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > MAX_JSON_DEPTH) throw TooDeep{};
            return true;
        });
    } catch (const nlohmann::json::exception&) {
        return failed("not valid JSON");
    } catch (const TooDeep&) {
        return failed(fmt::format("nested deeper than {} levels", MAX_JSON_DEPTH));
    }
    if (!doc.is_object() || !doc.contains("rack") || !doc["rack"].is_object())
        return failed("no \"rack\" object");
    SnookerRackFile out;
    bool any_object_ball = false;
    for (const auto& [key, value] : doc["rack"].items()) {
        int id = -1;
        if (!parse_id(key, id)) return failed(fmt::format("\"{}\" is not a ball id", key));
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
            return failed(fmt::format("ball {}: the position is not [x, y]", key));
        const Vec2 p = Vec2{value[0].get<double>(), value[1].get<double>()} * Snooker::SCALE;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return failed(fmt::format("ball {}: the position is not finite", key));
        out.balls[id] = p;
        any_object_ball = any_object_ball || id > 0;
    }
    if (!any_object_ball) return failed("the rack holds no object ball");
    return out;
}

SnookerRackFile SnookerRack::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed(fmt::format("{} could not be opened", path));
    // Read in pieces up to just past the limit, so a huge file costs no more.
    std::string text;
    char buffer[1 << 16];
    while (in && text.size() <= MAX_FILE_BYTES) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    SnookerRackFile out = parse(text);
    if (!out.ok()) out.error = fmt::format("{}: {}", path, out.error);
    return out;
}

std::map<int, Vec2> SnookerRack::on_spots() {
    std::map<int, Vec2> rack;
    rack[0] = Snooker::HEAD;
    for (int id : Snooker::COLORS) rack[id] = *Snooker::spot(id);
    // Reds: rows of 1 to 5 from just behind the pink toward the black.
    const double step = 2.0 * MODEL_BALL_RADIUS + MODEL_RED_GAP;
    const double row_dx = step * std::sqrt(3.0) / 2.0;
    const Vec2 apex = *Snooker::spot(20) + Vec2{step * Snooker::SCALE, 0.0};
    int id = 1;
    for (int row = 0; row < 5; ++row) {
        for (int j = 0; j <= row; ++j) {
            const Vec2 model_offset{row * row_dx, (j - row / 2.0) * step};
            rack[id++] = apex + model_offset * Snooker::SCALE;
        }
    }
    return rack;
}

const std::map<int, Vec2>& SnookerRack::for_play(const std::string& path) {
    // Keyed by path; entries are never erased, so references stay valid.
    static std::map<std::string, std::map<int, Vec2>> racks;
    auto it = racks.find(path);
    if (it != racks.end()) return it->second;
    const SnookerRackFile file = read(path);
    if (file.ok()) return racks.emplace(path, file.balls).first->second;
    log_error(fmt::format("snooker rack: {}; the balls are set on their spots", file.error));
    return racks.emplace(path, on_spots()).first->second;
}

}  // namespace velk
