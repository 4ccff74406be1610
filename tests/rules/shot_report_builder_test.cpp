// The shot report built from hand-filled simulation logs.
#include "game/rules/shot_report_builder.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using K = CueEventKind;

// Turns hand-written log entries into shot reports and compares each whole report with the
// expected one. The three helpers append straight to the public logs of a TableSim, so no physics
// runs and entries can stand in an order or at a time that suits the case. In the table test a
// snapshot is taken between the "before" and the "after" entries, and the builder must read only
// what came later. A second test covers the snapshot counts, the queries on a report and the
// parsing of error texts.
void collide(TableSim& sim, double t, int a, int b) {
    CollisionEntry e;
    e.t = t;
    e.a = a;
    e.b = b;
    sim.collision_log.push_back(e);
}

// The idx given here comes back as the third value of a cue event when id is 0. For another ball
// the entry can only add to the cushion ids.
void cushion(TableSim& sim, double t, int id, int idx) {
    CushionEntry e;
    e.t = t;
    e.id = id;
    e.kind = "segment";
    e.idx = idx;
    sim.cushion_log.push_back(e);
}

// Here the id comes before the time, while the other two helpers take the time first. Swapped
// numbers would still convert, so check the order when adding a case.
void pocket(TableSim& sim, int id, double t, std::string name) {
    sim.pocketed.push_back({id, t, std::move(name)});
}

TEST(ShotReportBuilder, Build) {
    struct Case {
        const char* name;
        std::function<void(TableSim&)> before;  // logged before the snapshot
        // Must be set in every case: the loop calls it unchecked, and calling an empty
        // std::function throws. Only "before" may be null.
        std::function<void(TableSim&)> after;   // logged during the shot
        ShotReport expected;
    };
    // Shared by the entries and the expected report, so that t1 + 0.3 is the same double on both
    // sides of an exact comparison.
    const double t1 = 0.5;
    const Case cases[] = {
        {"the earliest contact wins, not the first logged",
         nullptr,
         [](TableSim& s) {
             // Logged out of time order on purpose: the report must list 0.4 before 0.7. The 3-5
             // contact at 0.9 gives no cue event, as ball 0 has no part in it.
             collide(s, 0.7, 0, 5);
             collide(s, 0.4, 0, 3);
             collide(s, 0.9, 3, 5);
         },
         {.cue_events = {{0.4, K::BALL, 3}, {0.7, K::BALL, 5}}, .first_contact = 3}},
        {"of two contacts at one time the one logged first",
         nullptr,
         [](TableSim& s) {
             // The 9 is logged before the 2, so breaking the tie by ball id would give the wrong
             // first contact.
             collide(s, 0.4, 0, 9);
             collide(s, 0.4, 0, 2);
         },
         {.cue_events = {{0.4, K::BALL, 9}, {0.4, K::BALL, 2}}, .first_contact = 9}},
        {"the cue ball as the second ball of the entry",
         nullptr,
         [](TableSim& s) { collide(s, 0.2, 0, 4); },
         {.cue_events = {{0.2, K::BALL, 4}}, .first_contact = 4}},
        {"cushions just before the first contact",
         nullptr,
         [t1](TableSim& s) {
             // The 6 touches 1e-11 before the contact and is dropped; if it counted, the list
             // would start with 6 instead of 7.
             cushion(s, t1 - 1e-11, 6, 1);  // too early
             cushion(s, t1 - 1e-13, 7, 2);  // within the tolerance
             collide(s, t1, 0, 6);
             cushion(s, t1 + 0.3, 0, 4);
             // The 7 is already listed from its earlier touch. Each id appears once, at its first
             // accepted touch, which gives 7, 0, 6.
             cushion(s, t1 + 0.4, 7, 5);
             cushion(s, t1 + 0.5, 6, 5);
         },
         {.cue_events = {{t1, K::BALL, 6}, {t1 + 0.3, K::CUSHION, 4}},
          .first_contact = 6,
          .cushion_ids_after_contact = {7, 0, 6}}},
        {"no contact: cushions are not listed, cue events are",
         nullptr,
         [](TableSim& s) {
             cushion(s, 0.3, 0, 2);
             cushion(s, 0.6, 0, 7);
             cushion(s, 0.65, 4, 7);
         },
         {.cue_events = {{0.3, K::CUSHION, 2}, {0.6, K::CUSHION, 7}}}},
        {"a ball contact before a cushion contact at one time",
         nullptr,
         [](TableSim& s) {
             // Logged ahead of the ball contact of the same time, yet reported after it: at equal
             // times the kind decides, not the log order.
             cushion(s, 0.5, 0, 3);
             collide(s, 0.5, 0, 1);
             collide(s, 0.2, 0, 2);
         },
         {.cue_events = {{0.2, K::BALL, 2}, {0.5, K::BALL, 1}, {0.5, K::CUSHION, 3}},
          .first_contact = 2,
          .cushion_ids_after_contact = {0}}},
        {"pockets",
         nullptr,
         [](TableSim& s) {
             collide(s, 0.1, 0, 1);
             pocket(s, 1, 0.8, "Corner_TL");
             pocket(s, 0, 1.1, "");
         },
         {.cue_events = {{0.1, K::BALL, 1}},
          .first_contact = 1,
          .pocketed = {1, 0},
          .pocket_names = {{1, "Corner_TL"}, {0, ""}}}},
        {"balls off the table, once each; other texts ignored",
         nullptr,
         [](TableSim& s) {
             // The 7 leaves twice but is listed once. The text for ball 4 has two spaces before
             // the number and is refused, as is the one with a letter for the id.
             s.errors.push_back("ball 7 left the table: (1.400000, 0.100000) at t=2.000000");
             s.errors.push_back("ball 3 penetrates a cushion: (1.0, 0.1) dist=0.03 at t=1.0");
             s.errors.push_back("ball 7 left the table: (1.500000, 0.100000) at t=2.100000");
             s.errors.push_back("ball x left the table: (1.5, 0.1) at t=2.1");
             s.errors.push_back("ball  4 left the table: (1.5, 0.1) at t=2.1");
             s.errors.push_back("ball 0 left the table: (-1.500000, 0.100000) at t=2.200000");
         },
         {.balls_off_table = {7, 0}}},
        {"entries before the snapshot are never read",
         [](TableSim& s) {
             // If this entry were read, the first contact would be 2 at 0.1 instead of 4 at 3.0.
             collide(s, 0.1, 0, 2);
             cushion(s, 0.2, 2, 1);
             pocket(s, 2, 0.5, "Side_T");
             s.errors.push_back("ball 5 left the table: (1.400000, 0.100000) at t=0.600000");
         },
         [](TableSim& s) {
             collide(s, 3.0, 0, 4);
             cushion(s, 3.5, 4, 2);
         },
         {.cue_events = {{3.0, K::BALL, 4}}, .first_contact = 4, .cushion_ids_after_contact = {4}}},
    };
    ShotReport refilled;
    refilled.called_pocket = "Corner_TL";  // the owner's call goes with the refill
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableSim sim;
        if (c.before) c.before(sim);
        LogSnapshot snap = Builder::snapshot(sim);
        c.after(sim);
        ShotReport expected = c.expected;
        // Set here for every case, because both builds below are told that the shot is a break.
        expected.is_break = true;
        EXPECT_EQ(Builder::build(sim, snap, true), expected);
        // One report refilled by every case keeps nothing of the one before.
        Builder::build_into(sim, snap, true, refilled);
        EXPECT_EQ(refilled, expected) << "refilled";
    }
}

TEST(ShotReportBuilder, SnapshotAndQueries) {
    TableSim sim;
    collide(sim, 0.1, 0, 2);
    cushion(sim, 0.2, 2, 1);
    pocket(sim, 2, 0.5, "Side_T");
    sim.errors.push_back("x");
    sim.errors.push_back("y");
    // The counts stand for collisions, cushions, pots and errors, in that order. Error texts count
    // even when they name no ball.
    EXPECT_EQ(Builder::snapshot(sim), (LogSnapshot{1, 1, 1, 2}));
    // A snapshot from another simulation, past these logs' ends, reads nothing.
    ShotReport none = Builder::build(sim, {9, 9, 9, 9}, false);
    EXPECT_EQ(none, ShotReport{});
    // Four zeros read the whole logs.
    ShotReport all = Builder::build(sim, {}, false);
    EXPECT_EQ(all.first_contact, 2);
    EXPECT_EQ(all.pocketed, std::vector<int>{2});

    ShotReport r;
    r.pocketed = {3, 0, 9};
    EXPECT_TRUE(r.cue_lost());
    // The cue ball is dropped and the others keep their order.
    EXPECT_EQ(r.object_pocketed(), (std::vector<int>{3, 9}));
    r.pocketed = {3};
    EXPECT_FALSE(r.cue_lost());
    // The cue ball is lost here by leaving the table, with only the 3 pocketed.
    r.balls_off_table = {0};
    EXPECT_TRUE(r.cue_lost());

    EXPECT_EQ(Builder::ball_off_table("ball 12 left the table: (1.4, 0.1) at t=2.0"), 12);
    EXPECT_EQ(Builder::ball_off_table("ball 12 penetrates a cushion"), -1);
    EXPECT_EQ(Builder::ball_off_table("left the table"), -1);
    // Reading the leading 1 and stopping at the point would be wrong: the id must be a whole
    // number followed by the exact phrase.
    EXPECT_EQ(Builder::ball_off_table("ball 1.5 left the table"), -1);
}

}  // namespace
}  // namespace velk
