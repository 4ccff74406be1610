#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/headless_loop.h"
#include "engine/core/scene_tree.h"

namespace velk {
namespace {

TEST(Timer, FiresOnceInTheFrameItRunsOut) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    std::vector<uint64_t> fired_at;
    auto t = tree.create_timer(0.625, false);
    t->timeout.connect([&] { fired_at.push_back(tree.frame_count()); });
    auto cancelled = tree.create_timer(0.25, true);
    int cancelled_fired = 0;
    cancelled->timeout.connect([&] { ++cancelled_fired; });
    cancelled->cancel();
    loop.step(2);
    EXPECT_EQ(t->time_left(), 0.125);
    loop.step(4);
    EXPECT_EQ(fired_at, (std::vector<uint64_t>{3}));
    EXPECT_TRUE(t->has_fired());
    EXPECT_EQ(cancelled_fired, 0);
}

TEST(Timer, PausableTimerHoldsWhilePaused) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    auto pausable = tree.create_timer(1.0, false);
    auto always = tree.create_timer(1.0, true);
    loop.step(2);
    tree.set_paused(true);
    loop.step(10);
    EXPECT_EQ(pausable->time_left(), 0.5);
    EXPECT_FALSE(pausable->has_fired());
    EXPECT_TRUE(always->has_fired());
    tree.set_paused(false);
    loop.step(2);
    EXPECT_TRUE(pausable->has_fired());
}

TEST(Timer, ListenerDiesWithItsReceiver) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    Node* owner = tree.root()->make_child<Node>("Owner");
    int fired = 0;
    tree.create_timer(0.5, true)->timeout.connect(owner, [&] { ++fired; });
    owner->queue_free();  // gone at the end of the first frame, before the timer runs out
    loop.step(3);
    EXPECT_EQ(fired, 0);
}

TEST(Ease, NamedEasingsAtKnownPoints) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        Trans trans;
        Ease ease;
        double t;
        double want;
    };
    const Case cases[] = {
        {Trans::LINEAR, Ease::IN_OUT, 0.3, 0.3},
        {Trans::SINE, Ease::IN, 0.5, 1.0 - std::cos(0.25 * pi)},
        {Trans::SINE, Ease::OUT, 0.25, std::sin(0.125 * pi)},
        {Trans::SINE, Ease::IN_OUT, 0.25, 0.5 * (1.0 - std::cos(0.25 * pi))},
        {Trans::SINE, Ease::IN_OUT, 0.5, 0.5},
        {Trans::BACK, Ease::OUT, 0.5, 1.0 + 2.70158 * std::pow(-0.5, 3) + 1.70158 * std::pow(-0.5, 2)},
        {Trans::SINE, Ease::OUT, 1.0, 1.0},
        {Trans::BACK, Ease::IN, 0.0, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(ease_value(c.trans, c.ease, c.t), c.want, 1e-15) << c.t;
    // Sine in-out is symmetric about the middle.
    EXPECT_NEAR(ease_value(Trans::SINE, Ease::IN_OUT, 0.2) + ease_value(Trans::SINE, Ease::IN_OUT, 0.8), 1.0,
                1e-15);
}

// The logo card of the opening: opacity 0 -> 1 over 0.4 s while the scale goes
// 0.94 -> 1 over 1.1 s (sine out), a 0.7 s pause, a callback at 1.8 s, then
// opacity back to 0 over 0.4 s and a last callback at 2.2 s.
struct Card : Object {
    double opacity = 0.0;
    double scale = 0.94;
    std::vector<std::string> events;
};

std::shared_ptr<Tween> logo_tween(Tween& tw, Card& card) {
    tw.tween_property(&card, &card.opacity, 1.0, 0.4);
    tw.parallel().tween_property(&card, &card.scale, 1.0, 1.1).set_trans(Trans::SINE).set_ease(Ease::OUT);
    tw.tween_interval(0.7);
    tw.tween_callback(&card, [&card] { card.events.push_back("table"); });
    tw.tween_property(&card, &card.opacity, 0.0, 0.4);
    tw.tween_callback(&card, [&card] { card.events.push_back("free"); });
    return nullptr;
}

TEST(Tween, SequenceWithParallelTracksHasExactValuesAtGivenTimes) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.05);
    Card card;
    auto tw = tree.create_tween();
    logo_tween(*tw, card);
    tw->pause();  // stepped by hand from here on
    int finished = 0;
    tw->finished.connect([&] { ++finished; });
    loop.step(5);  // a paused tween ignores the frames
    EXPECT_EQ(card.opacity, 0.0);

    const auto sine_out = [](double from, double to, double t, double d) {
        return from + (to - from) * std::sin(t / d * std::numbers::pi / 2.0);
    };
    tw->custom_step(0.25);
    EXPECT_EQ(card.opacity, 0.0 + (1.0 - 0.0) * (0.25 / 0.4));
    EXPECT_EQ(card.scale, sine_out(0.94, 1.0, 0.25, 1.1));
    tw->custom_step(0.25);  // 0.5 s: opacity done, scale still moving
    EXPECT_EQ(card.opacity, 1.0);
    EXPECT_EQ(card.scale, sine_out(0.94, 1.0, 0.5, 1.1));
    tw->custom_step(0.75);  // 1.25 s: inside the pause, scale exactly final
    EXPECT_EQ(card.scale, 1.0);
    EXPECT_TRUE(card.events.empty());
    tw->custom_step(0.75);  // 2.0 s: the callback at 1.8 ran, the fade-out is 0.2 s in
    EXPECT_EQ(card.events, (std::vector<std::string>{"table"}));
    const double fade_in_step = 2.0 - 1.1 - 0.7;  // the same rest the tween carries over
    EXPECT_EQ(card.opacity, 1.0 + (0.0 - 1.0) * (fade_in_step / 0.4));
    EXPECT_TRUE(tw->is_valid());
    EXPECT_FALSE(tw->custom_step(0.5));
    EXPECT_EQ(card.opacity, 0.0);
    EXPECT_EQ(card.events, (std::vector<std::string>{"table", "free"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tw->is_valid());
}

TEST(Tween, ValuesDoNotDependOnHowTimeIsCut) {
    // The same timeline stepped by 0.5 s and by 1/64 s gives the same values at 1.5 s.
    auto run = [](double dt) {
        Card card;
        Tween tw;
        logo_tween(tw, card);
        for (double t = 0.0; t < 1.5; t += dt) tw.custom_step(dt);
        return std::pair{card.opacity, card.scale};
    };
    EXPECT_EQ(run(0.5), run(1.0 / 64.0));
}

TEST(Tween, ParallelTracksWithDelaysAndMethodTracks) {
    // Tracks of one parallel step, each from the step's start plus a delay.
    SceneTree tree;
    HeadlessLoop loop(tree, 0.125);
    Card card;
    std::vector<double> drop;
    double camera = -1.0;
    auto tw = tree.create_tween();
    tw->set_parallel(true);
    tw->tween_method<double>(
          &card, [&](const double& t) { drop.push_back(t); }, 0.0, 1.0, 0.5)
        .set_delay(0.25);
    tw->tween_method<double>(
          &card, [&](const double& s) { camera = s; }, 0.0, 1.0, 2.0)
        .set_trans(Trans::SINE)
        .set_ease(Ease::IN_OUT);
    tw->chain().tween_callback([&] { card.events.push_back("end"); }).set_delay(0.5);
    loop.step(1);  // 0.125: the drop has not begun
    EXPECT_TRUE(drop.empty());
    EXPECT_EQ(camera, ease_value(Trans::SINE, Ease::IN_OUT, 0.125 / 2.0));
    loop.step(3);  // 0.5: the drop is half way
    EXPECT_EQ(drop, (std::vector<double>{0.0, 0.25, 0.5}));
    loop.step(12);  // 2.0: camera done, the chained end callback waits 0.5 s more
    EXPECT_EQ(camera, 1.0);
    EXPECT_EQ(drop.back(), 1.0);
    EXPECT_TRUE(card.events.empty());
    loop.step(4);
    EXPECT_EQ(card.events, (std::vector<std::string>{"end"}));
    EXPECT_FALSE(tw->is_valid());
}

TEST(Tween, BoundTweenFollowsItsNodesProcessModeAndDiesWithIt) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    Node* always = tree.root()->make_child<Node>("Fade");
    always->set_process_mode(ProcessMode::ALWAYS);
    Node* game = tree.root()->make_child<Node>("Game");
    Card a, g, unbound;
    auto ta = always->create_tween();
    ta->tween_property(&a, &a.opacity, 1.0, 1.0);
    auto tg = game->create_tween();
    tg->tween_property(&g, &g.opacity, 1.0, 1.0);
    auto tu = tree.create_tween();
    tu->tween_property(&unbound, &unbound.opacity, 1.0, 1.0);
    tree.set_paused(true);
    loop.step(2);
    EXPECT_EQ(a.opacity, 0.5);
    EXPECT_EQ(g.opacity, 0.0);
    EXPECT_EQ(unbound.opacity, 0.0);
    tree.set_paused(false);
    loop.step(1);
    EXPECT_EQ(g.opacity, 0.25);
    EXPECT_EQ(unbound.opacity, 0.25);
    game->queue_free();
    loop.step(1);
    EXPECT_FALSE(tg->is_valid());
    EXPECT_EQ(g.opacity, 0.5);  // stepped in its node's last frame, then gone
    loop.step(1);
    EXPECT_EQ(g.opacity, 0.5);
}

TEST(Tween, KillStopsWithoutFinishedAndADeadTargetIsLeftAlone) {
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    Card card;
    int finished = 0;
    auto tw = tree.create_tween();
    tw->tween_property(&card, &card.opacity, 1.0, 1.0);
    tw->finished.connect([&] { ++finished; });
    loop.step(1);
    tw->kill();
    loop.step(4);
    EXPECT_EQ(card.opacity, 0.25);
    EXPECT_EQ(finished, 0);

    auto target = std::make_unique<Card>();
    Card* raw = target.get();
    auto tw2 = tree.create_tween();
    tw2->tween_property(raw, &raw->opacity, 1.0, 0.5);
    tw2->tween_callback(raw, [raw] { raw->events.push_back("never"); });
    tw2->finished.connect([&] { ++finished; });
    target.reset();  // the tweeners skip their freed target; the timeline still ends
    loop.step(3);
    EXPECT_EQ(finished, 1);

    ErrorLog::clear();
    auto empty = tree.create_tween();
    loop.step(1);
    EXPECT_FALSE(empty->is_valid());
    EXPECT_TRUE(ErrorLog::contains(LogLevel::ERROR, "tween"));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(Tween, StartValueIsReadWhenTheTweenerBeginsUnlessGiven) {
    Card card;
    card.opacity = 0.5;
    Tween tw;
    tw.tween_property(&card, &card.opacity, 1.0, 0.5);
    tw.tween_property(&card, &card.opacity, 0.0, 0.5);  // starts from wherever the first left it: 1.0
    tw.tween_property(&card, &card.scale, 2.0, 0.5).from(1.0);
    card.scale = 7.0;
    tw.custom_step(0.25);
    EXPECT_EQ(card.opacity, 0.75);
    tw.custom_step(0.5);
    EXPECT_EQ(card.opacity, 0.5);
    EXPECT_EQ(card.scale, 7.0);  // its step has not begun
    tw.custom_step(0.5);
    EXPECT_EQ(card.scale, 1.5);
}

TEST(Tween, TimersAndTweensMadeDuringAFrameStartInTheNext) {
    struct Maker : Node {
        Card card;
        std::shared_ptr<Tween> tween;
        std::shared_ptr<SceneTimer> timer;
        void _process(double) override {
            if (tween) return;
            tween = create_tween();
            tween->tween_property(&card, &card.opacity, 1.0, 1.0);
            timer = tree()->create_timer(0.25, false);
        }
    };
    SceneTree tree;
    HeadlessLoop loop(tree, 0.25);
    Maker* m = tree.root()->make_child<Maker>("Maker");
    loop.step(1);
    EXPECT_EQ(m->card.opacity, 0.0);
    EXPECT_FALSE(m->timer->has_fired());
    loop.step(1);
    EXPECT_EQ(m->card.opacity, 0.25);
    EXPECT_TRUE(m->timer->has_fired());
}

}  // namespace
}  // namespace velk
