/*
 * Puts a match scene together by hand and gives tests a fixture to drive it. PhoneParts::build
 * creates the nodes, hands them to the tree and wires them to each other; the fixture then copies
 * the resulting pointers and records shots and vibrations. Input goes into the tree as events, and
 * time moves only when a test steps the tree, in frames of 1/60 s. The same table rectangle sets
 * both the camera height and the HUD layout, so the two agree on where the table is.
 */
#pragma once
// A phone match scene for the touch HUD: a small root (the phone members of
// GameHost answered by hand: camera view, zoom flag, insets, intro), the
// generated balls beside the real TableView, ShotInput, MatchController and
// TurnTimer, the HUD with the real SpinSelector and the desktop bars'
// places, on a 2400 x 1080 view with a camera straight above. Events are
// pushed through the tree as the window would.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/flow/ui_kit.h"
#include "game/game_host.h"
#include "game/hud/turn_timer.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"
#include "game/touch/haptics.h"
#include "game/touch/touch_hud.h"
#include "game/touch/touch_layout.h"
#include "game/ui/locale_manager.h"
#include "game/ui/spin_selector.h"
#include "game/ui/translation_service.h"
#include "settings/settings_fixture.h"

namespace velk::test {

// One flag gives both answers, so this intro is never busy without also playing.
struct PhoneIntro : GameHost::Intro {
    bool playing = false;
    bool is_playing() const override { return playing; }
    bool is_busy() const override { return playing; }
};

// The pointers stay null until PhoneParts::build fills them in, and the getters return null up to
// then. The counters let a test see that a HUD control reached the host.
struct PhoneHost : Node3D, GameHost {
    ShotInput* si = nullptr;
    TurnTimer* timer = nullptr;
    MatchController* match = nullptr;
    PhoneIntro the_intro;
    int view_mode = 0;
    int toggles = 0, resets = 0;
    bool modified = false;
    std::optional<UILayout::Insets> insets;

    ShotInput* shot_input() override { return si; }
    TurnTimer* turn_timer() override { return timer; }
    MatchCtl* match_ctl() override { return match; }
    Intro* intro() override { return &the_intro; }
    void toggle_camera_view() override {
        ++toggles;
        // Flips between 0 and 1.
        view_mode = 1 - view_mode;
    }
    // Only counts the call; modified keeps the value the test gave it.
    void reset_view() override { ++resets; }
    bool view_is_modified() const override { return modified; }
    int camera_view() const override { return view_mode; }
    std::optional<UILayout::Insets> insets_override() const override { return insets; }
};

// The scene's parts, put together under the tree's root in the scene
// root's start-up order; the touch HUD laid out for the view.
struct PhoneParts {
    // These pointers own nothing. The nodes belong to the local root during build and to the tree
    // once the root is added, so they are valid only as long as the tree keeps them.
    PhoneHost* host = nullptr;
    TableView* view = nullptr;
    ShotInput* si = nullptr;
    Control* hud = nullptr;
    SpinSelector* spin = nullptr;
    Control* elevation_bar = nullptr;
    Control* power_bar = nullptr;
    Control* chalk = nullptr;
    Camera3D* camera = nullptr;
    MatchController* match = nullptr;
    TurnTimer* timer = nullptr;
    TouchHUD* touch_hud = nullptr;
    Haptics* haptics = nullptr;

    // The table frame fitted into the table area and centred, as the root's camera fit passes it.
    static Box table_rect(glm::dvec2 view, const UILayout::Insets& insets) {
        Box avail = TouchLayout::compute(view, insets).avail;
        const double fw = 2.8172, fh = 1.5472;
        // Pixels per world unit, the smaller of the two ratios so that the frame fits both ways.
        // With k = 600 the frame is 1690.32 x 928.32 pixels, placed at (354.84, 75.84) in a 2400 x
        // 1080 view. The centring uses the whole view, not the available area, so uneven insets do
        // not shift the table.
        double k = std::min(avail.w / fw, avail.h / fh);
        return {(view.x - fw * k) / 2, (view.y - fh * k) / 2, fw * k, fh * k};
    }

    bool build(SceneTree& tree, glm::ivec2 view_size, const UILayout::Insets& insets, bool with_table_model,
               std::string* error) {
        auto root = std::make_unique<PhoneHost>();
        root->set_name("Game");
        host = root.get();
        host->insets = insets;
        std::vector<std::pair<const char*, const char*>> models{{"billiard_balls.glb", "Balls"}};
        if (with_table_model) {
            models.push_back({"billiard_table.glb", "Table"});
            models.push_back({"racks.glb", "Racks"});
        }
        for (auto [file, name] : models) {
            auto m = model_scene::load_instance(Paths::res(std::string("models/") + file).string(), error);
            // The local root is destroyed on this return with everything under it, so after a
            // failure the stored pointers must not be used.
            if (!m) return false;
            m->set_name(name);
            host->add_child(std::move(m));
        }
        view = host->add_child(std::make_unique<TableView>());
        si = host->add_child(std::make_unique<ShotInput>());
        host->si = si;
        hud = host->make_child<Control>("HUD");
        spin = hud->add_child(std::make_unique<SpinSelector>());
        elevation_bar = hud->make_child<Control>("ElevationBar");
        power_bar = hud->make_child<Control>("PowerBar");
        chalk = hud->make_child<Control>("ChalkButton");
        // From straight above, the table frame filling the table area's height.
        camera = host->make_child<Camera3D>("Camera");
        camera->fov = 35.0f;
        Box t = table_rect(glm::dvec2(view_size), insets);
        // World height seen by the whole view: the frame's 1.5472 units cover t.h pixels, so
        // view_size.y pixels cover proportionally more. With t.h = 928.32 and a height of 1080
        // this is 1.8.
        double visible = 1.5472 * view_size.y / t.h;
        // Half the visible height over the tangent of half the field of view; 1.8 gives about
        // 2.85. The 17.5 is half of the fov set above, so the two must change together.
        camera->set_position({0.0f, float(visible / 2.0 / std::tan(17.5 * 3.14159265358979 / 180.0) + 0.0), 0.0f});
        // The camera looks along -Y, so the up vector cannot be Y as well; -Z becomes the top of
        // the screen.
        camera->look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        // Ownership moves to the tree here and root is empty afterwards, so the rest goes through
        // host.
        tree.root()->add_child(std::move(root));
        camera->make_current();
        match = host->add_child(std::make_unique<MatchController>());
        host->match = match;
        // Each setup takes objects made earlier, which fixes the order: the match needs the view,
        // input and spin selector, and the timer, HUD and haptics need the match.
        match->setup(host, view, si, spin);
        timer = host->add_child(std::make_unique<TurnTimer>());
        host->timer = timer;
        timer->setup(host, view, si, match, nullptr);
        touch_hud = hud->add_child(std::make_unique<TouchHUD>());
        touch_hud->setup(host, si, spin, elevation_bar, chalk, match);
        haptics = host->add_child(std::make_unique<Haptics>());
        haptics->setup(host, view, match);
        si->set_mode(ShotInput::Mode::TOUCH);
        touch_hud->set_active(true);
        // Gets the rectangle the camera was placed from, not a second calculation.
        touch_hud->apply_layout(glm::dvec2(view_size), insets, t);
        return true;
    }
};

class PhoneSceneTest : public SettingsTest {
protected:
    static constexpr glm::ivec2 VIEW{2400, 1080};
    static constexpr UILayout::Insets INSETS{96, 0, 0, 48};

    void SetUp() override {
        SettingsTest::SetUp();
        main_view = Viewport::create_main(tree, VIEW);
        gui = std::make_unique<Gui>(tree, glm::vec2(VIEW));
        // Before the build, so that the locale is already set when the controls are created.
        use_language("en");
        texts = UIKit::connect_interface(*gui);
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so tests never meet the null
        // pointers below.
        ASSERT_TRUE(parts.build(tree, VIEW, INSETS, false, &error)) << error;
        host = parts.host;
        view = parts.view;
        si = parts.si;
        hud = parts.hud;
        spin = parts.spin;
        elevation_bar = parts.elevation_bar;
        power_bar = parts.power_bar;
        chalk = parts.chalk;
        camera = parts.camera;
        match = parts.match;
        timer = parts.timer;
        touch_hud = parts.touch_hud;
        haptics = parts.haptics;
        haptics->vibrate_hook = [this](int ms) { vibrations.push_back(ms); };
        view->shot_fired.connect([this](const ShotRecord& r) { fired.push_back(r); });
        // One frame runs before the test body, so tests start from a scene that has been stepped.
        tree.step(1.0 / 60.0);
    }
    // The table frame fitted into the table area, as the root's camera fit passes it.
    static Box table_rect() { return PhoneParts::table_rect(glm::dvec2(VIEW), INSETS); }

    // Every control shows its texts in that language.
    void use_language(const char* code) {
        // A static initialiser, so the translations load once per process however many tests use
        // the fixture.
        static bool loaded = [] {
            LocaleManager::load_translations();
            return true;
        }();
        (void)loaded;
        TranslationService::set_locale(code);
        // The language can be set before the GUI exists; then there is nobody to notify.
        if (gui) gui->notify_language_changed();
    }
    void push(const InputEvent& ev) { tree.push_input(ev); }
    void touch(int index, Vec2f at, bool pressed, bool canceled = false) {
        TouchEvent e;
        e.index = index;
        e.position = at;
        e.pressed = pressed;
        e.canceled = canceled;
        push(e);
    }
    void drag(int index, Vec2f at) {
        TouchDragEvent e;
        e.index = index;
        e.position = at;
        push(e);
    }
    // Press and lift arrive with no step between them, so no frame passes while the finger is
    // down.
    void tap(Vec2f at, int index = 0) {
        touch(index, at, true);
        touch(index, at, false);
    }
    static Vec2f centre(const Control* c) {
        Rect2 r = c->get_global_rect();
        return {r.pos.x + r.size.x / 2, r.pos.y + r.size.y / 2};
    }
    void frames(double seconds) {
        // The small slack absorbs rounding in the sum of 1/60 steps: 0.1 s must run six frames,
        // not a seventh because t ended just under 0.1. Zero seconds runs none.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tree.step(1.0 / 60.0);
    }
    void run_until_aiming(double limit = 30.0) {
        // Steps before it looks, so with a positive limit at least one frame passes even if the
        // view is already aiming. Reaching the limit returns silently; a test that depends on the
        // state must check it.
        for (double t = 0.0; t < limit; t += 1.0 / 60.0) {
            tree.step(1.0 / 60.0);
            if (view->is_aiming() || view->state == TableView::State::PLACING) return;
        }
    }

    // Declared before the viewport and the GUI, which are built on it: members are destroyed in
    // reverse order, so the tree outlives both.
    SceneTree tree;
    PhoneParts parts;
    std::unique_ptr<Viewport> main_view;
    std::unique_ptr<Gui> gui;
    Connection texts;
    PhoneHost* host = nullptr;
    TableView* view = nullptr;
    ShotInput* si = nullptr;
    Control* hud = nullptr;
    SpinSelector* spin = nullptr;
    Control* elevation_bar = nullptr;
    Control* power_bar = nullptr;
    Control* chalk = nullptr;
    Camera3D* camera = nullptr;
    MatchController* match = nullptr;
    TurnTimer* timer = nullptr;
    TouchHUD* touch_hud = nullptr;
    Haptics* haptics = nullptr;
    // Both lists grow for the whole test; clear them before counting the effects of a single step.
    std::vector<int> vibrations;
    std::vector<ShotRecord> fired;
};

}  // namespace velk::test
