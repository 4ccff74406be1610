/*
 * Checks the ownership and life cycle of nodes: a parent owns its children, callers keep raw
 * pointers, and removing a child hands ownership back. Probe nodes write their enter, ready and
 * exit callbacks to a shared log, and the tests compare that log with the expected order. Other
 * tests cover path lookup, unique sibling names, child order, groups and named metadata. Some of
 * them free nodes from inside callbacks, where the order of teardown matters most.
 */
#include "engine/core/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/headless_loop.h"
#include "engine/core/scene_tree.h"

namespace velk {
namespace {

// Records its callbacks into a shared log as "<event>:<name>".
struct Probe : Node {
    // The log is borrowed, not owned. It must be declared before the tree, because locals are
    // destroyed in reverse order and the dying tree still writes its exits.
    explicit Probe(std::vector<std::string>* log, std::string name = {}) : Node(std::move(name)), log(log) {}
    std::vector<std::string>* log;
    std::function<void(Probe*)> on_ready;
    void _enter_tree() override { log->push_back("enter:" + name()); }
    void _ready() override {
        log->push_back("ready:" + name());
        // Runs after the entry is logged, so whatever the hook causes appears behind this node's
        // own "ready:" line.
        if (on_ready) on_ready(this);
    }
    void _exit_tree() override { log->push_back("exit:" + name()); }
};

std::unique_ptr<Probe> probe(std::vector<std::string>* log, const std::string& name) {
    return std::make_unique<Probe>(log, name);
}

TEST(Node, SubtreeEntersParentFirstAndIsReadyChildrenFirst) {
    std::vector<std::string> log;  // outlives the tree, which logs exits as it goes
    SceneTree tree;
    auto game = probe(&log, "Game");
    // add_child takes the unique_ptr and returns a raw pointer of the child's own type, which
    // stays usable while the parent owns the child.
    auto hud = game->add_child(probe(&log, "HUD"));
    hud->add_child(probe(&log, "SpinSelector"));
    game->add_child(probe(&log, "TableView"));
    EXPECT_TRUE(log.empty());  // nothing happens outside a tree
    // Entering the tree sets off the whole subtree at once: first a pass from parent to children
    // for enter, while each ready waits until that node's children have had theirs.
    tree.root()->add_child(std::move(game));
    EXPECT_EQ(log,
              (std::vector<std::string>{"enter:Game", "enter:HUD", "enter:SpinSelector", "enter:TableView",
                                        "ready:SpinSelector", "ready:HUD", "ready:TableView", "ready:Game"}));
}

TEST(Node, ChildAddedDuringReadyIsReadyBeforeItsSetUp) {
    // The start-up pattern: the parent, in its own ready, adds a part and then sets it up.
    std::vector<std::string> log;  // outlives the tree, which logs exits as it goes
    SceneTree tree;
    auto root = probe(&log, "Root");
    root->on_ready = [&](Probe* self) {
        // The tree already holds Root, so add_child runs the enter and ready callbacks of Part
        // before it returns. Set-up code on the next line can therefore rely on what _ready built.
        Probe* part = self->add_child(probe(&log, "Part"));
        EXPECT_TRUE(part->is_ready());
        EXPECT_TRUE(part->is_inside_tree());
        log.push_back("setup:Part");
    };
    tree.root()->add_child(std::move(root));
    EXPECT_EQ(log, (std::vector<std::string>{"enter:Root", "ready:Root", "enter:Part", "ready:Part",
                                             "setup:Part"}));
}

TEST(Node, ExitRunsChildrenFirstLastChildFirstAndReadyRunsOnce) {
    std::vector<std::string> log;  // outlives the tree, which logs exits as it goes
    SceneTree tree;
    Probe* a = tree.root()->add_child(probe(&log, "A"));
    a->add_child(probe(&log, "B"));
    a->add_child(probe(&log, "C"));
    int exiting = 0, entered = 0;
    // Connected after A has entered, so the counters see the removal and the second entry but not
    // the first.
    a->tree_exiting.connect([&] { ++exiting; });
    a->tree_entered.connect([&] { ++entered; });
    log.clear();
    // Ownership moves to the caller, so the raw pointer a stays valid although the node is outside
    // the tree.
    std::unique_ptr<Node> taken = tree.root()->remove_child(a);
    EXPECT_EQ(log, (std::vector<std::string>{"exit:C", "exit:B", "exit:A"}));
    EXPECT_FALSE(a->is_inside_tree());
    EXPECT_EQ(exiting, 1);
    log.clear();
    // Entering again repeats the enter callbacks, but a node keeps its ready state across removal.
    // One-time set-up belongs in _ready, and work needed on each entry in _enter_tree.
    tree.root()->add_child(std::move(taken));
    EXPECT_EQ(log, (std::vector<std::string>{"enter:A", "enter:B", "enter:C"}));  // no second ready
    EXPECT_EQ(entered, 1);
}

TEST(Node, NodeFreedByAnExitHandlerLeavesOnceAndThenGoes) {
    // Freed from its own exit notification, or from a child's exit while the
    // parent is leaving: every node exits once, and the freed one is gone.
    for (const bool from_child : {false, true}) {
        std::vector<std::string> log;
        SceneTree tree;
        HeadlessLoop loop(tree);
        Probe* p = tree.root()->add_child(probe(&log, "P"));
        Probe* b = p->add_child(probe(&log, "B"));
        p->add_child(probe(&log, "C"));
        // C is the last child and so leaves first. In this case P is freed while B and P itself
        // have still to exit, yet neither may be skipped or told twice.
        if (from_child)
            p->get_node("C")->tree_exiting.connect([&] { p->free(); });
        else
            p->tree_exiting.connect([&] { p->free(); });
        // Weak references, since the raw pointers may not be touched once the step has freed the
        // nodes.
        WeakRef<Probe> pref(p), bref(b);
        log.clear();
        // The deletion waits for the step, and the handler's direct free() then lands in the
        // middle of it. Both requests must end in a single deletion.
        p->queue_free();
        loop.step();
        EXPECT_EQ(log, (std::vector<std::string>{"exit:C", "exit:B", "exit:P"})) << from_child;
        EXPECT_FALSE(pref.valid());
        EXPECT_FALSE(bref.valid());
        EXPECT_EQ(tree.root()->child_count(), 0);
    }

    // A node freed by an exit handler while its ancestor is taken out (and kept) goes too.
    std::vector<std::string> log;
    SceneTree tree;
    Probe* holder = tree.root()->add_child(probe(&log, "Holder"));
    Probe* d = holder->add_child(probe(&log, "D"));
    holder->add_child(probe(&log, "E"));
    d->tree_exiting.connect([&] { d->free(); });
    // E leaves before D, and D frees itself on its way out. The caller gets Holder back with E as
    // its one remaining child.
    std::unique_ptr<Node> kept = tree.root()->remove_child(holder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->child_count(), 1);
    EXPECT_EQ(kept->child(0)->name(), "E");
}

TEST(Node, RefusedChildStaysWithTheCaller) {
    ErrorLog::clear();
    auto top = std::make_unique<Node>("Top");
    // make_child returns the new child, so the chain ends at Leaf, two levels below Top, and inner
    // points to Leaf.
    Node* inner = top->make_child<Node>("Inner")->make_child<Node>("Leaf");
    Node* raw = top.get();
    // Taking Top under its own descendant would close an ownership cycle that nothing outside
    // could release. std::move is merely a cast, so a refusal can leave the unique_ptr full, and
    // the caller still owns the node.
    EXPECT_EQ(inner->add_child(std::move(top)), nullptr);  // would own itself
    ASSERT_EQ(top.get(), raw);
    // The shortest cycle: the node is both the parent and the child.
    EXPECT_EQ(top->add_child(std::move(top)), nullptr);
    ASSERT_EQ(top.get(), raw);
    EXPECT_EQ(top->parent(), nullptr);
    // One error for each of the two refusals.
    EXPECT_EQ(ErrorLog::count(LogLevel::ERROR), 2u);

    struct Typed : Node {};
    auto typed = std::make_unique<Typed>();
    Typed* t = typed.get();
    t->make_child<Node>("Child");
    // The pointer passed in is a unique_ptr<Typed>, so a refusal has to restore that pointer and
    // not just a Node one.
    EXPECT_EQ(t->get_node("Child")->add_child(std::move(typed)), nullptr);
    EXPECT_EQ(typed.get(), t);  // handed back with its own type
}

TEST(Node, PathsAndLookups) {
    SceneTree tree;
    Node* game = tree.root()->make_child<Node>("Game");
    Node* hud = game->make_child<Node>("HUD");
    Node* spin = hud->make_child<Node>("SpinSelector");
    Node* view = game->make_child<Node>("TableView");
    ErrorLog::clear();
    struct Case {
        const Node* from;
        const char* path;
        const Node* want;
    };
    // Relative paths start at the node itself, with ".." for its parent and "." for itself.
    // Absolute paths must begin with the root's name, so "/other/Game" finds nothing, and neither
    // does ".." from the root.
    const Case cases[] = {
        {game, "HUD/SpinSelector", spin},
        {game, "HUD", hud},
        {view, "../HUD/SpinSelector", spin},
        {spin, "../..", game},
        {spin, ".", spin},
        {hud, "/root/Game/TableView", view},
        {hud, "/root", tree.root()},
        {game, "HUD/Missing", nullptr},
        {game, "/other/Game", nullptr},
        {tree.root(), "..", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.from->get_node_or_null(c.path), c.want) << c.path;
    EXPECT_EQ(ErrorLog::count(LogLevel::ERROR), 0u);  // the _or_null form is silent
    // Same miss as in the table, but this form reports the path it could not find.
    EXPECT_EQ(game->get_node("HUD/Missing"), nullptr);
    EXPECT_TRUE(ErrorLog::contains(LogLevel::ERROR, "HUD/Missing"));
    EXPECT_EQ(spin->path(), "/root/Game/HUD/SpinSelector");
    EXPECT_EQ(game->get_node<Node>("TableView"), view);
}

TEST(Node, SiblingNamesStayUnique) {
    SceneTree tree;
    Node* a = tree.root()->make_child<Node>("Ball");
    Node* b = tree.root()->make_child<Node>("Ball");
    Node* c = tree.root()->make_child<Node>("Ball");
    EXPECT_EQ(a->name(), "Ball");
    // The first name stays plain and later ones count from 2.
    EXPECT_EQ(b->name(), "Ball2");
    EXPECT_EQ(c->name(), "Ball3");
    // "Ball" and "Ball2" belong to its siblings, so the search ends at "Ball3". The node's own
    // current name does not count as taken, or it would become "Ball4".
    c->set_name("Ball");
    EXPECT_EQ(c->name(), "Ball3");
    EXPECT_EQ(tree.root()->get_node_or_null("Ball2"), b);
}

TEST(Node, MoveChildReordersTreeOrder) {
    SceneTree tree;
    Node* a = tree.root()->make_child<Node>("A");
    Node* b = tree.root()->make_child<Node>("B");
    Node* bg = tree.root()->make_child<Node>("MenuBackground");
    // Moving to index 0 shifts the others up by one: B goes from 1 to 2.
    tree.root()->move_child(bg, 0);
    EXPECT_EQ(tree.root()->children(), (std::vector<Node*>{bg, a, b}));
    EXPECT_EQ(bg->index(), 0);
    EXPECT_EQ(b->index(), 2);
}

TEST(Node, GroupsInTreeOrder) {
    SceneTree tree;
    Node* a = tree.root()->make_child<Node>("A");
    Node* a1 = a->make_child<Node>("A1");
    Node* b = tree.root()->make_child<Node>("B");
    // B joins before A1, yet the lookup lists A1 first: the result follows the position in the
    // tree, not the order of joining. Joining twice still gives one entry.
    b->add_to_group("ball_icon_users");
    a1->add_to_group("ball_icon_users");
    a1->add_to_group("ball_icon_users");
    a->add_to_group("other");
    EXPECT_EQ(tree.get_nodes_in_group("ball_icon_users"), (std::vector<Node*>{a1, b}));
    EXPECT_EQ(tree.get_first_node_in_group("other"), a);
    a1->remove_from_group("ball_icon_users");
    EXPECT_FALSE(a1->is_in_group("ball_icon_users"));

    // A member freed by an earlier member's call is skipped.
    Node* c = tree.root()->make_child<Node>("C");
    a->add_to_group("g");
    b->add_to_group("g");
    c->add_to_group("g");
    std::vector<std::string> called;
    // A is called first and frees B while the call is under way. The walk has to notice this
    // before it reaches B, and still go on to C.
    tree.call_group("g", [&](Node* n) {
        called.push_back(n->name());
        if (n == a) b->free();
    });
    EXPECT_EQ(called, (std::vector<std::string>{"A", "C"}));
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

TEST(NodeMeta, NamedValuesAreKeptTypedAndRemoved) {
    Node n;
    EXPECT_FALSE(n.has_meta("table_look"));
    // get_meta returns a pointer, so a missing name is a null result and not an error.
    EXPECT_EQ(n.get_meta<int>("table_look"), nullptr);
    n.set_meta("table_look", 7);
    n.set_meta("never_casts_shadow", true);
    ASSERT_NE(n.get_meta<int>("table_look"), nullptr);
    EXPECT_EQ(*n.get_meta<int>("table_look"), 7);
    EXPECT_EQ(n.get_meta<double>("table_look"), nullptr);  // another type: not there
    // Setting a name again replaces the value even when the type changes; the int is gone.
    n.set_meta("table_look", std::string("green"));
    EXPECT_EQ(*n.get_meta<std::string>("table_look"), "green");
    n.remove_meta("table_look");
    // Removing a name that was never set is allowed.
    n.remove_meta("nothing");
    EXPECT_FALSE(n.has_meta("table_look"));
    EXPECT_TRUE(n.has_meta("never_casts_shadow"));
}

}  // namespace
}  // namespace velk
