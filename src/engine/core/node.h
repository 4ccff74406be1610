#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace velk {

class SceneTree;
class Tween;

// Whether a node runs while the tree is paused. INHERIT takes the parent's
// mode; the tree's root counts as PAUSABLE.
enum class ProcessMode { INHERIT, PAUSABLE, ALWAYS };

// A named node of the scene tree. A parent owns its children. Callbacks, in
// the order the tree makes them:
// - _enter_tree: parent before children, each time the node enters a tree;
// - _ready: children before parent, once in the node's life;
// - _process, _input, _unhandled_input: every frame / event, in tree order
//   (parent before children, children in order), while the node can process;
// - _window_request: close/back/focus requests, to every node in tree order;
// - _exit_tree: children (last first) before parent.
class Node : public Object {
public:
    explicit Node(std::string name = {});
    ~Node() override;

    const std::string& name() const { return _name; }
    // Within a parent, names are unique: a taken name gets a number appended.
    void set_name(std::string name);

    // Takes ownership; the child enters the tree (and gets ready) at once
    // when this node is inside one. Returns the child. A child that already
    // has a parent, or that would end up below itself, is refused with an
    // error: nullptr, and the caller keeps it.
    Node* add_child(std::unique_ptr<Node>&& child);
    template <class T>
    T* add_child(std::unique_ptr<T>&& child) {
        std::unique_ptr<Node> base(std::move(child));
        Node* added = add_child(std::move(base));
        if (!added) child.reset(static_cast<T*>(base.release()));
        return static_cast<T*>(added);
    }
    // Makes, names and adds a child in one go.
    template <class T, class... A>
    T* make_child(std::string name, A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        c->set_name(std::move(name));
        return add_child(std::move(c));
    }
    // Gives the child back to the caller; it leaves the tree first.
    std::unique_ptr<Node> remove_child(Node* child);
    void move_child(Node* child, int index);

    Node* parent() const { return _parent; }
    int child_count() const { return static_cast<int>(_children.size()); }
    Node* child(int index) const;
    std::vector<Node*> children() const;
    int index() const;  // among the parent's children, -1 without a parent
    bool is_ancestor_of(const Node* other) const;

    // Paths: "A/B", "../C", "." and absolute "/root/A/B". get_node logs an
    // error when nothing is there; get_node_or_null does not.
    Node* get_node(std::string_view path) const;
    Node* get_node_or_null(std::string_view path) const;
    template <class T>
    T* get_node(std::string_view path) const {
        Node* n = get_node(path);
        return n ? dynamic_cast<T*>(n) : nullptr;
    }
    template <class T>
    T* get_node_or_null(std::string_view path) const {
        Node* n = get_node_or_null(path);
        return n ? dynamic_cast<T*>(n) : nullptr;
    }
    bool has_node(std::string_view path) const { return get_node_or_null(path) != nullptr; }
    std::string path() const;  // "/root/..." inside a tree, else relative to the top

    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_ready() const { return _ready_done; }

    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    void set_process_mode(ProcessMode mode) { _process_mode = mode; }
    ProcessMode process_mode() const { return _process_mode; }
    // INHERIT resolved through the ancestors.
    ProcessMode effective_process_mode() const;
    // Inside a tree, and the tree is not paused or the node runs always.
    bool can_process() const;
    void set_process(bool on) { _process_on = on; }
    bool is_processing() const { return _process_on; }
    void set_process_input(bool on) { _input_on = on; }
    bool is_processing_input() const { return _input_on; }
    void set_process_unhandled_input(bool on) { _unhandled_on = on; }
    bool is_processing_unhandled_input() const { return _unhandled_on; }

    // Frees the node (and its subtree) at the end of the frame. Only for a
    // node inside a tree; safe to call from the node's own callbacks.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // Frees at once: leaves the tree and is destroyed. Never from the
    // node's own callbacks (use queue_free); from an exit handler while the
    // node leaves, it goes once it is out.
    void free();

    // Runs fn at the end of the current frame, after the frames's callbacks,
    // in the order the calls were made; dropped if this node is freed first.
    void call_deferred(std::function<void()> fn);
    // A tween bound to this node: it runs while the node can process and
    // dies with the node.
    std::shared_ptr<Tween> create_tween();

    // Named values other modules keep on a node (a look's record, a marker);
    // the node only stores them.
    void set_meta(std::string_view key, std::any value) { _meta[std::string(key)] = std::move(value); }
    bool has_meta(std::string_view key) const { return _meta.find(key) != _meta.end(); }
    void remove_meta(std::string_view key) {
        if (auto it = _meta.find(key); it != _meta.end()) _meta.erase(it);
    }
    // The value when it is there and of type T, else null.
    template <class T>
    T* get_meta(std::string_view key) {
        auto it = _meta.find(key);
        return it == _meta.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    template <class T>
    const T* get_meta(std::string_view key) const {
        auto it = _meta.find(key);
        return it == _meta.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;

protected:
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double delta) {}
    virtual void _input(const InputEvent& event) {}
    virtual void _unhandled_input(const InputEvent& event) {}
    virtual void _window_request(WindowRequest request) {}

private:
    friend class SceneTree;

    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    std::unique_ptr<Node> detach(Node* child);
    std::string unique_child_name(std::string_view wanted, const Node* except) const;
    Node* child_by_name(std::string_view name) const;
    Node* resolve(std::string_view path) const;

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::string> _groups;
    std::map<std::string, std::any, std::less<>> _meta;
    ProcessMode _process_mode = ProcessMode::INHERIT;
    bool _process_on = true;
    bool _input_on = true;
    bool _unhandled_on = true;
    bool _ready_done = false;
    bool _queued_free = false;
    bool _exiting = false;
    bool _free_when_out = false;
};

}  // namespace velk
