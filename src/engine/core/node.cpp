/*
 * Keeps the ownership tree of nodes and carries entering, readiness and leaving through a subtree.
 * Adding a child below a node inside a tree first enters the whole branch and then readies it;
 * removal runs the exit pass and only then hands ownership back. The handlers called on the way
 * may free, move or add nodes, so the passes walk snapshots of weak references and check after a
 * handler that the node still exists before touching its members. Names are kept unique among
 * siblings, which lets a path lead to one node.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"

namespace velk {

namespace {

// Handlers may change _children during a pass, which would invalidate its iterators. The copy
// stays stable, and its weak references turn null for children that were freed.
std::vector<WeakRef<Node>> snapshot_children(const Node& n) {
    std::vector<WeakRef<Node>> out;
    out.reserve(static_cast<size_t>(n.child_count()));
    for (int i = 0; i < n.child_count(); ++i) out.emplace_back(n.child(i));
    return out;
}

}  // namespace

Node::Node(std::string name) : _name(name.empty() ? "Node" : std::move(name)) {}

Node::~Node() {
    // Children go first, last child first, so they never see a half-destroyed parent.
    while (!_children.empty()) _children.pop_back();
}

void Node::set_name(std::string name) {
    if (name.empty()) name = "Node";
    // Passing this as the exception lets a node keep the name it already has instead of colliding
    // with itself.
    _name = _parent ? _parent->unique_child_name(name, this) : std::move(name);
}

std::string Node::unique_child_name(std::string_view wanted, const Node* except) const {
    auto taken = [&](std::string_view n) {
        for (const auto& c : _children)
            if (c.get() != except && c->_name == n) return true;
        return false;
    };
    if (!taken(wanted)) return std::string(wanted);
    // Counting starts at 2 and takes the first gap: with siblings "A" and "A2", a wanted "A"
    // becomes "A3".
    for (int i = 2;; ++i) {
        std::string candidate = std::string(wanted) + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

Node* Node::add_child(std::unique_ptr<Node>&& child) {
    if (!child) {
        ErrorLog::error("add_child: no node given");
        return nullptr;
    }
    if (child->_parent) {
        ErrorLog::error("add_child: '" + child->_name + "' already has a parent");
        return nullptr;
    }
    // is_ancestor_of does not count the node itself, hence the separate test for adding a node to
    // itself.
    if (child.get() == this || child->is_ancestor_of(this)) {
        // The node would own itself and never be freed.
        ErrorLog::error("add_child: '" + child->_name + "' cannot be added below itself");
        return nullptr;
    }
    Node* c = child.get();
    c->_name = unique_child_name(c->_name, nullptr);
    c->_parent = this;
    // Ownership moves only here, after the refusals above, so a refused child is still in the
    // caller's pointer.
    _children.push_back(std::move(child));
    if (_tree) {
        WeakRef<Node> ref(c);
        c->propagate_enter(_tree);
        // An enter handler may have freed the child or taken it out again; it gets ready only if
        // it is still in a tree.
        if (ref && c->_tree) c->propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) {
        ErrorLog::error("remove_child: '" + (child ? child->_name : std::string("null")) +
                        "' is not a child of '" + _name + "'");
        return nullptr;
    }
    if (child->_tree) {
        WeakRef<Node> ref(child);
        child->propagate_exit();
        // The child was freed during its own exit, so there is nothing left to hand back.
        if (!ref) return nullptr;
        if (child->_parent != this) return nullptr;  // moved away by an exit handler
    }
    return detach(child);
}

// The child must be in _children, because the search result is used without a check. Runs no
// callbacks: a node inside a tree has to go through propagate_exit first.
std::unique_ptr<Node> Node::detach(Node* child) {
    auto it =
        std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    out->_parent = nullptr;
    return out;
}

void Node::move_child(Node* child, int index) {
    if (!child || child->_parent != this) {
        ErrorLog::error("move_child: not a child of '" + _name + "'");
        return;
    }
    const int from = child->index();
    const int n = child_count();
    // Negative indices count from the end: with 4 children, -1 becomes 3. Out-of-range values are
    // clamped to the first or last place.
    int to = index < 0 ? n + index : index;
    to = std::clamp(to, 0, n - 1);
    if (from == to) return;
    auto moved = std::move(_children[static_cast<size_t>(from)]);
    _children.erase(_children.begin() + from);
    // The index is the final position, after the child was lifted out: moving A to 2 in A, B, C, D
    // leaves B, C, D and then gives B, C, A, D.
    _children.insert(_children.begin() + to, std::move(moved));
}

Node* Node::child(int index) const {
    if (index < 0) index += child_count();
    if (index < 0 || index >= child_count()) return nullptr;
    return _children[static_cast<size_t>(index)].get();
}

std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    out.reserve(_children.size());
    for (const auto& c : _children) out.push_back(c.get());
    return out;
}

int Node::index() const {
    if (!_parent) return -1;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return static_cast<int>(i);
    return -1;
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

Node* Node::child_by_name(std::string_view name) const {
    for (const auto& c : _children)
        if (c->_name == name) return c.get();
    return nullptr;
}

// Walks the path one part at a time and returns null at the first part that leads nowhere,
// including ".." above the top. An empty path gives the node itself, and empty parts are skipped,
// so "A//B" equals "A/B".
Node* Node::resolve(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path.front() == '/') {
        while (at->_parent) at = at->_parent;
        path.remove_prefix(1);
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        // An absolute path must begin with the topmost node's own name: "/root/A/B" checks "root"
        // and goes on with "A/B".
        if (first != at->_name) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        at = part == ".." ? at->_parent : at->child_by_name(part);
        if (!at) return nullptr;
    }
    return const_cast<Node*>(at);
}

Node* Node::get_node_or_null(std::string_view path) const { return resolve(path); }

Node* Node::get_node(std::string_view path) const {
    Node* n = resolve(path);
    if (!n) ErrorLog::error("node not found: \"" + std::string(path) + "\" (from \"" + this->path() + "\")");
    return n;
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
    std::string out;
    // Outside a tree the leading slash is left out, so the chain A, B gives "A/B" rather than
    // "/A/B".
    const bool absolute = _tree != nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty() || absolute) out += '/';
        out += (*it)->_name;
    }
    return out;
}

void Node::add_to_group(std::string_view group) {
    if (!is_in_group(group)) _groups.emplace_back(group);
}

void Node::remove_from_group(std::string_view group) {
    std::erase_if(_groups, [&](const std::string& g) { return g == group; });
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

ProcessMode Node::effective_process_mode() const {
    // The nearest explicit mode wins, starting with the node's own.
    for (const Node* n = this; n; n = n->_parent)
        if (n->_process_mode != ProcessMode::INHERIT) return n->_process_mode;
    return ProcessMode::PAUSABLE;
}

bool Node::can_process() const {
    if (!_tree) return false;
    return !_tree->is_paused() || effective_process_mode() == ProcessMode::ALWAYS;
}

void Node::queue_free() {
    if (_queued_free) return;
    if (!_tree) {
        ErrorLog::error("queue_free: '" + _name + "' is not inside a tree");
        return;
    }
    // The flag keeps a second call from queueing the node twice; SceneTree::flush_frees clears it
    // if the node is not freed after all.
    _queued_free = true;
    _tree->queue_free(this);
}

void Node::free() {
    if (_exiting) {
        // Called from an exit handler: the node finishes leaving, then goes.
        _free_when_out = true;
        return;
    }
    if (!_parent) {
        ErrorLog::error("free: '" + _name + "' has no parent to release it (its owner frees it)");
        return;
    }
    // The result is null when an exit handler already freed the node or moved it to another
    // parent; the reset then does nothing. Otherwise it destroys this node, so no member may be
    // used after it.
    std::unique_ptr<Node> self = _parent->remove_child(this);
    self.reset();
}

void Node::call_deferred(std::function<void()> fn) {
    if (!_tree) {
        ErrorLog::error("call_deferred: '" + _name + "' is not inside a tree");
        return;
    }
    _tree->call_deferred(this, std::move(fn));
}

std::shared_ptr<Tween> Node::create_tween() {
    if (!_tree) {
        ErrorLog::error("create_tween: '" + _name + "' is not inside a tree");
        return nullptr;
    }
    return _tree->make_tween(this);
}

void Node::propagate_enter(SceneTree* tree) {
    // A child added by its parent's enter handler has already entered through add_child; this
    // stops the parent's walk from entering it twice.
    if (_tree == tree) return;
    _tree = tree;
    WeakRef<Node> self(this);
    _enter_tree();
    // self is tested first because _tree may not be read once the node is destroyed. A changed
    // _tree means the handler moved the node, and this pass no longer applies.
    if (!self || _tree != tree) return;
    tree_entered.emit();
    if (!self || _tree != tree) return;
    for (auto& c : snapshot_children(*this)) {
        Node* n = c.get();
        if (n && n->_parent == this) n->propagate_enter(tree);
        if (!self || _tree != tree) return;
    }
}

void Node::propagate_ready() {
    WeakRef<Node> self(this);
    for (auto& c : snapshot_children(*this)) {
        Node* n = c.get();
        if (n && n->_parent == this && n->_tree) n->propagate_ready();
        if (!self || !_tree) return;
    }
    // Tested after the children, not before: a node that enters again may have gained children
    // that are not ready yet.
    if (_ready_done) return;
    // Set before the call, so a handler that leaves and re-enters the tree cannot trigger _ready a
    // second time.
    _ready_done = true;
    _ready();
    if (self) ready.emit();
}

void Node::propagate_exit() {
    // An exit handler that frees or removes a node already leaving must not
    // start its exit over.
    if (!_tree || _exiting) return;
    _exiting = true;
    WeakRef<Node> self(this);
    auto kids = snapshot_children(*this);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Node* n = it->get();
        if (n && n->_parent == this) n->propagate_exit();
        if (!self) return;
    }
    _exit_tree();
    if (!self) return;
    tree_exiting.emit();
    if (!self) return;
    // Cleared only after the handlers ran, so they can still reach the tree.
    _tree = nullptr;
    _exiting = false;
    // Must stay the last statement, since it destroys this node. The parent's own exit pass copes
    // because it walks a snapshot.
    if (_free_when_out && _parent) _parent->detach(this).reset();  // freed while it was leaving
}

}  // namespace velk
