#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace velk {

enum ConnectFlags : unsigned {
    CONNECT_DEFAULT = 0,
    CONNECT_ONE_SHOT = 1,  // disconnected just before its first call
};

namespace detail {
struct SignalCore {
    virtual ~SignalCore() = default;
    virtual void disconnect_id(uint64_t id) = 0;
    virtual bool has_id(uint64_t id) const = 0;
};
}  // namespace detail

// Handle of one connection; harmless to use after the signal is gone.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalCore> core, uint64_t id) : _core(std::move(core)), _id(id) {}
    bool connected() const {
        auto c = _core.lock();
        return c && c->has_id(_id);
    }
    void disconnect() {
        if (auto c = _core.lock()) c->disconnect_id(_id);
        _core.reset();
    }

private:
    std::weak_ptr<detail::SignalCore> _core;
    uint64_t _id = 0;
};

// A typed, synchronous signal. Listeners run in connect order. A connection
// made with a receiver dies with it. Handlers may connect, disconnect, free
// receivers or even destroy the signal while it emits:
// - listeners connected during an emission first hear the next one;
// - a listener disconnected or whose receiver was freed is not called again,
//   not even later in the running emission;
// - when the signal is destroyed the running emission stops.
template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : _state(std::make_shared<State>()) {}
    ~Signal() {
        _state->destroyed = true;
        _state->slots.clear();
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // A listener that lives until disconnected (or the signal dies).
    Connection connect(Handler fn, unsigned flags = CONNECT_DEFAULT) {
        return add(nullptr, std::move(fn), flags);
    }
    // A listener bound to a receiver: never called once the receiver is freed.
    Connection connect(const Object* receiver, Handler fn, unsigned flags = CONNECT_DEFAULT) {
        return add(receiver, std::move(fn), flags);
    }
    // A member function of the receiver.
    template <class T, class R, class... P>
    Connection connect(T* receiver, R (T::*method)(P...), unsigned flags = CONNECT_DEFAULT) {
        return add(
            receiver, [receiver, method](Args... a) { (receiver->*method)(a...); }, flags);
    }

    void disconnect(Connection& c) { c.disconnect(); }
    // Every connection bound to this receiver.
    void disconnect_receiver(const Object* receiver) {
        for (auto& s : _state->slots)
            if (!s->dead && s->receiver_id == receiver->instance_id() && s->receiver) kill(*s);
        compact_if_idle();
    }
    void disconnect_all() {
        for (auto& s : _state->slots) kill(*s);
        compact_if_idle();
    }
    bool is_connected(const Object* receiver) const {
        for (auto& s : _state->slots)
            if (live(*s) && s->receiver && s->receiver_id == receiver->instance_id()) return true;
        return false;
    }
    // Live connections.
    int connection_count() const {
        int n = 0;
        for (auto& s : _state->slots) n += live(*s) ? 1 : 0;
        return n;
    }

    void emit(Args... args) {
        std::shared_ptr<State> state = _state;  // survives the signal's destruction
        ++state->depth;
        const size_t n = state->slots.size();
        for (size_t i = 0; i < n && !state->destroyed; ++i) {
            std::shared_ptr<Slot> s = state->slots[i];
            if (s->dead) continue;
            if (s->receiver && !s->receiver->alive) {
                kill(*s);
                continue;
            }
            if (s->one_shot) kill(*s);
            s->fn(args...);
        }
        --state->depth;
        if (!state->destroyed) compact_if_idle();
    }

private:
    struct Slot {
        uint64_t id = 0;
        uint64_t receiver_id = 0;
        std::shared_ptr<const LifeToken> receiver;
        Handler fn;
        bool one_shot = false;
        bool dead = false;
    };
    struct State : detail::SignalCore {
        std::vector<std::shared_ptr<Slot>> slots;
        uint64_t next_id = 1;
        int depth = 0;
        bool dirty = false;
        bool destroyed = false;
        void disconnect_id(uint64_t id) override {
            for (auto& s : slots)
                if (s->id == id && !s->dead) {
                    s->dead = true;
                    dirty = true;
                }
            if (depth == 0) compact();
        }
        bool has_id(uint64_t id) const override {
            for (auto& s : slots)
                if (s->id == id) return !s->dead && (!s->receiver || s->receiver->alive);
            return false;
        }
        void compact() {
            std::erase_if(slots, [](const std::shared_ptr<Slot>& s) {
                return s->dead || (s->receiver && !s->receiver->alive);
            });
            dirty = false;
        }
    };

    static bool live(const Slot& s) { return !s.dead && (!s.receiver || s.receiver->alive); }
    void kill(Slot& s) {
        s.dead = true;
        _state->dirty = true;
    }
    void compact_if_idle() {
        if (_state->depth == 0 && _state->dirty) _state->compact();
    }
    Connection add(const Object* receiver, Handler fn, unsigned flags) {
        if (_state->depth == 0) _state->compact();  // drop listeners of freed receivers
        auto s = std::make_shared<Slot>();
        s->id = _state->next_id++;
        if (receiver) {
            s->receiver = receiver->life();
            s->receiver_id = receiver->instance_id();
        }
        s->fn = std::move(fn);
        s->one_shot = (flags & CONNECT_ONE_SHOT) != 0;
        _state->slots.push_back(std::move(s));
        return Connection(std::weak_ptr<detail::SignalCore>(_state), _state->slots.back()->id);
    }

    std::shared_ptr<State> _state;
};

}  // namespace velk
