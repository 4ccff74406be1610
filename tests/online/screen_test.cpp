// The online screen and friends panel: what shows in each account state, the
// friend rows, and offscreen pictures at 1280x720 in English and Arabic.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "engine/ui/gui.h"
#include "game/flow/ui_kit.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "game/flow/avatar.h"
#include "online/avatar_glyph.h"
#include "online/friends_panel.h"
#include "online/online_screen.h"
#include "online_fixture.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

using nlohmann::json;

// Loads the translations once per process, through the static's initialiser, and switches the
// locale on each call.
void use_language(const char* code) {
    static bool loaded = [] {
        LocaleManager::load_translations();
        return true;
    }();
    (void)loaded;
    TranslationService::set_locale(code);
}

// A user object with the fields the tests need; the avatar number travels inside avatar_url.
json user(const std::string& id, const std::string& name, int avatar = 0) {
    return {{"id", id}, {"username", name}, {"avatar_url", "velk-avatar:" + std::to_string(avatar)}};
}

// A screen on a client that talks to nobody: the tests set its state.
struct ScreenScene {
    // The language is chosen before any interface exists, and the screen gets its client before it
    // joins the tree. The closing step runs one frame, so a test starts from a screen that has
    // been updated once.
    explicit ScreenScene(const char* lang = "en", glm::vec2 view = {1280, 720}) {
        use_language(lang);
        gui = std::make_unique<Gui>(f.tree, view);
        texts = UIKit::connect_interface(*gui);
        client = testing::add_client(f.tree, "http://127.0.0.1:9");
        auto s = std::make_unique<OnlineScreen>();
        s->set_name("Online");
        s->client = client;
        screen = f.tree.root()->add_child(std::move(s));
        step();
    }
    ~ScreenScene() { texts.disconnect(); }
    // Runs the tree's frame first and the Gui's update after it, so the Gui sees what the nodes
    // changed in that frame.
    void step() {
        f.frame(1.0 / 60.0);
        gui->update(1.0 / 60.0);
    }
    // Fills in by hand what a successful sign-in would leave in the client, then emits changed so
    // that the screen picks it up.
    void sign_in() {
        client->token = "t";
        client->account = {{"user", user("me", "Mira_7", 7)}};
        client->presence->connected = true;
        client->changed.emit();
        // This client talks to nobody: no automatic friends reload.
        screen->friends_panel->_elapsed = -1e9;
        step();
    }
    // Sets the friends list and who is online. A friend missing from the status map gets no
    // session and so shows as offline, though still followed; the others get one session each,
    // named after their id.
    void friends(const json& list, const std::map<std::string, std::string>& status) {
        client->friends = list;
        std::vector<std::string> ids;
        for (const json& f : list) ids.push_back(f["user"]["id"]);
        client->presence->follow_ids = ids;
        client->presence->sessions.clear();
        for (const auto& [id, st] : status) client->presence->sessions[id]["s-" + id] = st;
        client->social_changed.emit();
        step();
    }
    // Members are destroyed in reverse order, so the Gui goes before the tree in f that it was
    // built on, and the folder goes last.
    testing::UserFolder folder;
    testing::Frames f;
    std::unique_ptr<Gui> gui;
    Connection texts;
    OnlineClient* client = nullptr;
    OnlineScreen* screen = nullptr;
};

TEST(OnlineScreen, WhatShowsInEachAccountState) {
    ScreenScene s;
    OnlineScreen* o = s.screen;
    struct Row {
        const char* what;
        std::function<void()> set;
        bool form, profile, username, avatars, status, disabled;
        const char* submit;
        const char* status_key;
    };
    // The rows build on one another and must keep their order: each set starts from the state the
    // row before it left. That is why the signed-in row still expects ON_REGISTER on the hidden
    // form, as the second row switched the mode and nothing switched it back.
    const Row rows[] = {
        {"signed out", [] {}, true, false, false, false, false, false, "ON_LOGIN", ""},
        {"registering", [&] { o->switch_mode->activate(); }, true, false, true, true, false, false, "ON_REGISTER", ""},
        {"busy", [&] { s.client->busy = true; s.client->changed.emit(); }, true, false, true, true, true, true,
         "ON_REGISTER", "ON_CONNECTING"},
        {"an error", [&] { s.client->busy = false; s.client->error_key = "ON_NAME_TAKEN"; s.client->changed.emit(); },
         true, false, true, true, true, false, "ON_REGISTER", "ON_NAME_TAKEN"},
        {"signed in", [&] { s.client->error_key.clear(); s.sign_in(); }, false, true, true, true, false, false,
         "ON_REGISTER", ""},
    };
    for (const Row& r : rows) {
        r.set();
        s.step();
        EXPECT_EQ(o->form->is_visible(), r.form) << r.what;
        EXPECT_EQ(o->profile->is_visible(), r.profile) << r.what;
        EXPECT_EQ(o->username->is_visible(), r.username) << r.what;
        EXPECT_EQ(o->username_label->is_visible(), r.username) << r.what;
        EXPECT_EQ(o->avatar_row->is_visible(), r.avatars) << r.what;
        EXPECT_EQ(o->status->is_visible(), r.status) << r.what;
        // The label holds the translation key, not the translated words, so this check does not
        // depend on the language.
        EXPECT_EQ(o->status->text(), r.status_key) << r.what;
        EXPECT_EQ(o->submit->disabled(), r.disabled) << r.what;
        EXPECT_EQ(o->switch_mode->disabled(), r.disabled) << r.what;
        EXPECT_EQ(o->email->editable, !r.disabled) << r.what;
        EXPECT_EQ(o->submit->text_key(), r.submit) << r.what;
    }
    EXPECT_EQ(o->profile_name->text(), "Mira_7");
    // The account carries avatar 7, and numbers above 3 show the last glyph.
    EXPECT_EQ(o->profile_avatar->glyph, "globe");
    // Switching modes clears the error; Enter while busy does nothing.
    s.client->sign_out();
    s.client->error_key = "ON_LOGIN_ERROR";
    o->switch_mode->activate();
    EXPECT_EQ(s.client->error_key, "");
    EXPECT_EQ(o->status->is_visible(), false);
    s.client->busy = true;
    // Stands for Enter in the password field. The error key staying empty is how the test sees
    // that nothing was submitted.
    o->password->text_submitted.emit("x");
    EXPECT_EQ(s.client->error_key, "");
}

TEST(Avatar, GlyphsFromTheAvatarAddress) {
    // Numbers are clamped to the four glyphs: -2 gives the first and 7 the last. Text that is no
    // number, or no address at all, falls back to the first, and a number too large for 64 bits
    // still counts as large and gives the last.
    const struct { const char* url; const char* glyph; } cases[] = {
        {"velk-avatar:0", "person"}, {"velk-avatar:1", "trophy"}, {"velk-avatar:2", "check"},
        {"velk-avatar:3", "globe"},  {"velk-avatar:7", "globe"},  {"velk-avatar:-2", "person"},
        {"velk-avatar:x", "person"}, {"", "person"},              {"velk-avatar:99999999999999999999", "globe"},
    };
    for (const auto& k : cases) EXPECT_EQ(online::avatar_glyph(k.url), k.glyph) << k.url;
}

TEST(FriendsPanel, OrderInvitesAndRebuilds) {
    ScreenScene s;
    s.sign_in();
    FriendsPanel* p = s.screen->friends_panel;
    s.friends(json::array({
                  {{"user", user("z", "zed")}, {"state", 0}},
                  {{"user", user("b", "Bob")}},
                  {{"user", user("a", "alice")}, {"state", 0}},
                  {{"user", user("y", "Yan")}, {"state", 0}},
                  {{"user", user("r", "Req")}, {"state", 2}},
              }),
              {{"z", "menu"}, {"y", "playing"}});
    std::vector<std::string> order;
    for (const json& f : p->sorted_friends()) order.push_back(f["user"]["username"]);
    // Friends online come before those offline, and names are ordered without regard to case: a
    // plain byte comparison would put Bob before alice. Bob has no state field and still counts as
    // a friend, while Req with state 2 is left out of this list.
    EXPECT_EQ(order, (std::vector<std::string>{"Yan", "zed", "alice", "Bob"}));
    ASSERT_TRUE(p->invite_button("z"));
    EXPECT_FALSE(p->invite_button("z")->disabled());
    EXPECT_TRUE(p->invite_button("y")->disabled());  // playing
    // An offline friend gets no invite button at all, whereas one who is playing gets a disabled
    // one.
    EXPECT_EQ(p->invite_button("a"), nullptr);       // offline
    ASSERT_TRUE(p->state_line("y"));
    EXPECT_EQ(p->state_line("y")->text(), "FR_PLAYING");
    EXPECT_EQ(p->state_line("a")->text(), "FR_OFFLINE");

    // A pending own invitation, a busy match client, the socket down: no invite.
    MatchClient* m = s.client->matches;
    // Each entry switches one blocking condition on or off. The loop turns it off again before the
    // next, so each has to disable the button by itself and the button has to recover.
    const std::function<void(bool)> states[] = {
        [&](bool on) { m->invitation = on ? json{{"state", "pending"}, {"host", "me"}, {"guest", "z"}} : json::object(); },
        [&](bool on) { m->busy = on; },
    };
    for (const auto& set : states) {
        set(true);
        m->changed.emit();
        EXPECT_TRUE(p->invite_button("z")->disabled());
        set(false);
        m->changed.emit();
        EXPECT_FALSE(p->invite_button("z")->disabled());
    }
    // The same state again: no rebuild; a pending change only toggles buttons.
    const int before = p->rebuilds;
    s.client->social_changed.emit();
    s.step();
    // Rebuilding replaces the row widgets, so an unchanged list must leave the counter where it
    // was.
    EXPECT_EQ(p->rebuilds, before);
    p->_friend_action_pending = true;
    p->refresh();
    EXPECT_EQ(p->rebuilds, before);
    for (FlowButton* b : p->buttons) EXPECT_TRUE(b->disabled());
    p->_friend_action_pending = false;
    p->refresh();
    for (FlowButton* b : p->buttons) EXPECT_FALSE(b->disabled());
}

// Path of a picture below the test output folder, which is created when needed.
std::string output(const std::string& name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "online";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Draws the Gui into an offscreen view and reads the pixels back. A failed read is reported with
// EXPECT, since ASSERT returns without a value and cannot be used in a function that returns an
// image.
Image render(Gui& gui, GlBackend& gl, std::uint64_t view) {
    CanvasBatch batch;
    gui.draw(batch);
    ViewTarget t;
    t.id = view;
    t.size = {1280, 720};
    CanvasTargetOptions o;
    // Starts from opaque black, so areas where nothing is drawn count as no ink in check_labels.
    o.clear = true;
    o.clear_color = {0, 0, 0, 1};
    gl.render_canvas(batch, t, o);
    Image img;
    EXPECT_TRUE(gl.read_view(view, img));
    return img;
}

// Compares the colour channels in 8-bit steps and ignores alpha. A channel of 0.5 rounds to 128,
// so with a tolerance of 8 the values 120 to 136 match.
bool near(glm::u8vec4 p, Color c, int tol) {
    return std::abs(int(p.r) - int(std::lround(c.r * 255))) <= tol &&
           std::abs(int(p.g) - int(std::lround(c.g * 255))) <= tol &&
           std::abs(int(p.b) - int(std::lround(c.b * 255))) <= tol;
}

// Counts the matching pixels of a box. The box is cut to the 1280x720 picture, so a label partly
// outside reads no pixel beyond the edge and one wholly outside gives 0.
int count(const Image& img, const Rect2& box, const std::function<bool(glm::u8vec4)>& pred) {
    int n = 0;
    for (int y = std::max(0, int(box.pos.y)); y < std::min(720, int(box.end().y)); ++y)
        for (int x = std::max(0, int(box.pos.x)); x < std::min(1280, int(box.end().x)); ++x) n += pred(img.pixel(x, y));
    return n;
}

// Half a pixel of slack on each side keeps fractional layout positions from counting as clipped.
bool inside(const Rect2& a, const Rect2& b) {
    return a.pos.x >= b.pos.x - 0.5f && a.pos.y >= b.pos.y - 0.5f && a.end().x <= b.end().x + 0.5f &&
           a.end().y <= b.end().y + 0.5f;
}

// Labels drawn whole: shown, and inside every clipping ancestor (the scroll).
void visible_labels(Node* n, std::vector<Label*>& out, std::vector<Rect2> clips = {}) {
    // A node that is no Control gives null here; it is neither hidden nor clipping, but its
    // children are still visited.
    auto* c = dynamic_cast<Control*>(n);
    if (c && !c->is_visible_in_tree()) return;
    // A node queued for deletion can still hang in the tree, for example a row replaced by a
    // rebuild, and would otherwise be checked as if it were shown.
    if (n->is_queued_for_deletion()) return;
    if (auto* l = dynamic_cast<Label*>(n); l && !l->text().empty()) {
        bool whole = true;
        for (const Rect2& r : clips) whole = whole && inside(l->get_global_rect(), r);
        if (whole) out.push_back(l);
    }
    // Added after the node's own label test, so a clipping control limits its descendants and not
    // itself. The list is passed by value, so the clip does not reach siblings.
    if (c && c->clip_contents) clips.push_back(c->get_global_rect());
    for (Node* k : n->children()) visible_labels(k, out, clips);
}

// Ink in every label's box and every glyph found in the fonts.
void check_labels(const Image& img, Node* root, const std::string& what) {
    std::vector<Label*> labels;
    visible_labels(root, labels);
    // Without this an empty screen would pass, since the loop would have nothing to check.
    ASSERT_FALSE(labels.empty());
    for (Label* l : labels) {
        // A translated label stores its key, so the glyphs have to be looked up for the words
        // drawn on screen; other labels, such as player names, are taken as they are.
        const std::string shown = l->auto_translate() ? TranslationService::tr(l->text()) : l->text();
        const Rect2 box = l->get_global_rect();
        // Ink is a pixel whose channels add up to more than 330 of 765, about 110 each: the check
        // counts on light text over a dark ground.
        const int ink = count(img, box, [](glm::u8vec4 p) { return p.r + p.g + p.b > 330; });
        EXPECT_GT(ink, 10) << what << ": no ink in the label " << l->text();
        const auto shaped = UITheme::stack()->shape(shown);
        // Glyph 0 is the font's own sign for a missing character, usually an empty box, which
        // would still pass the ink check above.
        for (const ShapedGlyph& g : shaped->glyphs) EXPECT_NE(g.glyph, 0u) << what << ": a missing glyph in " << shown;
    }
}

using ScreenPictures = test::GlTest;

TEST_F(ScreenPictures, SignInFormAndProfileInEnglishAndArabic) {
    // Each picture takes its own view id: three per language, so 7300 to 7302 for English and 7303
    // to 7305 for Arabic.
    int view = 7300;
    for (const char* lang : {"en", "ar"}) {
        ScreenScene s(lang);
        s.screen->switch_mode->activate();  // the registration form shows every field
        s.step();
        s.step();
        Image form = render(*s.gui, gl(), view++);
        std::string err;
        ASSERT_TRUE(image_io::save_png(output(std::string("signin_") + lang + ".png"), form, &err)) << err;
        check_labels(form, s.screen, std::string(lang) + " form");

        s.sign_in();
        // Set directly on the match client; no signal is sent here, but the friends call below
        // emits one and runs a frame.
        s.client->matches->incoming = {{"state", "pending"}, {"host", "p"}, {"guest", "me"},
                                       {"host_name", "Pia_3"}, {"expires", 4000000000LL}};
        s.friends(json::array({{{"user", user("p", "Pia_3", 1)}, {"state", 0}},
                               {{"user", user("o", "Omar", 2)}, {"state", 0}}}),
                  {{"p", "playing"}});
        s.step();
        s.step();
        Image prof = render(*s.gui, gl(), view++);
        ASSERT_TRUE(image_io::save_png(output(std::string("profile_") + lang + ".png"), prof, &err)) << err;
        check_labels(prof, s.screen, std::string(lang) + " profile");

        // The own avatar: its disc and its ring.
        const Rect2 av = s.screen->profile_avatar->get_global_rect();
        const glm::vec2 c = av.pos + av.size * 0.5f;
        const float r = std::min(av.size.x, av.size.y) * 0.5f;
        // Samples the disc left of the centre, clear of the middle where the glyph sits, and then
        // the ring two pixels inside the right edge. For an avatar 100 pixels wide that is 36
        // pixels left and 48 pixels right of the centre. The ring is thin, so it gets the wider
        // tolerance.
        EXPECT_TRUE(near(prof.pixel(int(c.x - 0.72f * r), int(c.y)), Avatar::DISC, 8)) << lang;
        EXPECT_TRUE(near(prof.pixel(int(c.x + r - 2.0f), int(c.y)), s.screen->profile_avatar->ring, 30)) << lang;
        // The playing friend's state line in green.
        Label* st = s.screen->friends_panel->state_line("p");
        ASSERT_TRUE(st);
        EXPECT_GT(count(prof, st->get_global_rect(), [](glm::u8vec4 p) { return near(p, FriendsPanel::ONLINE_INK, 40); }), 10)
            << lang;

        // Scrolled to the end: the playing and the offline friend, the requests.
        ScrollContainer* sc = s.screen->friends_panel->scroll;
        // Labels cut by the scroll area were skipped in the profile picture; at the far end the
        // lower ones come into view and get their check. The step afterwards lets the new offset
        // reach the layout before drawing.
        sc->set_scroll(sc->max_scroll());
        s.step();
        Image rest = render(*s.gui, gl(), view++);
        ASSERT_TRUE(image_io::save_png(output(std::string("friends_") + lang + ".png"), rest, &err)) << err;
        check_labels(rest, s.screen, std::string(lang) + " friends");
        Label* off = s.screen->friends_panel->state_line("o");
        ASSERT_TRUE(off);
        EXPECT_EQ(off->text(), "FR_OFFLINE");
        // The counterpart of the green check above: not one pixel of an offline friend's line may
        // come near the online colour.
        EXPECT_EQ(count(rest, off->get_global_rect(), [](glm::u8vec4 p) { return near(p, FriendsPanel::ONLINE_INK, 40); }), 0)
            << lang;
    }
}

}  // namespace
}  // namespace velk
