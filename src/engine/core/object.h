#pragma once

#include <cstdint>
#include <memory>

namespace velk {

// Shared between an object and everyone observing it; outlives the object, so
// an observer can always ask whether the object is still there.
struct LifeToken {
    bool alive = true;
};

// Base of everything whose lifetime others observe (nodes, timers, tweens,
// signal receivers). Not copyable: identity is the point.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the whole process, never reused.
    uint64_t instance_id() const { return _id; }
    const std::shared_ptr<const LifeToken>& life() const { return _life_view; }

private:
    uint64_t _id;
    std::shared_ptr<LifeToken> _life;
    std::shared_ptr<const LifeToken> _life_view;
};

// A non-owning reference that knows when its object is gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) : _ptr(object), _life(object ? object->life() : nullptr) {}

    T* get() const { return valid() ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    bool valid() const { return _life && _life->alive; }
    explicit operator bool() const { return valid(); }
    void reset() {
        _ptr = nullptr;
        _life.reset();
    }

private:
    T* _ptr = nullptr;
    std::shared_ptr<const LifeToken> _life;
};

template <class T>
bool is_instance_valid(const WeakRef<T>& ref) {
    return ref.valid();
}

}  // namespace velk
