#include "physics/table_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/poly_roots.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

namespace {

constexpr double R = C::R;
constexpr double PI = std::numbers::pi;

TableLayout fixture(const char* name) {
    TableLayout t;
    EXPECT_TRUE(t.load_json(std::string(VELK_FIXTURES) + "/physics/" + name)) << name;
    return t;
}

struct Quiet {
    std::vector<std::string> texts;
    ErrorSink old;
    Quiet() {
        old = set_error_sink([this](std::string_view t) { texts.emplace_back(t); });
    }
    ~Quiet() { set_error_sink(old); }
};

void roll(SimBall& b, double vx, double vy) { b.set_motion(vx, vy, -vy / R, vx / R, 0); }

int count_entries(const TableSim& sim, int id) {
    int n = 0;
    for (const PocketEntry& e : sim.pocketed) n += e.id == id;
    return n;
}

struct Lcg {
    std::uint64_t s;
    double next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * 0x1.0p-53;
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

double kinetic(const SimBall& b) {
    return 0.5 * C::M_BALL * (b.vx * b.vx + b.vy * b.vy) +
           0.5 * C::I_BALL * (b.wx * b.wx + b.wy * b.wy + b.wz * b.wz);
}

}  // namespace

TEST(TableEvents, QuadraticRoots) {
    struct Case {
        double a, b, c;
        std::vector<double> roots;
    } cases[] = {
        {1, -3, 2, {1, 2}}, {0, 2, -1, {0.5}},   {0, 0, 1, {}},       {1, 0, 1, {}},
        {1, 0, 0, {0}},     {-1, 0, 4, {-2, 2}}, {1, 2, 1, {-1, -1}},
    };
    for (const Case& c : cases) {
        double out[2];
        const int n = TableEvents::quadratic_roots(c.a, c.b, c.c, out);
        ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.a << " " << c.b << " " << c.c;
        for (int k = 0; k < n; ++k) EXPECT_NEAR(out[k], c.roots[k], 1e-12);
    }
}

TEST(TableEvents, SegmentVertexAndPocketTimes) {
    Seg s;  // the right cushion of a box, acting toward -x
    s.ax = 1.27;
    s.ay = -0.635;
    s.bx = 1.27;
    s.by = 0.635;
    s.ux = 0;
    s.uy = 1;
    s.nx = -1;
    s.ny = 0;
    s.length = 1.27;
    const double INF = std::numeric_limits<double>::infinity();
    struct Case {
        TableEvents::Kinematics k;
        double window, want;
    } cases[] = {
        {{{0, 0}, {1, 0}, {0, 0}}, 5, 1.27 - R},
        {{{0, 0}, {1, 0}, {0, 0}}, 1.0, INF},      // beyond the window
        {{{0, 0}, {-1, 0}, {0, 0}}, 5, INF},       // moving away
        {{{1.28, 0}, {0.5, 0}, {0, 0}}, 5, 0.0},   // behind the line, outward: now
        {{{1.28, 0}, {-0.5, 0}, {0, 0}}, 5, INF},  // behind, already coming back
        {{{0, 0.9}, {1, 0}, {0, 0}}, 5, INF},      // past the segment's end
        {{{0, 0}, {1, 0}, {-0.2, 0}}, 5, (1 - std::sqrt(1 - 0.4 * (1.27 - R))) / 0.2},
        {{{1.0, 0}, {1, 0}, {-4, 0}}, 5, INF},  // turns back short of it
    };
    for (const Case& c : cases) {
        const double t = TableEvents::segment_time(s, c.k, c.window);
        if (std::isinf(c.want)) {
            EXPECT_TRUE(std::isinf(t)) << c.k.p.x << " " << c.k.v.x;
        } else {
            EXPECT_NEAR(t, c.want, 1e-12) << c.k.p.x << " " << c.k.v.x;
        }
    }
    // A point straight ahead is reached when the centre is R from it.
    EXPECT_NEAR(TableEvents::vertex_time({1, 0}, {{0, 0}, {2, 0}, {0, 0}}, 5), (1 - R) / 2, 1e-12);
    EXPECT_TRUE(std::isinf(TableEvents::vertex_time({1, 0.05}, {{0, 0}, {2, 0}, {0, 0}}, 5)));
    EXPECT_EQ(TableEvents::vertex_time({R, 0}, {{0, 0}, {0.1, 0}, {0, 0}}, 5), 0.0);

    Pocket p;  // a mouth on y = 0.635 between x = -0.08 and 0.08
    p.ax = -0.08;
    p.ay = 0.635;
    p.bx = 0.08;
    p.by = 0.635;
    p.ux = 1;
    p.uy = 0;
    p.nx = 0;
    p.ny = -1;
    p.length = 0.16;
    EXPECT_NEAR(TableEvents::pocket_time(p, {{0, 0}, {0, 1}, {0, 0}}, 5), 0.635 + R, 1e-12);
    EXPECT_NEAR(TableEvents::pocket_time(p, {{0.08 + R, 0}, {0, 1}, {0, 0}}, 5), 0.635 + R, 1e-12);
    EXPECT_TRUE(std::isinf(TableEvents::pocket_time(p, {{0.08 + R + 1e-6, 0}, {0, 1}, {0, 0}}, 5)));
}

TEST(TableEvents, BoxCushionWorkedExample) {
    const TableLayout box = fixture("box_table.json");
    TableSim sim;
    sim.table = &box;
    sim.log_collisions = true;
    SimBall& b = sim.add_ball_xy(0, 0, 0);
    roll(b, 1, 0);
    sim.advance(2.0);
    ASSERT_FALSE(sim.cushion_log.empty());
    const CushionEntry& e = sim.cushion_log[0];
    EXPECT_EQ(e.kind, "segment");
    EXPECT_EQ(e.idx, 2);  // Cushion_Right
    EXPECT_EQ(e.id, 0);
    EXPECT_NEAR(e.t, 1.317278, 5e-7);
    EXPECT_NEAR(e.pre[0], 0.870775, 5e-7);
    EXPECT_EQ(e.nx, -1.0);
    EXPECT_LT(e.post[0], 0.0);
    EXPECT_EQ(sim.cushion_count, 1);
    EXPECT_TRUE(sim.errors.empty());
}

TEST(TableEvents, CentreRollIsNotSearched) {
    // Inside the inner rectangle for its whole window: no table search at all.
    const TableLayout box = fixture("box_table.json");
    TableSim sim;
    sim.table = &box;
    sim.profile = true;
    roll(sim.add_ball_xy(0, 0, 0), 0.3, 0.1);
    sim.advance(10.0);
    EXPECT_EQ(sim.cushion_count, 0);
    EXPECT_EQ(sim.prof_table_calls, 1);
    EXPECT_EQ(sim.stats_cache_recomputes, 1);
}

TEST(TableEvents, SidePocketWorkedExample) {
    const TableLayout side = fixture("side_pocket.json");
    TableSim sim;
    sim.table = &side;
    roll(sim.add_ball_xy(4, 0, 0), 0, 1);
    sim.advance(2.0);
    const SimBall& b = *sim.get_ball(4);
    EXPECT_EQ(b.state, SimBall::POCKETED);
    EXPECT_EQ(b.pocket_index, 0);
    EXPECT_NEAR(b.pocket_time, 0.696639, 5e-7);
    EXPECT_NEAR(b.px, 0.0, 1e-15);
    EXPECT_NEAR(b.py, 0.672835, 5e-7);
    EXPECT_GT(b.vy, 0.0);  // keeps its entry velocity
    ASSERT_EQ(sim.pocketed.size(), 1u);
    EXPECT_EQ(sim.pocketed[0].pocket, "Side_T");
    EXPECT_EQ(sim.pocketed[0].id, 4);
    EXPECT_NEAR(sim.pocketed[0].t, 0.696639, 5e-7);
}

TEST(TableEvents, JawPointIsAVertex) {
    const TableLayout corner = fixture("corner_pocket.json");
    ASSERT_EQ(corner.vertices[8], (Vec2{1.19, 0.635}));
    TableSim sim;
    sim.table = &corner;
    sim.log_collisions = true;
    const double th = -67.5 * PI / 180;
    const Vec2 out{std::cos(th), std::sin(th)};
    const Vec2 start = corner.vertices[8] + out * 0.1;
    roll(sim.add_ball(0, start), -0.5 * out.x, -0.5 * out.y);
    sim.advance(0.5);
    ASSERT_FALSE(sim.cushion_log.empty());
    const CushionEntry& e = sim.cushion_log[0];
    EXPECT_EQ(e.kind, "vertex");
    EXPECT_EQ(e.idx, 8);
    EXPECT_NEAR(e.nx, out.x, 1e-9);
    EXPECT_NEAR(e.ny, out.y, 1e-9);
    // Rebounds along the line from the vertex to its centre.
    const double sp = std::hypot(e.post[0], e.post[1]);
    EXPECT_GT(sp, 0.1);
    EXPECT_NEAR(e.post[0] / sp, out.x, 1e-9);
    EXPECT_NEAR(e.post[1] / sp, out.y, 1e-9);
}

TEST(TableEvents, HoleRule) {
    const TableLayout side = fixture("side_pocket.json");
    {
        TableSim sim;
        sim.table = &side;
        sim.add_ball_xy(3, 0, 0.69);
        sim.advance(0.0);
        EXPECT_EQ(sim.get_ball(3)->state, SimBall::POCKETED);
        EXPECT_EQ(sim.get_ball(3)->pocket_index, 0);
        ASSERT_EQ(sim.pocketed.size(), 1u);
        EXPECT_EQ(sim.pocketed[0].pocket, "Side_T");
        sim.advance(1.0);
        EXPECT_EQ(sim.pocketed.size(), 1u);
    }
    {
        TableSim sim;
        sim.table = &side;
        sim.hole_rule = false;
        sim.add_ball_xy(3, 0, 0.69);
        sim.advance(0.5);
        EXPECT_EQ(sim.get_ball(3)->state, SimBall::STATIONARY);
        EXPECT_TRUE(sim.pocketed.empty());
    }
    {
        // A hole that matches no pocket: index -1, empty name.
        TableLayout t = side;
        t.holes[0].pocket_index = -1;
        TableSim sim;
        sim.table = &t;
        sim.add_ball_xy(3, 0, 0.69);
        sim.advance(0.0);
        EXPECT_EQ(sim.get_ball(3)->pocket_index, -1);
        ASSERT_EQ(sim.pocketed.size(), 1u);
        EXPECT_EQ(sim.pocketed[0].pocket, "");
    }
}

TEST(TableEvents, BallStoppingOverHoleDropsAtOnce) {
    // Stops short of the pocketing line but over the hole: it drops at the
    // instant it stops, not at the end of the call; also a ball that was
    // pocketed before and put back by its owner (its clock had stood still).
    const TableLayout side = fixture("side_pocket.json");
    for (const bool revived : {false, true}) {
        TableSim sim;
        sim.table = &side;
        SimBall& b = sim.add_ball_xy(2, 0, 0.5);
        if (revived) {
            b.pocket(-1, 0.0);
            sim.advance(1.0);
            b.state = SimBall::STATIONARY;
            b.pocket_index = -1;
            b.set_motion(0, 0, 0, 0, 0);
        }
        const double t0 = sim.time;
        const double v = std::sqrt(2 * C::ROLL_DECEL * 0.15);
        roll(b, 0, v);
        sim.advance(0.3);  // the stop falls inside a later call
        sim.advance(10.0);
        EXPECT_EQ(b.state, SimBall::POCKETED);
        EXPECT_NEAR(b.pocket_time, t0 + v / C::ROLL_DECEL, 1e-12) << revived;
        EXPECT_NEAR(b.py, 0.65, 1e-9);
        ASSERT_EQ(sim.pocketed.size(), 1u);
        EXPECT_EQ(sim.pocketed[0].t, b.pocket_time);
    }
}

TEST(TableEvents, DropWinsOverSameInstantContact) {
    // Ball 1 rests over the hole; ball 0 touches it and moves into it at the
    // same instant. The dropped ball is not set moving again.
    const TableLayout side = fixture("side_pocket.json");
    TableSim sim;
    sim.table = &side;
    sim.add_ball_xy(1, 0, 0.69);
    roll(sim.add_ball_xy(0, 0, 0.69 - 2 * R), 0, 0.5);
    sim.advance(2.0);
    const SimBall& b = *sim.get_ball(1);
    EXPECT_EQ(b.state, SimBall::POCKETED);
    EXPECT_EQ(b.pocket_time, 0.0);
    EXPECT_EQ(count_entries(sim, 1), 1);
    EXPECT_EQ(sim.collision_count, 0);
    EXPECT_EQ(count_entries(sim, 0), 1);
}

TEST(TableEvents, Validation) {
    Quiet quiet;
    const TableLayout box = fixture("box_table.json");
    struct Case {
        double beyond;
        bool validate;
        std::string text;
    } cases[] = {
        {0.081, true, "ball 3 left the table: (1.351000, 0.000000) at t=0.000000"},
        {0.079, true, ""},
        {0.081, false, ""},
        {0.02, true, "ball 3 penetrates a cushion: (1.290000, 0.000000) dist=0.020000 at t=0.000000"},
    };
    for (const Case& c : cases) {
        TableSim sim;
        sim.table = &box;
        sim.validate_state = c.validate;
        roll(sim.add_ball_xy(3, 1.27 + c.beyond, 0), 0, 0.1);
        sim.advance(0.0);
        if (c.text.empty()) {
            EXPECT_TRUE(sim.errors.empty()) << c.beyond << " " << sim.errors.size();
        } else {
            ASSERT_EQ(sim.errors.size(), 1u) << c.beyond;
            EXPECT_EQ(sim.errors[0], c.text);
        }
    }
    // A resting ball is looked at only at the instant it came to rest.
    TableSim sim;
    sim.table = &box;
    sim.add_ball_xy(3, 1.4, 0);
    sim.advance(0.1);
    EXPECT_TRUE(sim.errors.empty());
}

TEST(TableEvents, LeftTableTextSurvivesTheErrorCap) {
    Quiet quiet;
    const TableLayout box = fixture("box_table.json");
    TableSim sim;
    sim.table = &box;
    for (int k = 0; k < TableSim::MAX_ERRORS; ++k) sim._report_error("earlier");
    sim.add_ball_xy(5, 1.4, 0.0);
    ASSERT_EQ(sim.strike(5, {0, 1}, 0.05, {0, 0}), SimError::OK);
    sim.advance(0.05);
    sim.advance(0.05);
    ASSERT_EQ(sim.errors.size(), 51u);
    EXPECT_EQ(sim.errors.back().rfind("ball 5 left the table: (1.400000, ", 0), 0u);
    // The shot report reads the id as the second word.
    EXPECT_EQ(sim.errors.back().substr(5, 2), "5 ");
    // Another error is still dropped; the next stroke reports the ball again.
    sim._report_error("later");
    EXPECT_EQ(sim.errors.size(), 51u);
    ASSERT_EQ(sim.strike(5, {0, -1}, 0.05, {0, 0}), SimError::OK);
    sim.advance(0.05);
    EXPECT_EQ(sim.errors.size(), 52u);
}

TEST(TableEvents, TextsIgnoreTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    Quiet quiet;
    const std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const TableLayout box = fixture("box_table.json");
    TableSim sim;
    sim.table = &box;
    roll(sim.add_ball_xy(12, 1234.5, 0), 0, 0.1);
    sim.advance(0.0);
    std::locale::global(old);
    ASSERT_EQ(sim.errors.size(), 1u);
    EXPECT_EQ(sim.errors[0], "ball 12 left the table: (1234.500000, 0.000000) at t=0.000000");
}

TEST(TableEvents, RandomStrokesOnFixtureTables) {
    Quiet quiet;
    const TableLayout tables[] = {fixture("box_table.json"), fixture("side_pocket.json"),
                                  fixture("corner_pocket.json")};
    Lcg rng{20240601};
    int pocketings = 0, cushions = 0, contacts = 0;
    for (int run = 0; run < 200; ++run) {
        const TableLayout& t = tables[run % 3];
        TableSim sim;
        sim.table = &t;
        sim.log_collisions = true;
        const int nballs = 1 + run % 7;
        std::vector<Vec2> placed;
        while (static_cast<int>(placed.size()) < nballs) {
            const Vec2 p{rng.range(-t.nose_x + R + 0.01, t.nose_x - R - 0.01),
                         rng.range(-t.nose_y + R + 0.01, t.nose_y - R - 0.01)};
            bool free = true;
            for (Vec2 q : placed) free = free && (p - q).length() > 2 * R + 0.001;
            for (const Hole& h : t.holes) free = free && !h.contains(p);
            if (free) placed.push_back(p);
        }
        for (int k = 0; k < nballs; ++k) sim.add_ball(k, placed[k]);
        // Half the strokes on pocket tables go roughly toward the mouth.
        double ang = rng.range(0, 2 * PI);
        if (!t.pockets.empty() && rng.next() < 0.5) {
            const Pocket& pk = t.pockets[0];
            const Vec2 to = Vec2{0.5 * (pk.ax + pk.bx), 0.5 * (pk.ay + pk.by)} - placed[0];
            ang = std::atan2(to.y, to.x) + rng.range(-0.05, 0.05);
        }
        const double orad = 0.6 * R * std::sqrt(rng.next());
        const double oang = rng.range(0, 2 * PI);
        ASSERT_EQ(sim.strike(0, {std::cos(ang), std::sin(ang)}, rng.range(0, 6.0),
                             {orad * std::cos(oang), orad * std::sin(oang)}, rng.range(0, PI / 6)),
                  SimError::OK);
        double energy = 0;
        for (const SimBall& b : sim.balls) energy += kinetic(b);
        int calls = 0;
        while (sim.balls_moving() && calls < 2000) {
            sim.advance(0.05);
            ++calls;
            double e = 0;
            for (const SimBall& b : sim.balls)
                if (b.state != SimBall::POCKETED) e += kinetic(b);
            ASSERT_LE(e, energy * (1 + 1e-9) + 1e-15) << "run " << run;
            energy = e;
        }
        ASSERT_FALSE(sim.balls_moving()) << "run " << run;
        EXPECT_TRUE(sim.errors.empty()) << "run " << run << ": " << sim.errors.front();
        for (const SimBall& b : sim.balls) {
            EXPECT_EQ(count_entries(sim, b.id), b.state == SimBall::POCKETED ? 1 : 0) << "run " << run;
            if (b.state != SimBall::POCKETED) {
                EXPECT_GE(t.distance_to_cushions(b.px, b.py), R - C::PENETRATION_TOL) << "run " << run;
            }
        }
        for (const CushionEntry& e : sim.cushion_log) {
            EXPECT_GE(e.post[0] * e.nx + e.post[1] * e.ny, 0.0) << "run " << run;
            const double ke0 = e.pre[0] * e.pre[0] + e.pre[1] * e.pre[1];
            const double ke1 = e.post[0] * e.post[0] + e.post[1] * e.post[1];
            double r0 = 0, r1 = 0;
            for (int m = 2; m < 5; ++m) {
                r0 += e.pre[m] * e.pre[m];
                r1 += e.post[m] * e.post[m];
            }
            EXPECT_LE(C::M_BALL * ke1 + C::I_BALL * r1, (C::M_BALL * ke0 + C::I_BALL * r0) * (1 + 1e-9));
        }
        // Ball-ball contacts: the pair's energy does not grow either.
        for (const CollisionEntry& e : sim.collision_log) {
            double before = 0, after = 0;
            for (int m = 0; m < 10; ++m) {
                const double w = m % 5 < 2 ? C::M_BALL : C::I_BALL;
                before += w * e.pre[m] * e.pre[m];
                after += w * e.post[m] * e.post[m];
            }
            EXPECT_LE(after, before * (1 + 1e-9) + 1e-15) << "run " << run << " t " << e.t;
        }
        pocketings += static_cast<int>(sim.pocketed.size());
        cushions += static_cast<int>(sim.cushion_log.size());
        contacts += static_cast<int>(sim.collision_log.size());
    }
    // The sample reaches pockets and cushions, or it would show nothing.
    EXPECT_GT(pocketings, 10);
    EXPECT_GT(cushions, 200);
    EXPECT_GT(contacts, 20);
}

// Overlapping balls are pushed 2R apart when their contact is resolved; a
// ball against a cushion keeps its place and the other takes the overlap.
TEST(TableEvents, OverlapPushKeepsClearOfCushions) {
    Quiet quiet;
    const TableLayout box = fixture("box_table.json");
    const double wall = 1.27 - R;  // centre touching the right cushion
    struct Case {
        int wall_id, pusher_id;
        double x;  // the struck-into ball's centre
        double moved_wall, moved_pusher;
    } cases[] = {
        {1, 2, wall, 0.0, 0.001},  // the ball at the cushion is the pair's later one
        {2, 1, wall, 0.0, 0.001},  // ... or its earlier one
        {2, 1, wall - 0.0002, 0.0002, 0.0008},
        {1, 2, 0.0, 0.0005, 0.0005},  // room on both sides: half each
    };
    for (const Case& c : cases) {
        TableSim sim;
        sim.table = &box;
        sim.add_ball_xy(c.wall_id, c.x, 0);
        const double pusher_x = c.x - 2 * R + 0.001;
        roll(sim.add_ball_xy(c.pusher_id, pusher_x, 0), 0.05, 0);
        sim.advance(1e-12);
        const SimBall& w = *sim.get_ball(c.wall_id);
        const SimBall& p = *sim.get_ball(c.pusher_id);
        EXPECT_GE(sim.collision_count, 1) << c.wall_id << " " << c.x;
        EXPECT_NEAR(w.px - c.x, c.moved_wall, 1e-9) << c.wall_id << " " << c.x;
        EXPECT_NEAR(pusher_x - p.px, c.moved_pusher, 1e-9) << c.wall_id << " " << c.x;
        EXPECT_NEAR(w.px - p.px, 2 * R, 1e-9);
        EXPECT_TRUE(sim.errors.empty()) << sim.errors.front();
    }
}

// Situations from computer matches: a ball follows another one slowly into
// a cushion or a jaw; neither is ever pushed into the cushion (the leading
// ball of the first rattles once between the cushion and the follower).
TEST(TableEvents, FollowingBallNeverPushesIntoACushion) {
    Quiet quiet;
    const TableLayout box = fixture("box_table.json");
    const TableLayout pool = TableLayout::load_default();
    struct Ball {
        int id;
        double x, y, vx, vy;
    };
    struct Case {
        const char* name;
        const TableLayout* table;
        Ball lead, follow;
        int cushions;
    } cases[] = {
        {"pushed resting ball by a cushion",
         &box,
         {13, 1.2315629, 0.0116074, 0, 0},
         {15, 1.1611285, -0.0165025, 0.028058, -0.009926},
         2},
        {"rolling pair into a cushion",
         &box,
         {7, 0.9415989, 0.5803731, -0.081795, 0.111093},
         {0, 0.9526927, 0.5083132, -0.083859, 0.112988},
         2},
        {"rolling pair into a jaw",
         &pool,
         {3, 1.2168019, 0.5470286, 0.177591, -0.109899},
         {0, 1.1412989, 0.5422604, 0.181924, -0.129485},
         2},
    };
    for (const Case& c : cases) {
        TableSim sim;
        sim.table = c.table;
        for (const Ball& b : {c.lead, c.follow}) roll(sim.add_ball_xy(b.id, b.x, b.y), b.vx, b.vy);
        for (int k = 0; k < 100 && sim.balls_moving(); ++k) sim.advance(0.1);
        EXPECT_FALSE(sim.balls_moving()) << c.name;
        EXPECT_GE(sim.collision_count, 1) << c.name;
        EXPECT_EQ(sim.cushion_count, c.cushions) << c.name;
        EXPECT_TRUE(sim.errors.empty()) << c.name << ": " << sim.errors.front();
        for (const SimBall& b : sim.balls)
            EXPECT_GE(c.table->distance_to_cushions(b.px, b.py), R - C::PENETRATION_TOL) << c.name;
    }
}

// A ball sliding along a cushion whose side spin presses it back in (from a
// three-cushion trial shot): slow rebounds used to repeat without end.
TEST(TableEvents, SlideThatPressesIntoACushionIsHeld) {
    const TableLayout box = fixture("box_table.json");
    const double wall = -1.27 + R;  // centre touching the left cushion
    struct Case {
        double vn;  // speed into the cushion
        bool held;
    } cases[] = {{-1.7e-8, true}, {-1e-4, true}, {-0.1, false}};
    for (const Case& c : cases) {
        TableSim sim;
        sim.table = &box;
        sim.add_ball_xy(0, wall, 0.3).set_motion(c.vn, -0.2, 1.0104, -2.1866, -39.71);
        double nearest = INFINITY;
        for (int k = 0; k < 100 && sim.balls_moving() && sim.last_error.empty(); ++k) {
            sim.advance(0.05);
            nearest = std::min(nearest, sim.get_ball(0)->px - wall);
        }
        EXPECT_EQ(sim.last_error, "") << c.vn;
        EXPECT_FALSE(sim.balls_moving()) << c.vn;
        EXPECT_TRUE(sim.errors.empty()) << c.vn;
        EXPECT_LE(sim.cushion_count, 5) << c.vn;
        EXPECT_GE(nearest, -1e-12) << c.vn;
        const double end = sim.get_ball(0)->px - wall;
        if (c.held) {
            EXPECT_NEAR(end, 0.0, 1e-12) << c.vn;
        } else {
            EXPECT_GT(end, 0.001) << c.vn;
        }
    }
}

// A ball that its own spin drives into a cushion, from a standstill at it,
// from just behind its face (no event at all: it slid in), from close by, or
// at a jaw tip, stays at it: it slides along it or stops, in few events. A
// ball running along a cushion past a jaw tip is pushed off by the tip and
// not held back against the cushion (the two alternated without end).
TEST(TableEvents, BallPressedIntoACushionByItsSpinStaysAtIt) {
    Quiet quiet;
    const TableLayout box = fixture("box_table.json");
    const TableLayout corner = fixture("corner_pocket.json");
    TableLayout snooker;
    ASSERT_TRUE(snooker.load_json(std::string(VELK_RES_ROOT) + "/scripts/game/snooker_layout.json"));
    const double nose = -snooker.nose_y;  // the bottom nose line
    const double th = -67.5 * PI / 180;
    const Vec2 out{std::cos(th), std::sin(th)};  // from the jaw tip to the ball
    struct Case {
        const char* name;
        const TableLayout* table;
        Vec2 pos;
        Vec2 v;     // rolling velocity
        Vec2 push;  // unit direction the extra spin drives the ball in
        double spin;
    } cases[] = {
        {"at rest touching", &box, {1.27 - R, 0.3}, {0, 0}, {1, 0}, 5},
        {"just behind the face", &box, {1.27 - R + 1e-13, 0.3}, {0, 0}, {1, 0}, 20},
        {"1 mm off, heavy spin", &box, {1.27 - R - 0.001, 0.3}, {0, 0}, {1, 0}, 150},
        {"slanted into the cushion", &box, {1.27 - R - 0.001, 0.3}, {0, 0}, {0.8, 0.6}, 60},
        {"against a jaw tip", &corner, corner.vertices[8] + out * R, {0, 0}, -out, 40},
        {"rolling along a cushion past a jaw tip", &snooker, {2.004, nose + R}, {0.46, 0}, {1, 0}, 0},
        {"pressed along a cushion past a jaw tip", &snooker, {2.004, nose + R}, {0.46, 0}, {0.95, -0.3}, 20},
    };
    for (const Case& c : cases) {
        TableSim sim;
        sim.table = c.table;
        // Slip against the push: the cloth's friction drives the ball along it.
        sim.add_ball(0, c.pos).set_motion(c.v.x, c.v.y, -c.v.y / R - c.push.y * c.spin,
                                          c.v.x / R + c.push.x * c.spin, 0);
        double closest = INFINITY;
        for (int k = 0; k < 200 && sim.balls_moving() && sim.last_error.empty(); ++k) {
            sim.advance(0.05);
            const SimBall& b = *sim.get_ball(0);
            if (b.state != SimBall::POCKETED)
                closest = std::min(closest, c.table->distance_to_cushions(b.px, b.py));
        }
        EXPECT_EQ(sim.last_error, "") << c.name << " at t=" << sim.time;
        EXPECT_GE(closest, R - C::PENETRATION_TOL) << c.name;
        EXPECT_FALSE(sim.balls_moving()) << c.name;
        EXPECT_LE(sim.cushion_count, 100) << c.name;
        EXPECT_TRUE(sim.errors.empty()) << c.name << ": " << sim.errors.front();
    }
}

// The distance along the line from a feature only closes as the motion
// along it allows: the first time it can reach R is a bound on the vertex's
// time. A vertex ruled out by that bound has no contact in the window (the
// table prediction skips its quartic); the bound never passes a contact.
TEST(TableEvents, ClosingAlongTheLineBoundsAVertexTime) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0), gap(0.0, 1.0);
    int ruled_out = 0, hits = 0;
    for (int n = 0; n < 20000; ++n) {
        const double ang = PI * u(rng);
        const double d = R + std::pow(gap(rng), 3) * 0.1;
        const Vec2 q{0.0, 0.0};
        TableEvents::Kinematics k;
        k.p = {d * std::cos(ang), d * std::sin(ang)};
        k.v = {2.0 * u(rng), 2.0 * u(rng)};
        // Sliding balls curve (a fixed acceleration), rolling ones slow along their path.
        k.sliding = n % 2 == 0;
        const double aa = k.sliding ? C::SLIDE_DECEL : C::ROLL_DECEL;
        const double aang = k.sliding ? PI * u(rng) : std::atan2(-k.v.y, -k.v.x);
        k.a = {aa * std::cos(aang), aa * std::sin(aang)};
        const double window = 2.0 * gap(rng);
        const Vec2 r = k.p - q;
        const double rl = r.length();
        const double g = rl - R - 1e-6;
        if (!(g > 0.0)) continue;
        const double bound = PolyRoots::first_fall(g, r.dot(k.v) / rl, r.dot(k.a) / rl) * (1.0 - 1e-6);
        const double t = TableEvents::vertex_time(q, k, window);
        if (!std::isinf(t)) {
            ++hits;
            ASSERT_LE(bound, t) << "case " << n;
        }
        if (bound > window) {
            ++ruled_out;
            ASSERT_TRUE(std::isinf(t)) << "case " << n;
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(ruled_out, 1000);
}

TEST(TableEvents, FirstFallOfADistance) {
    struct Case {
        double g, v, a, want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1.0, -1.0, 0.0, 1.0},             // closing at a steady speed
        {1.0, 1.0, 0.0, inf},              // drawing apart
        {1.0, 0.0, 0.0, inf},              // standing
        {1.0, 0.0, -2.0, 1.0},             // pulled in from rest
        {1.0, 1.0, -2.0, (1 + std::sqrt(5.0)) / 2},  // apart first, then back
        {1.0, -2.0, 2.0, 1.0},             // slowing to a halt just at the line
        {1.0, -1.0, 2.0, inf},             // slowing to a halt short of it
        {1e-3, 1.0, -1e-12, 2e12},         // a tiny pull back from far out: no cancellation
    };
    for (const Case& c : cases) {
        const double t = PolyRoots::first_fall(c.g, c.v, c.a);
        if (std::isinf(c.want))
            EXPECT_TRUE(std::isinf(t)) << c.g << " " << c.v << " " << c.a;
        else
            EXPECT_NEAR(t, c.want, 1e-9 * c.want) << c.g << " " << c.v << " " << c.a;
    }
}
