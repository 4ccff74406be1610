// Whole games of every mode played headless on the game's own tables. The shooter
// aims at the nearest legal ball with a seeded random power and spin; the
// table is kept the way the match controller keeps it (re-spots, ball in
// hand, the carom cue balls swapped at a turn change), and the rules' state
// is checked against the table after every shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "game/game_constants.h"
#include "game/random/rng.h"
#include "game/rules/ball_placement.h"
#include "game/rules/carom_rules.h"
#include "game/rules/nine_ball_rules.h"
#include "game/rules/rules_factory.h"
#include "game/rules/shot_report_builder.h"
#include "game/rules/snooker_rack.h"
#include "game/rules/snooker_rules.h"
#include "game/snooker_geometry.h"
#include "physics/error_log.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

constexpr int GAMES = 50;
constexpr int SHOT_CAP = 1500;
constexpr double SETTLE_LIMIT = 120.0;  // simulated seconds
constexpr double FRAME_DT = 0.05;

// The game's own tables and snooker rack, under the build's resource root.
std::string resource(const char* name) { return std::string(VELK_RES_ROOT) + "/" + name; }

// The table's own start for a ruleset without a rack: a 15-ball triangle on
// the foot spot with the 8 in its centre.
std::map<int, Vec2> pool_triangle() {
    const double step = 2.0 * C::R + GC::NINE_RACK_GAP;
    const double dx = step * std::sqrt(3.0) / 2.0;
    std::map<int, Vec2> rack;
    int next = 1;
    for (int row = 0; row < 5; ++row) {
        for (int j = 0; j <= row; ++j) {
            const Vec2 p{GC::FOOT_SPOT.x + row * dx, (j - row / 2.0) * step};
            if (row == 2 && j == 1) {
                rack[8] = p;
                continue;
            }
            if (next == 8) ++next;
            rack[next++] = p;
        }
    }
    return rack;
}

// The frame or game score of the modes that keep one; zeros otherwise.
std::array<int, 2> scores_of(const Ruleset& r) {
    if (auto* s = dynamic_cast<const SnookerRules*>(&r)) return s->scores;
    if (auto* c = dynamic_cast<const CaromRules*>(&r)) return c->scores;
    return {0, 0};
}

class HeadlessGame {
public:
    HeadlessGame(std::string_view mode, const TableLayout& layout, uint64_t seed)
        : rules_(RulesFactory::create(mode)), layout_(layout), rng_(seed) {
        snooker_ = dynamic_cast<SnookerRules*>(rules_.get());
        carom_ = RulesFactory::is_carom(mode);
        if (auto* nine = dynamic_cast<NineBallRules*>(rules_.get())) nine->three_fouls_lose = seed % 2 == 1;
        rules_->new_game(0);
        table_ = rules_->initial_rack(int64_t(seed));
        if (table_.empty()) table_ = pool_triangle();
        if (!snooker_ && !carom_) {
            // The break is played from the head spot.
            table_[0] = GC::HEAD_SPOT;
            rules_->ball_in_hand = false;
        }
    }

    Ruleset& rules() { return *rules_; }
    int shots() const { return shots_; }

    // One shot, judged and applied; the checks run as it goes.
    void play_shot() {
        ++shots_;
        if (rules_->ball_in_hand) place_cue_ball();
        ASSERT_TRUE(table_.contains(0)) << "no cue ball to shoot";

        const int target = choose_target();
        const Vec2 cue = table_[0];
        double angle = rng_.range(-0.03, 0.03);
        if (target >= 0) {
            const Vec2 d = table_[target] - cue;
            angle += std::atan2(d.y, d.x);
        }
        const Vec2 dir{std::cos(angle), std::sin(angle)};
        const double speed = rng_.range(0.15, 1.0) * GC::MAX_CUE_SPEED;
        const Vec2 tip{rng_.range(-0.3, 0.3) * C::R, rng_.range(-0.3, 0.3) * C::R};

        sim_.reset();
        sim_.table = &layout_;
        sim_.log_collisions = true;
        for (const auto& [id, p] : table_) sim_.add_ball(id, p);
        const LogSnapshot snap = Builder::snapshot(sim_);
        ASSERT_EQ(sim_.strike(0, dir, speed, tip), SimError::OK) << sim_.last_error;
        while (sim_.balls_moving() && sim_.time < SETTLE_LIMIT) sim_.advance(FRAME_DT);
        ASSERT_FALSE(sim_.balls_moving()) << "the balls never came to rest";

        ShotReport report = Builder::build(sim_, snap, rules_->is_break_shot());
        if (snooker_ && snooker_->needs_color()) report.called_ball = snooker_->selected_color;

        const BallSet down_before = rules_->down;
        const std::array<int, 2> scores_before = scores_of(*rules_);
        const int player_before = rules_->current_player;

        const ShotResult result = rules_->apply_shot(report);
        ++messages_[result.message_id];
        if (result.game_over) reason_ = result.reason;

        // What went down only grows; the decider brings the black back.
        for (int id : down_before) {
            const bool decider_black =
                snooker_ && id == 21 && result.message_id == SnookerRules::MSG_SN_DECIDER;
            EXPECT_TRUE(rules_->down.contains(id) || decider_black) << "ball " << id << " came back";
        }
        const std::array<int, 2> scores = scores_of(*rules_);
        EXPECT_GE(scores[0], scores_before[0]);
        EXPECT_GE(scores[1], scores_before[1]);
        if (snooker_ || carom_) {
            // The shooter gains the points, the opponent the penalty.
            const auto me = size_t(player_before);
            EXPECT_EQ(scores[me] - scores_before[me], result.points);
            EXPECT_EQ(scores[1 - me] - scores_before[1 - me], result.penalty_points);
        }
        EXPECT_EQ(result.shooter, player_before);
        EXPECT_EQ(result.game_over, rules_->phase == Phase::GAME_OVER);
        if (result.game_over) {
            EXPECT_EQ(rules_->winner, result.winner);
            EXPECT_TRUE(result.winner == 0 || result.winner == 1);
            EXPECT_EQ(rules_->game_over_reason, result.reason);
            return;
        }
        EXPECT_EQ(rules_->current_player, result.next_player);

        apply_to_table(report, result);
        if (carom_ && rules_->current_player != player_before) std::swap(table_[0], table_[1]);

        // Every object ball is on the table or down, never both, never neither.
        for (int id : rules_->ball_ids())
            EXPECT_NE(table_.contains(id), rules_->down.contains(id)) << "ball " << id;
        // A lost cue ball comes back in hand.
        EXPECT_TRUE(table_.contains(0) || rules_->ball_in_hand) << "the cue ball is gone";
    }

    // How often each message was the verdict.
    const std::map<std::string, int>& messages() const { return messages_; }
    // The reason of a finished game, empty while it runs.
    const std::string& reason() const { return reason_; }

private:
    std::unique_ptr<Ruleset> rules_;
    const TableLayout& layout_;
    Rng rng_;
    TableSim sim_;
    SnookerRules* snooker_ = nullptr;
    bool carom_ = false;
    std::map<int, Vec2> table_;  // every ball on the bed, the cue ball included
    int shots_ = 0;
    std::string reason_;
    std::map<std::string, int> messages_;

    std::vector<Vec2> others(int except) const {
        std::vector<Vec2> out;
        for (const auto& [id, p] : table_)
            if (id != except) out.push_back(p);
        return out;
    }

    int nearest(Vec2 from, const std::vector<int>& ids) const {
        int best = -1;
        double best_d = INFINITY;
        for (int id : ids) {
            auto it = table_.find(id);
            if (id == 0 || it == table_.end()) continue;
            const double d = (it->second - from).length();
            if (d < best_d) best = id, best_d = d;
        }
        return best;
    }

    int choose_target() {
        const Vec2 cue = table_[0];
        if (snooker_ && snooker_->needs_color()) {
            const int colour = nearest(cue, {Snooker::COLORS.begin(), Snooker::COLORS.end()});
            if (colour >= 0) {
                EXPECT_TRUE(snooker_->nominate_color(colour)) << colour;
            }
        }
        const std::vector<int> legal = rules_->legal_first_contacts(rules_->current_player);
        int target = nearest(cue, legal);
        if (target < 0) {
            std::vector<int> any;
            for (const auto& [id, p] : table_) any.push_back(id);
            target = nearest(cue, any);
        }
        return target;
    }

    void place_cue_ball() {
        const bool behind = rules_->ball_in_hand_behind_head_string;
        Vec2 start = snooker_ ? Snooker::HEAD : GC::HEAD_SPOT;
        if (table_.contains(0) && !behind) start = table_[0];
        const std::vector<Vec2> rest = others(0);
        if (snooker_) start = free_d(rest);
        if (!Placement::is_valid(start, layout_, rest, behind))
            start = Placement::free_spot(start, {-1, 0}, layout_, rest);
        table_[0] = start;
    }

    Vec2 free_d(const std::vector<Vec2>& rest) const {
        if (Placement::is_valid(Snooker::HEAD, layout_, rest, true)) return Snooker::HEAD;
        for (int i = 0; i <= 24; ++i)
            for (int j = 0; j <= 32; ++j) {
                const Vec2 p{Snooker::BAULK - Snooker::D_RADIUS * i / 24.0,
                             Snooker::D_RADIUS * (j / 16.0 - 1.0)};
                if (Placement::is_valid(p, layout_, rest, true)) return p;
            }
        return Snooker::HEAD;
    }

    Vec2 snooker_respot(int id, const std::vector<Vec2>& rest) const {
        const Vec2 own = *Snooker::spot(id);
        if (Placement::is_valid(own, layout_, rest, false)) return own;
        for (int colour = 21; colour >= 16; --colour)
            if (Placement::is_valid(*Snooker::spot(colour), layout_, rest, false))
                return *Snooker::spot(colour);
        for (double sign : {1.0, -1.0})
            for (int k = 0; k < 6000; ++k) {
                const Vec2 p = own + Vec2{sign * 0.001 * k, 0.0};
                if (Placement::is_valid(p, layout_, rest, false)) return p;
            }
        return own;
    }

    void apply_to_table(const ShotReport& report, const ShotResult& result) {
        for (const SimBall& b : sim_.balls) {
            const bool off = std::find(report.balls_off_table.begin(), report.balls_off_table.end(), b.id) !=
                             report.balls_off_table.end();
            if (b.state == SimBall::POCKETED || off || !layout_.in_bounds(b.pos()))
                table_.erase(b.id);
            else
                table_[b.id] = b.pos();
        }
        std::vector<int> respot = result.respot;
        if (snooker_) std::sort(respot.rbegin(), respot.rend());
        for (int id : respot) {
            const std::vector<Vec2> rest = others(id);
            table_[id] = snooker_ ? snooker_respot(id, rest)
                                  : Placement::free_spot(GC::FOOT_SPOT, {1, 0}, layout_, rest);
        }
    }
};

// Keeps the simulation's error texts (penetrations, balls off the table)
// out of the test output.
class QuietErrors {
public:
    QuietErrors() {
        previous_ = set_error_sink([](std::string_view) {});
    }
    ~QuietErrors() { set_error_sink(previous_); }

private:
    ErrorSink previous_;
};

// Points the snooker ruleset at a rack file for the scope.
class RackFileInUse {
public:
    explicit RackFileInUse(std::string path) : saved_(SnookerRack::path()) {
        SnookerRack::set_path(std::move(path));
    }
    ~RackFileInUse() { SnookerRack::set_path(saved_); }

private:
    std::string saved_;
};

struct ModeCase {
    const char* mode;
    const char* layout;
    std::set<std::string> reasons;  // every reason a finished game may carry
};

// Test names and failures show the mode, not the record's bytes.
void PrintTo(const ModeCase& mc, std::ostream* os) { *os << mc.mode; }

class HeadlessGames : public ::testing::TestWithParam<ModeCase> {};

TEST_P(HeadlessGames, FiftySeeds) {
    const ModeCase& mc = GetParam();
    TableLayout layout;
    ASSERT_TRUE(layout.load_json(resource(mc.layout)));
    RackFileInUse rack(SnookerRack::default_path());
    QuietErrors quiet;

    int finished = 0;
    int shots = 0;
    std::map<std::string, int> by_reason, messages;
    for (uint64_t seed = 1; seed <= GAMES; ++seed) {
        SCOPED_TRACE(::testing::Message() << mc.mode << " seed " << seed);
        HeadlessGame game(mc.mode, layout, seed * 7919);
        while (game.rules().phase != Phase::GAME_OVER && game.shots() < SHOT_CAP) {
            game.play_shot();
            // The first fault is enough: the trace names the mode and seed.
            if (::testing::Test::HasFailure()) return;
        }
        shots += game.shots();
        for (const auto& [key, n] : game.messages()) messages[key] += n;
        if (game.rules().phase != Phase::GAME_OVER) continue;
        ++finished;
        ++by_reason[game.reason()];
        EXPECT_TRUE(mc.reasons.contains(game.reason())) << "reason '" << game.reason() << "'";
        // A finished game stays finished.
        const ShotResult late = game.rules().apply_shot(ShotReport{});
        EXPECT_EQ(late.message_id, Ruleset::MSG_GAME_ALREADY_OVER);
        EXPECT_EQ(late.reason, game.reason());
        EXPECT_EQ(game.rules().apply_timeout(true).message_id, Ruleset::MSG_GAME_ALREADY_OVER);
        EXPECT_EQ(game.rules().forfeit(game.rules().winner).message_id, Ruleset::MSG_GAME_ALREADY_OVER);
        EXPECT_EQ(game.rules().phase, Phase::GAME_OVER);
        EXPECT_EQ(game.rules().game_over_reason, game.reason());
    }
    // Games that never end would mean the driver does not really play.
    EXPECT_GT(finished, 0);
    std::string summary;
    for (const auto& [key, n] : by_reason) summary += " " + key + "=" + std::to_string(n);
    summary += ";";
    for (const auto& [key, n] : messages) summary += " " + key + "=" + std::to_string(n);
    std::printf("%s: %d of %d games finished, %d shots;%s\n", mc.mode, finished, GAMES, shots,
                summary.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, HeadlessGames,
    ::testing::Values(ModeCase{"8ball",
                               "scripts/physics/table_layout.json",
                               {"REASON_EIGHT_POCKETED", "REASON_EIGHT_EARLY", "REASON_EIGHT_AND_SCRATCH",
                                "REASON_EIGHT_FOUL", "REASON_EIGHT_OFF_TABLE", "REASON_EIGHT_WRONG_POCKET"}},
                      ModeCase{"9ball",
                               "scripts/physics/table_layout.json",
                               {"REASON_NINE_POCKETED", "REASON_NINE_THREE_FOULS"}},
                      ModeCase{"snooker", "scripts/game/snooker_layout.json", {"REASON_SN_SCORE"}},
                      ModeCase{"carom", "scripts/game/carom_layout.json", {"REASON_CAROM_TARGET"}},
                      ModeCase{"carom3", "scripts/game/carom_layout.json", {"REASON_CAROM_TARGET"}}),
    [](const auto& info) {
        return std::string(info.param.mode[0] == '8'   ? "eight"
                           : info.param.mode[0] == '9' ? "nine"
                                                       : info.param.mode);
    });

}  // namespace
}  // namespace velk
