// Play on the three extracted tables: breaks of the full rack and long runs
// of random strokes must come to rest on the table, with no ball leaving it,
// sinking into a cushion or running the event loop out.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assetgen/ball_models.h"
#include "game/game_constants.h"
#include "game/random/rng.h"
#include "game/snooker_geometry.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

constexpr double FRAME = 1.0 / 60.0;
constexpr double REST_LIMIT = 60.0;  // simulated seconds a shot may take

enum class Table { POOL, SNOOKER, CAROM };

const char* file_of(Table t) {
    switch (t) {
        case Table::POOL:
            return "scripts/physics/table_layout.json";
        case Table::SNOOKER:
            return "scripts/game/snooker_layout.json";
        case Table::CAROM:
            return "scripts/game/carom_layout.json";
    }
    return "";
}

const char* name_of(Table t) {
    switch (t) {
        case Table::POOL:
            return "pool";
        case Table::SNOOKER:
            return "snooker";
        case Table::CAROM:
            return "carom";
    }
    return "";
}

TableLayout load(Table t) {
    TableLayout layout;
    EXPECT_TRUE(layout.load_json((fs::path(VELK_SOURCE_RES) / file_of(t)).string()));
    return layout;
}

// The start positions the game uses: the pool ball model's rack spread
// about the foot spot, the snooker asset description scaled, the carom spots.
std::map<int, Vec2> rack(Table t) {
    std::map<int, Vec2> out;
    switch (t) {
        case Table::POOL:
            for (const auto& [id, p] : assetgen::pool_rack_positions())
                out[id] = id == 0 ? p : GC::FOOT_SPOT + (p - GC::FOOT_SPOT) * GC::BALL_VISUAL_SCALE;
            break;
        case Table::SNOOKER: {
            std::ifstream in(fs::path(VELK_RES_ROOT) / "models" / "snooker_asset_spec.json");
            const auto doc = nlohmann::json::parse(in);
            for (const auto& [key, p] : doc["rack"].items())
                out[std::stoi(key)] = Vec2{p[0].get<double>(), p[1].get<double>()} * Snooker::SCALE;
            break;
        }
        case Table::CAROM:
            out = {{0, {-0.635, -0.18}}, {1, {-0.635, 0.18}}, {3, {0.635, 0.0}}};
            break;
    }
    return out;
}

struct Outcome {
    bool rested = false;
    int pocketed = 0;
};

// Runs the shot frame by frame to rest and checks the table afterwards.
Outcome run_to_rest(TableSim& sim, const TableLayout& layout, const std::string& what) {
    Outcome o;
    const size_t pocketed_before = sim.pocketed.size();
    const double start = sim.time;
    while (sim.balls_moving() && sim.time - start < REST_LIMIT) sim.advance(FRAME);
    o.rested = !sim.balls_moving();
    o.pocketed = static_cast<int>(sim.pocketed.size() - pocketed_before);
    EXPECT_TRUE(o.rested) << what << ": still moving after " << REST_LIMIT << " s";
    for (const auto& e : sim.errors) {
        EXPECT_EQ(e.find("left the table"), std::string::npos) << what << ": " << e;
        EXPECT_EQ(e.find("penetrates"), std::string::npos) << what << ": " << e;
        EXPECT_EQ(e.find("too many events"), std::string::npos) << what << ": " << e;
    }
    EXPECT_EQ(sim.last_error.find("too many events"), std::string::npos) << what << ": " << sim.last_error;
    for (const auto& b : sim.balls) {
        if (b.state == SimBall::POCKETED) continue;
        EXPECT_TRUE(layout.in_bounds(b.px, b.py))
            << what << ": ball " << b.id << " at " << b.px << ", " << b.py;
    }
    return o;
}

std::unique_ptr<TableSim> racked_sim(const TableLayout& layout, const std::map<int, Vec2>& balls) {
    auto sim = std::make_unique<TableSim>();
    sim->table = &layout;
    for (const auto& [id, p] : balls) sim->add_ball(id, p);
    return sim;
}

// The ball the break aims at: the pool apex, the nearest red, the carom red.
Vec2 break_target(Table t, const std::map<int, Vec2>& balls) {
    if (t == Table::CAROM) return balls.at(3);
    Vec2 best = balls.at(1);
    for (int id = 1; id <= 15; ++id)
        if (balls.count(id) && balls.at(id).x < best.x) best = balls.at(id);
    return best;
}

class TablePlay : public ::testing::TestWithParam<Table> {};

// Full-rack breaks with the cue ball leaving at 6 m/s from a spot along the
// head string, aimed at the front ball with a little noise in the aim and the
// tip offset per seed.
TEST_P(TablePlay, BreakComesToRestOnTheTable) {
    const Table t = GetParam();
    const TableLayout layout = load(t);
    auto balls = rack(t);
    const Vec2 target = break_target(t, balls);
    // Cue speed for a centre hit that sends the ball off at 6 m/s.
    const double cue_speed = 6.0 * (1.0 + C::M_BALL / C::M_CUE) / 2.0;
    const int seeds = 20;
    int with_pot = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        Rng rng(static_cast<uint64_t>(seed));
        balls[0].y = t == Table::CAROM ? balls.at(0).y : rng.range(-0.25, 0.25) * layout.nose_y;
        auto sim = racked_sim(layout, balls);
        const Vec2 to = target - balls.at(0);
        const double a = std::atan2(to.y, to.x) + rng.range(-0.004, 0.004);
        const Vec2 offset{rng.range(-0.1, 0.1) * C::R, rng.range(-0.2, 0.2) * C::R};
        ASSERT_EQ(sim->strike(0, {std::cos(a), std::sin(a)}, cue_speed, offset), SimError::OK)
            << sim->last_error;
        const Outcome o =
            run_to_rest(*sim, layout, std::string(name_of(t)) + " break seed " + std::to_string(seed));
        if (o.pocketed > 0) ++with_pot;
    }
    RecordProperty("breaks_with_a_pot", with_pot);
    if (t == Table::POOL) {
        EXPECT_GT(with_pot, seeds / 2) << with_pot << " of " << seeds << " breaks pocketed a ball";
    }
}

// A ball sent straight at a pocket's mouth from in front of it, up to 40
// degrees off its normal, drops into that pocket.
TEST_P(TablePlay, EveryPocketTakesABallSentAtIt) {
    const Table t = GetParam();
    const TableLayout layout = load(t);
    for (const Pocket& p : layout.pockets) {
        const Vec2 mid{(p.ax + p.bx) / 2, (p.ay + p.by) / 2};
        for (double deg : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
            for (double speed : {1.0, 4.0}) {
                const double a = std::atan2(p.ny, p.nx) + deg * M_PI / 180.0;
                const Vec2 from = mid + Vec2{std::cos(a), std::sin(a)} * 0.5;
                const std::string what =
                    p.name + " from " + std::to_string(deg) + " deg at " + std::to_string(speed);
                auto sim = racked_sim(layout, {{0, from}});
                ASSERT_EQ(sim->strike(0, (mid - from) / (mid - from).length(), speed, {0, 0}), SimError::OK);
                run_to_rest(*sim, layout, what);
                ASSERT_EQ(sim->pocketed.size(), 1u) << what;
                EXPECT_EQ(sim->pocketed[0].pocket, p.name) << what;
            }
        }
    }
}

// 200 random strokes in a row from the rack: any direction, speed, tip
// offset and a little elevation; a pocketed cue ball comes back on a free
// spot, and a cleared table is racked again.
TEST_P(TablePlay, RandomStrokesComeToRestOnTheTable) {
    const Table t = GetParam();
    const TableLayout layout = load(t);
    const auto balls = rack(t);
    Rng rng(20261231u + static_cast<uint64_t>(t));
    auto sim = racked_sim(layout, balls);
    int pots = 0;
    for (int stroke = 0; stroke < 200; ++stroke) {
        const std::string what = std::string(name_of(t)) + " stroke " + std::to_string(stroke);
        int left = 0;
        for (const auto& b : sim->balls)
            if (b.id != 0 && b.state != SimBall::POCKETED) ++left;
        if (left == 0) sim = racked_sim(layout, balls);
        SimBall* cue = sim->get_ball(0);
        if (cue->state == SimBall::POCKETED) {
            // Back on the first free spot along the head string.
            for (double y = 0.0;; y += 2.5 * C::R) {
                const Vec2 p{balls.at(0).x, y};
                bool free = true;
                for (const auto& b : sim->balls)
                    if (b.id != 0 && b.state != SimBall::POCKETED && (b.pos() - p).length() < 2.2 * C::R)
                        free = false;
                if (free) {
                    sim->add_ball(0, p);
                    break;
                }
            }
        }
        const double a = rng.range(-M_PI, M_PI);
        const double speed = rng.range(0.3, 6.0);
        const double r = 0.5 * C::R * std::sqrt(rng.next_double());
        const double phi = rng.range(-M_PI, M_PI);
        const double elevation = rng.range(0.0, 0.25);
        ASSERT_EQ(sim->strike(0, {std::cos(a), std::sin(a)}, speed, {r * std::cos(phi), r * std::sin(phi)},
                              elevation),
                  SimError::OK)
            << what << ": " << sim->last_error;
        pots += run_to_rest(*sim, layout, what).pocketed;
        if (::testing::Test::HasFailure()) break;
    }
    if (t != Table::CAROM) {
        EXPECT_GT(pots, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, TablePlay, ::testing::Values(Table::POOL, Table::SNOOKER, Table::CAROM),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace velk
