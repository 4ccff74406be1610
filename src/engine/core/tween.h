#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace velk {

class Node;

enum class Trans { LINEAR, SINE, BACK };
enum class Ease { IN, OUT, IN_OUT };

// The eased fraction for progress t in [0, 1]; 0 at 0 and 1 at 1.
double ease_value(Trans trans, Ease ease, double t);

// Linear blend used by property tweens: a + (b - a) * w, for numbers and for
// vector types with a scalar value_type.
template <class T>
T tween_lerp(const T& a, const T& b, double w) {
    if constexpr (std::is_arithmetic_v<T>) {
        return static_cast<T>(a + (b - a) * w);
    } else if constexpr (requires { typename T::value_type; }) {
        return a + (b - a) * static_cast<typename T::value_type>(w);
    } else {
        return a + (b - a) * w;
    }
}

class Tweener {
public:
    virtual ~Tweener() = default;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

protected:
    Tweener() = default;
    friend class Tween;
    // Length from the step's start to this tweener's end.
    virtual double span() const = 0;
    // Moves to `time` seconds after the start of its step.
    virtual void update(double time) = 0;
    // The target is gone: the tweener does nothing from then on.
    bool target_gone() const { return _has_target && !(_target && _target->alive); }
    void bind(const Object* target) {
        _has_target = target != nullptr;
        if (target) _target = target->life();
    }

private:
    bool _has_target = false;
    std::shared_ptr<const LifeToken> _target;
};

// Moves a value from its start to a final value over a duration. The start is
// read when the tweener begins (after its delay) unless from() gave one.
template <class T>
class PropertyTweener : public Tweener {
public:
    PropertyTweener(const Object* target, std::function<T()> get, std::function<void(const T&)> set, T final,
                    double duration, Trans trans, Ease ease)
        : _get(std::move(get)),
          _set(std::move(set)),
          _final(final),
          _duration(duration > 0.0 ? duration : 0.0),
          _trans(trans),
          _ease(ease) {
        bind(target);
    }
    PropertyTweener& from(T start) {
        _start = start;
        _has_from = true;
        return *this;
    }
    PropertyTweener& set_trans(Trans t) {
        _trans = t;
        return *this;
    }
    PropertyTweener& set_ease(Ease e) {
        _ease = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        _delay = d > 0.0 ? d : 0.0;
        return *this;
    }

private:
    double span() const override { return _delay + _duration; }
    void update(double time) override {
        if (_done || time < _delay || target_gone()) return;
        if (!_started) {
            _started = true;
            if (!_has_from) _start = _get ? _get() : _final;
        }
        const double local = time - _delay;
        if (local >= _duration) {
            _done = true;
            _set(_final);  // the final value exactly, whatever the easing
            return;
        }
        _set(tween_lerp(_start, _final, ease_value(_trans, _ease, local / _duration)));
    }

    std::function<T()> _get;
    std::function<void(const T&)> _set;
    T _start{};
    T _final;
    double _duration;
    double _delay = 0.0;
    Trans _trans;
    Ease _ease;
    bool _has_from = false;
    bool _started = false;
    bool _done = false;
};

class CallbackTweener : public Tweener {
public:
    CallbackTweener(const Object* target, std::function<void()> fn) : _fn(std::move(fn)) { bind(target); }
    CallbackTweener& set_delay(double d) {
        _delay = d > 0.0 ? d : 0.0;
        return *this;
    }

private:
    double span() const override { return _delay; }
    void update(double time) override {
        if (_done || time < _delay || target_gone()) return;
        _done = true;
        _fn();
    }
    std::function<void()> _fn;
    double _delay = 0.0;
    bool _done = false;
};

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double duration) : _duration(duration > 0.0 ? duration : 0.0) {}

private:
    double span() const override { return _duration; }
    void update(double) override {}
    double _duration;
};

// A timeline of steps run one after another; the tweeners of one step run
// in parallel, each from the step's start (plus its delay). Leftover time at
// the end of a step carries into the next, so values at a given time do not
// depend on how the time was cut into frames.
//
// By default each new tweener starts a new step; parallel() joins the next
// one to the current step, set_parallel(true) joins all following ones, and
// chain() starts a new step regardless.
//
// A tween made by the tree starts on its next frame step; it can also be
// stepped by hand with custom_step, which works while the tween is paused.
class Tween : public Object {
public:
    Tween() = default;

    template <class T>
    PropertyTweener<T>& tween_property(const Object* target, std::function<T()> get,
                                       std::function<void(const T&)> set, T final, double duration) {
        return add(std::make_unique<PropertyTweener<T>>(target, std::move(get), std::move(set), final,
                                                        duration, _trans, _ease));
    }
    // A field of the target object.
    template <class T>
    PropertyTweener<T>& tween_property(const Object* target, T* field, T final, double duration) {
        return tween_property<T>(
            target, [field] { return *field; }, [field](const T& v) { *field = v; }, final, duration);
    }
    // Calls fn with values from `from` to `to`.
    template <class T>
    PropertyTweener<T>& tween_method(const Object* target, std::function<void(const T&)> fn, T from, T to,
                                     double duration) {
        return tween_property<T>(target, nullptr, std::move(fn), to, duration).from(from);
    }
    CallbackTweener& tween_callback(const Object* target, std::function<void()> fn) {
        return add(std::make_unique<CallbackTweener>(target, std::move(fn)));
    }
    CallbackTweener& tween_callback(std::function<void()> fn) {
        return tween_callback(nullptr, std::move(fn));
    }
    IntervalTweener& tween_interval(double duration) {
        return add(std::make_unique<IntervalTweener>(duration));
    }

    Tween& set_parallel(bool on = true) {
        _parallel_default = on;
        return *this;
    }
    Tween& parallel() {
        _next = Next::PARALLEL;
        return *this;
    }
    Tween& chain() {
        _next = Next::CHAIN;
        return *this;
    }
    // Defaults of the tweeners made after this call.
    Tween& set_trans(Trans t) {
        _trans = t;
        return *this;
    }
    Tween& set_ease(Ease e) {
        _ease = e;
        return *this;
    }

    void pause() { _paused = true; }
    void play() { _paused = false; }
    // Ends the tween at once, without finished.
    void kill() { _killed = true; }
    bool is_running() const { return is_valid() && !_paused; }
    // Not finished, not killed, and its bound node (if any) still exists.
    bool is_valid() const {
        return !_killed && !_finished && (!_bound || (_bound_life && _bound_life->alive));
    }
    double elapsed_time() const { return _elapsed; }

    // Advances by delta seconds; returns whether the tween goes on.
    bool custom_step(double delta);

    Signal<> finished;

private:
    friend class SceneTree;
    friend class Node;
    enum class Next { DEFAULT, PARALLEL, CHAIN };

    template <class W>
    W& add(std::unique_ptr<W> w) {
        W& ref = *w;
        const bool join =
            !_steps.empty() && _next != Next::CHAIN && (_next == Next::PARALLEL || _parallel_default);
        if (!join) _steps.emplace_back();
        _steps.back().push_back(std::move(w));
        _next = Next::DEFAULT;
        return ref;
    }
    // Used by the tree for its frame step.
    bool frame_step(double delta);

    std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
    size_t _current = 0;
    double _step_time = 0.0;
    double _elapsed = 0.0;
    Trans _trans = Trans::LINEAR;
    Ease _ease = Ease::IN_OUT;
    Next _next = Next::DEFAULT;
    bool _parallel_default = false;
    bool _paused = false;
    bool _killed = false;
    bool _finished = false;
    bool _in_step = false;
    // Bound node (tweens made by Node::create_tween).
    bool _bound = false;
    std::shared_ptr<const LifeToken> _bound_life;
    const Node* _bound_node = nullptr;
};

}  // namespace velk
