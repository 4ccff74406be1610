/*
 * Drives a scene tree through its frames and input events without a window. Worker nodes count
 * their frames and log what reaches them, and HeadlessLoop steps the tree by a fixed delta. The
 * tests fix the order inside a frame (process callbacks, then deferred calls, with queued nodes
 * gone by the end of the step), the route of an event through the input phases, and what pausing
 * holds back. Window requests take a separate route to the nodes and can end the loop.
 */
#include "engine/core/scene_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/headless_loop.h"

namespace velk {
namespace {

KeyEvent press(Key k) {
    KeyEvent e;
    // Both codes are set, so a handler may match on either one.
    e.keycode = e.physical_keycode = k;
    e.pressed = true;
    return e;
}

// Counts frames and records input as "<phase>:<name>".
struct Worker : Node {
    // Without a log the node still counts frames, which suits tests that care about numbers alone.
    explicit Worker(std::vector<std::string>* log = nullptr) : log(log) {}
    std::vector<std::string>* log;
    int frames = 0;
    double time = 0.0;
    std::function<void(Worker*)> on_process;
    bool handle_input = false;
    bool handle_unhandled = false;
    void _process(double delta) override {
        // Counted before the hook runs, so a hook sees 1 during the first frame.
        ++frames;
        time += delta;
        if (log) log->push_back("process:" + name());
        if (on_process) on_process(this);
    }
    void _input(const InputEvent&) override {
        if (log) log->push_back("input:" + name());
        // Marking the event as handled stops it from going any further, which the input tests
        // below rely on.
        if (handle_input) tree()->set_input_as_handled();
    }
    void _unhandled_input(const InputEvent&) override {
        if (log) log->push_back("unhandled:" + name());
        if (handle_unhandled) tree()->set_input_as_handled();
    }
    void _window_request(WindowRequest r) override {
        if (log) log->push_back("window:" + name());
    }
};

TEST(SceneTree, FrameCallbacksRunInTreeOrder) {
    SceneTree tree;
    HeadlessLoop loop(tree);
    std::vector<std::string> log;
    Worker* a = tree.root()->make_child<Worker>("A", &log);
    a->make_child<Worker>("A1", &log);
    tree.root()->make_child<Worker>("B", &log);
    Worker* off = tree.root()->make_child<Worker>("Off", &log);
    // Leaves the node in the tree but takes it out of the frame callbacks, so "Off" never appears
    // in the log.
    off->set_process(false);
    loop.step();
    EXPECT_EQ(log, (std::vector<std::string>{"process:A", "process:A1", "process:B"}));
}

TEST(SceneTree, DeferredCallsRunAfterTheCallersStackInOrderMade) {
    SceneTree tree;
    HeadlessLoop loop(tree);
    std::vector<std::string> log;
    Worker* w = tree.root()->make_child<Worker>("W");
    Worker* later = tree.root()->make_child<Worker>("Later");
    later->on_process = [&](Worker*) { log.push_back("later process"); };
    w->on_process = [&](Worker* self) {
        if (self->frames != 1) return;
        // Calls deferred through a node and through the tree share one queue and keep the order in
        // which they were made. The queue is flushed after all nodes have processed, hence "later
        // process" comes before the first of them.
        self->call_deferred([&] {
            log.push_back("deferred 1");
            // A call made during the flush goes to the back of the queue and still runs in the
            // same step.
            tree.call_deferred([&] { log.push_back("deferred 3 (made while flushing)"); });
        });
        tree.call_deferred([&] { log.push_back("deferred 2"); });
        log.push_back("caller returns");
    };
    loop.step();
    EXPECT_EQ(log, (std::vector<std::string>{"caller returns", "later process", "deferred 1", "deferred 2",
                                             "deferred 3 (made while flushing)"}));
}

TEST(SceneTree, DeferredCallOfAFreedNodeIsDropped) {
    SceneTree tree;
    HeadlessLoop loop(tree);
    Node* n = tree.root()->make_child<Node>("N");
    int calls = 0;
    // The call is tied to N. Once N is freed the call is dropped, so the lambda may use its node
    // without checking that it still exists.
    n->call_deferred([&] { ++calls; });
    n->free();
    loop.step();
    EXPECT_EQ(calls, 0);
}

TEST(SceneTree, QueueFreeIsSafe) {
    SceneTree tree;
    HeadlessLoop loop(tree);
    std::vector<std::string> log;
    // Frees itself from its own callback, twice over, and keeps using itself afterwards.
    Worker* self_freeing = tree.root()->make_child<Worker>("Self", &log);
    self_freeing->on_process = [](Worker* me) {
        // A second request for the same node changes nothing; it must not lead to a second
        // deletion.
        me->queue_free();
        me->queue_free();
        me->frames += 100;  // still alive until the frame's end
    };
    // A parent and its child both queued: the child goes with the parent, once.
    Node* parent = tree.root()->make_child<Node>("Parent");
    Worker* child = parent->make_child<Worker>("Child", &log);
    int exits = 0;
    child->tree_exiting.connect([&] { ++exits; });
    // The child is queued first, then its parent. Whichever goes first, the child must exit once
    // and must not be deleted again.
    child->queue_free();
    parent->queue_free();
    // A node queued and then taken out of the tree belongs to its new owner.
    Node* taken = tree.root()->make_child<Node>("Taken");
    taken->queue_free();
    // Taking the node out cancels its pending deletion. Otherwise the step would delete a node
    // that the unique_ptr owns.
    std::unique_ptr<Node> owned = tree.root()->remove_child(taken);

    WeakRef<Worker> self_ref(self_freeing), child_ref(child);
    loop.step();
    EXPECT_FALSE(self_ref.valid());
    EXPECT_FALSE(child_ref.valid());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(tree.root()->child_count(), 0);
    ASSERT_TRUE(owned);
    EXPECT_FALSE(owned->is_queued_for_deletion());
    // Outside a tree queue_free refuses with an error.
    ErrorLog::clear();
    // There is no frame end to wait for outside a tree, so the node stays with its owner and an
    // error is logged.
    owned->queue_free();
    EXPECT_TRUE(ErrorLog::contains(LogLevel::ERROR, "queue_free"));
}

TEST(SceneTree, NodeFreedByAnEarlierNodeInTheFrameIsNotProcessed) {
    SceneTree tree;
    HeadlessLoop loop(tree);
    std::vector<std::string> log;
    Worker* killer = tree.root()->make_child<Worker>("Killer", &log);
    Worker* victim = tree.root()->make_child<Worker>("Victim", &log);
    tree.root()->make_child<Worker>("Last", &log);
    killer->on_process = [&](Worker*) {
        // Victim comes later in the same frame's walk, so the walk has to skip freed nodes instead
        // of calling through a stale pointer. Clearing the variable keeps the hook from freeing it
        // again.
        if (victim) victim->free();
        victim = nullptr;
    };
    loop.step();
    EXPECT_EQ(log, (std::vector<std::string>{"process:Killer", "process:Last"}));
}

TEST(SceneTree, PausableSubtreeStopsWhileAlwaysNodeAndItsTimersGoOn) {
    SceneTree tree;
    // With a delta of 0.25 the 0.5 s timers below need two counted frames.
    HeadlessLoop loop(tree, 0.25);
    Node* app = tree.root()->make_child<Node>("App");
    app->set_process_mode(ProcessMode::ALWAYS);
    Worker* screen = app->make_child<Worker>("Screen");  // inherits ALWAYS
    Node* holder = app->make_child<Node>("GameHolder");
    holder->set_process_mode(ProcessMode::PAUSABLE);
    Worker* game = holder->make_child<Worker>("Game");
    Worker* online = game->make_child<Worker>("OnlineGame");
    // A node's own mode overrides the one it would inherit, so OnlineGame runs on although its
    // parent Game is paused.
    online->set_process_mode(ProcessMode::ALWAYS);
    EXPECT_EQ(game->effective_process_mode(), ProcessMode::PAUSABLE);
    EXPECT_EQ(screen->effective_process_mode(), ProcessMode::ALWAYS);
    // Nothing set a mode on the root; pausable is what it falls back to.
    EXPECT_EQ(tree.root()->effective_process_mode(), ProcessMode::PAUSABLE);

    loop.step(2);
    tree.set_paused(true);
    int always_fired = 0, pausable_fired = 0;
    // The second argument decides whether the timer counts while the tree is paused. Both timers
    // report to Screen, which keeps running, so a missing signal can only be due to the timer
    // itself.
    tree.create_timer(0.5, true)->timeout.connect(screen, [&] { ++always_fired; });
    tree.create_timer(0.5, false)->timeout.connect(screen, [&] { ++pausable_fired; });
    std::vector<std::string> input_log;
    game->log = &input_log;
    screen->log = &input_log;
    loop.step(4);
    loop.push_input(press(Key::A));
    loop.step();
    EXPECT_EQ(game->frames, 2);
    // Two frames before the pause, then four and one during it, make 7. Game stopped at its first
    // 2.
    EXPECT_EQ(screen->frames, 7);
    EXPECT_EQ(online->frames, 7);
    EXPECT_EQ(always_fired, 1);
    EXPECT_EQ(pausable_fired, 0);
    // Paused nodes get no input either.
    EXPECT_EQ(std::count(input_log.begin(), input_log.end(), "input:Game"), 0);
    EXPECT_EQ(std::count(input_log.begin(), input_log.end(), "input:Screen"), 1);

    tree.set_paused(false);
    // Two unpaused frames bring Game to 4 and give the second timer its 2 * 0.25 = 0.5 s. The
    // first timer has fired already and does not repeat.
    loop.step(2);
    EXPECT_EQ(game->frames, 4);
    EXPECT_EQ(pausable_fired, 1);  // its 0.5 s ran only while unpaused
    EXPECT_EQ(always_fired, 1);
}

TEST(SceneTree, InputGoesThroughAllInputCallbacksThenInterfaceThenUnhandled) {
    SceneTree tree;
    std::vector<std::string> log;
    Worker* a = tree.root()->make_child<Worker>("A", &log);
    Worker* a1 = a->make_child<Worker>("A1", &log);
    Worker* b = tree.root()->make_child<Worker>("B", &log);
    bool interface_consumes = false;
    // The interface sits between the two node phases. Returning true consumes the event.
    tree.set_interface_input([&](const InputEvent&) {
        log.push_back("interface");
        return interface_consumes;
    });
    const InputEvent key = press(Key::ESCAPE);

    tree.push_input(key);
    EXPECT_EQ(log, (std::vector<std::string>{"input:A", "input:A1", "input:B", "interface", "unhandled:A",
                                             "unhandled:A1", "unhandled:B"}));
    log.clear();
    // A1 consumes the event in the last phase, so B, which comes later in tree order, no longer
    // hears it.
    a1->handle_unhandled = true;
    tree.push_input(key);
    EXPECT_EQ(log.back(), "unhandled:A1");
    log.clear();
    // Once the interface consumes the event, the unhandled phase is skipped altogether.
    interface_consumes = true;
    tree.push_input(key);
    EXPECT_EQ(log.back(), "interface");
    log.clear();
    // Handled by the first node: A1, B, the interface and the unhandled phase all miss the event.
    a->handle_input = true;
    tree.push_input(key);
    EXPECT_EQ(log, (std::vector<std::string>{"input:A"}));
    EXPECT_FALSE(tree.is_input_handled());  // reset for the next event
    log.clear();
    // The two input phases are switched off separately. With both off, B drops out of the log
    // while the others are served as before.
    b->set_process_input(false);
    a->handle_input = false;
    interface_consumes = false;
    a1->handle_unhandled = false;
    b->set_process_unhandled_input(false);
    tree.push_input(key);
    EXPECT_EQ(log,
              (std::vector<std::string>{"input:A", "input:A1", "interface", "unhandled:A", "unhandled:A1"}));
}

TEST(SceneTree, InputPushedFromAHandlerIsDispatchedOnItsOwn) {
    // A back-end that turns one event into another (mouse to touch) pushes it from its handler.
    SceneTree tree;
    std::vector<std::string> log;
    struct Emulator : Node {
        void _input(const InputEvent& e) override {
            // The touch pushed below passes through this same handler. Returning here for anything
            // but a mouse button keeps it from pushing events without end.
            if (!std::holds_alternative<MouseButtonEvent>(e)) return;
            // Must come before the nested push, so that the check after it shows whether the inner
            // event disturbed the outer one's handled state.
            tree()->set_input_as_handled();
            TouchEvent t;
            t.pressed = true;
            tree()->push_input(t);
            EXPECT_TRUE(tree()->is_input_handled());  // the outer event stays handled
        }
    };
    tree.root()->make_child<Emulator>("Emulator");
    tree.root()->make_child<Worker>("W", &log);
    MouseButtonEvent m;
    m.pressed = true;
    tree.push_input(m);
    // Two entries are the touch's two phases. The mouse event would have added more, but it
    // stopped at Emulator.
    EXPECT_EQ(log, (std::vector<std::string>{"input:W", "unhandled:W"}));  // only the touch reached W
    EXPECT_FALSE(tree.is_input_handled());
}

TEST(SceneTree, WindowRequestsReachEveryNodeAndCloseQuitsUnlessTurnedOff) {
    SceneTree tree;
    std::vector<std::string> log;
    Worker* a = tree.root()->make_child<Worker>("A", &log);
    a->handle_input = true;  // window requests are not input: nothing can swallow them
    a->make_child<Worker>("A1", &log);
    // A pause holds back input but not window requests; both nodes still log the close.
    tree.set_paused(true);
    // With this off, a close request is told to the nodes and the decision to quit is left to
    // them.
    tree.set_auto_accept_quit(false);
    tree.push_input(WindowEvent{WindowRequest::CLOSE});
    EXPECT_EQ(log, (std::vector<std::string>{"window:A", "window:A1"}));
    EXPECT_FALSE(tree.is_quit_requested());
    // A back request also comes as the tree's signal, after the nodes heard it.
    int backs = 0;
    tree.go_back_requested.connect([&] {
        ++backs;
        log.push_back("signal");
    });
    log.clear();
    tree.push_input(WindowEvent{WindowRequest::GO_BACK});
    EXPECT_EQ(log, (std::vector<std::string>{"window:A", "window:A1", "signal"}));
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(tree.is_quit_requested());
    // Turned back on, the same close request now ends the program with exit code 0. It does not
    // count as a back request, so backs stays at 1.
    tree.set_auto_accept_quit(true);
    tree.push_input(WindowEvent{WindowRequest::CLOSE});
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(tree.is_quit_requested());
    EXPECT_EQ(tree.exit_code(), 0);
    // A later quit replaces the exit code of the earlier one.
    tree.quit(3);
    EXPECT_EQ(tree.exit_code(), 3);

    HeadlessLoop loop(tree);
    loop.step(3);
    EXPECT_EQ(loop.frames(), 0u);  // the loop ends once quit is asked
}

TEST(HeadlessLoop, DrivesFrameTimeAndTheClocks) {
    SceneTree tree;
    const uint64_t before = monotonic_usec();
    {
        // While it lives, the loop replaces the system clocks with simulated ones, starting here
        // at 0 for the monotonic clock and 1'000'000 ms for Unix time. The inner scope ends the
        // loop so that the restored clock can be checked.
        HeadlessLoop loop(tree, 0.125, 1'000'000);
        Worker* w = tree.root()->make_child<Worker>("W");
        loop.step(8);
        // 0.125 is a power of two, so eight additions give exactly 1.0 and an exact comparison is
        // fine.
        EXPECT_EQ(w->time, 1.0);
        EXPECT_EQ(tree.process_delta(), 0.125);
        EXPECT_EQ(tree.frame_count(), 8u);
        EXPECT_EQ(monotonic_usec(), 1'000'000u);
        // Eight frames of 125 ms add 1000 ms to the starting 1'000'000.
        EXPECT_EQ(unix_msec(), 1'001'000);
        EXPECT_EQ(tree.frames_per_second(), 8.0);
        // Eight frames have run, so two more meet the condition. The result is the number of steps
        // taken, and 100 is the cap in case the condition never holds.
        int n = loop.run_until([&] { return w->frames >= 10; }, 100);
        EXPECT_EQ(n, 2);
    }
    EXPECT_GE(monotonic_usec(), before);  // the system clock is back
}

}  // namespace
}  // namespace velk
