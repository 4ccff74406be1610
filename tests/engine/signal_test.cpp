/*
 * Tests signals and weak references, above all what happens when listeners, receivers or the
 * signal itself change during an emission. A signal calls its listeners in the order they were
 * connected and drops those whose receiver has died. Connection handles and WeakRef both observe
 * something they do not keep alive, so they can be asked at any time whether it still exists.
 */
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velk {
namespace {

// Deriving from Object is what lets a connection notice that its receiver has been destroyed.
struct Listener : Object {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void on_value(int v) { log->push_back(tag + std::to_string(v)); }
};

TEST(Signal, RunsListenersInConnectOrderWithTheirArguments) {
    Signal<int> s;
    std::vector<std::string> log;
    Listener a, b;
    a.log = b.log = &log;
    a.tag = "a";
    b.tag = "b";
    // b is connected before a, so the expected order cannot come from names or from the order of
    // declaration.
    s.connect(&b, &Listener::on_value);
    s.connect([&](int v) { log.push_back("f" + std::to_string(v)); });
    s.connect(&a, &Listener::on_value);
    s.emit(7);
    EXPECT_EQ(log, (std::vector<std::string>{"b7", "f7", "a7"}));
}

TEST(Signal, DisconnectAndOneShot) {
    Signal<> s;
    int plain = 0, once = 0, gone = 0;
    s.connect([&] { ++plain; });
    s.connect([&] { ++once; }, CONNECT_ONE_SHOT);
    Connection c = s.connect([&] { ++gone; });
    EXPECT_TRUE(c.connected());
    c.disconnect();
    EXPECT_FALSE(c.connected());
    s.emit();
    // The second emission tells the kinds apart: the plain listener runs again, the one-shot is
    // spent.
    s.emit();
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(s.connection_count(), 1);
}

TEST(Signal, OneShotFiredReentrantlyRunsOnce) {
    Signal<> s;
    int once = 0;
    s.connect(
        [&] {
            ++once;
            // The one-shot has to be retired before its handler runs. If it were removed
            // afterwards, this nested emission would call it again, without end.
            s.emit();  // re-emission from inside the one-shot handler
        },
        CONNECT_ONE_SHOT);
    s.emit();
    EXPECT_EQ(once, 1);
}

TEST(Signal, ConnectionDiesWithItsReceiver) {
    Signal<int> s;
    std::vector<std::string> log;
    auto r = std::make_unique<Listener>();
    r->log = &log;
    r->tag = "r";
    s.connect(r.get(), &Listener::on_value);
    Listener* raw = r.get();
    EXPECT_TRUE(s.is_connected(raw));
    // Nobody disconnects by hand: destroying the receiver is enough to remove its connection from
    // the count.
    r.reset();
    s.emit(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(s.connection_count(), 0);
}

TEST(Signal, ReceiverFreedDuringEmissionIsNotCalled) {
    Signal<int> s;
    std::vector<std::string> log;
    auto victim = std::make_unique<Listener>();
    victim->log = &log;
    victim->tag = "v";
    Listener after;
    after.log = &log;
    after.tag = "after";
    s.connect([&](int) {
        log.push_back("killer");
        // The emission is already under way, so liveness must be checked just before each call and
        // not once at the start. On the second emission the reset finds an empty pointer and does
        // nothing.
        victim.reset();  // the next receiver dies in the middle of the emission
    });
    s.connect(victim.get(), &Listener::on_value);
    s.connect(&after, &Listener::on_value);
    s.emit(3);
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "after3"}));
    s.emit(4);
    EXPECT_EQ(log.back(), "after4");
    EXPECT_EQ(s.connection_count(), 2);
}

TEST(Signal, ChangesDuringEmissionApplyAsDocumented) {
    Signal<> s;
    std::vector<int> log;
    // Declared ahead of the first listener, which captures it by reference, and assigned further
    // down before anything is emitted.
    Connection third;
    s.connect([&] {
        log.push_back(1);
        third.disconnect();                    // later in this emission: not called
        // Each run of this listener adds one more. The second emission logs a single 4, from the
        // listener added during the first; the one it adds itself has to wait.
        s.connect([&] { log.push_back(4); });  // first heard next time
    });
    s.connect([&] { log.push_back(2); });
    third = s.connect([&] { log.push_back(3); });
    s.emit();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    log.clear();
    s.emit();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));
}

TEST(Signal, DestroyedByItsOwnListenerStopsSafely) {
    struct Owner : Object {
        Signal<> changed;
    };
    auto owner = std::make_unique<Owner>();
    int later = 0;
    // Destroys the signal while its emit is still on the stack. From then on the emission may not
    // touch the signal's members, and the second listener goes unheard.
    owner->changed.connect([&] { owner.reset(); });
    owner->changed.connect([&] { ++later; });
    owner->changed.emit();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0);
}

TEST(Signal, DisconnectReceiverDropsOnlyItsListeners) {
    Signal<int> s;
    std::vector<std::string> log;
    Listener a, b;
    a.log = b.log = &log;
    a.tag = "a";
    b.tag = "b";
    s.connect(&a, &Listener::on_value);
    s.connect(&b, &Listener::on_value);
    // A lambda can be tied to a receiver too, so it goes together with the member-function
    // connection when a is disconnected.
    s.connect(&a, [&](int) { log.push_back("a-lambda"); });
    s.disconnect_receiver(&a);
    EXPECT_FALSE(s.is_connected(&a));
    EXPECT_TRUE(s.is_connected(&b));
    s.emit(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b1"}));
}

TEST(Signal, ConnectionHandleOutlivesSignal) {
    Connection c;
    {
        Signal<> s;
        // The handle is copied out of the scope, and the signal dies at the closing brace.
        c = s.connect([] {});
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();  // harmless
}

TEST(WeakRef, ObservesLifetime) {
    auto o = std::make_unique<Object>();
    WeakRef<Object> ref(o.get());
    EXPECT_TRUE(is_instance_valid(ref));
    EXPECT_EQ(ref.get(), o.get());
    const uint64_t id = o->instance_id();
    o.reset();
    EXPECT_FALSE(is_instance_valid(ref));
    EXPECT_EQ(ref.get(), nullptr);
    Object other;
    // A new object may land at the freed address, so identity is judged by the id, which is not
    // reused here.
    EXPECT_NE(other.instance_id(), id);
    // A default-made reference points to nothing and counts as invalid.
    EXPECT_FALSE(is_instance_valid(WeakRef<Object>()));
}

}  // namespace
}  // namespace velk
