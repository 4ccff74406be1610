// The set-up screen's carousel and cards, the mode preview's scenes, camera
// and picking, and the menu background's camera and vignette.
#include <gtest/gtest.h>

#include <random>

#include "engine/core/paths.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/app_settings.h"
#include "game/flow/flow_button.h"
#include "game/flow/menu_background.h"
#include "game/flow/mode_preview.h"
#include "game/flow/mode_setup.h"
#include "physics/physics_constants.h"
#include "screens/screen_scene.h"

namespace velk {
namespace {

using test::ScreenScene;

// Points user data and settings at a fresh directory for the life of a test, so saved choices from
// elsewhere cannot change the starting mode. It sits in an unnamed namespace, so another test file
// can define the same name without a clash.
struct TempSettings {
    std::filesystem::path dir;
    TempSettings() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velk_setup_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
    }
    ~TempSettings() {
        Paths::set_user_data_dir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Ball id -> (visible, position) of the preview's balls.
std::map<int, std::pair<bool, glm::vec3>> balls_of(ModePreview* p, const std::string& prefix) {
    std::map<int, std::pair<bool, glm::vec3>> out;
    // Without a Balls node the map stays empty, and the size checks of the callers fail instead of
    // a null pointer being followed.
    Node* balls = p->scene_root()->get_node_or_null("Balls");
    if (!balls) return out;
    model_scene::for_each_mesh_instance(balls, [&](MeshInstance3D& mi) {
        // rfind from position 0 is a starts-with test, so "Ball_" does not match "Snooker_Ball_3".
        // What follows the prefix must be a number, as stoi throws otherwise.
        if (mi.name().rfind(prefix, 0) == 0) out[std::stoi(mi.name().substr(prefix.size()))] = {mi.is_visible(), mi.position()};
    });
    return out;
}

TEST(ModeSetup, CarouselClampsAndCardsStartTheMatch) {
    TempSettings temp;
    std::vector<std::string> announced;
    // Listens during the whole test, so the check further down covers the browsing as well as the
    // final choice.
    auto link = AppSettings::bus().changed.connect([&](const std::string& k) { announced.push_back(k); });
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<ModeSetup>());
    EXPECT_DOUBLE_EQ(s->bg_alpha(), 1.0);
    EXPECT_EQ(s->preview->shown_mode(), "8ball");
    EXPECT_TRUE(s->prev->disabled());
    // Browsing back from the first mode stays there; the carousel does not wrap round.
    s->browse(-1);
    EXPECT_EQ(s->index, 0);
    // Five presses for the four modes left: the repeated snooker shows that a press at the end
    // changes nothing.
    const char* want[] = {"9ball", "carom", "carom3", "snooker", "snooker"};
    for (const char* m : want) {
        s->next->activate();
        EXPECT_EQ(s->game_mode, m);
        EXPECT_EQ(s->preview->shown_mode(), m);
    }
    EXPECT_EQ(s->index, 4);
    EXPECT_TRUE(s->next->disabled());
    EXPECT_FALSE(s->prev->disabled());
    EXPECT_EQ(s->title->text(), "GAME_SNOOKER");
    // Moves several places at once: from index 4 back by 3 to index 1.
    s->browse(-3);
    EXPECT_EQ(s->game_mode, "9ball");

    std::vector<std::pair<std::string, std::any>> sent;
    s->action.connect([&](const std::string& n, const std::any& a) { sent.emplace_back(n, a); });
    s->pick(2);  // not in the difficulty stage yet
    EXPECT_TRUE(sent.empty());
    // Emits the preview's signal directly, as if the table had been clicked; the screen answers by
    // going to the difficulty stage.
    s->preview->activated.emit();
    scene.step();
    EXPECT_TRUE(s->difficulty_stage);
    EXPECT_FALSE(s->game_stage->is_visible());
    EXPECT_TRUE(s->difficulty_box->is_visible());
    EXPECT_EQ(s->heading->text(), "GAME_9BALL");
    s->focus_default();
    EXPECT_TRUE(s->cards[1]->has_focus());
    // The card's index becomes the difficulty and the mode is the one left in the carousel, so
    // card 0 starts a 9-ball match at difficulty 0.
    s->cards[0]->activate();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "start");
    const MatchConfig cfg = std::any_cast<MatchConfig>(sent[0].second);
    EXPECT_EQ(cfg, MatchConfig::single(0, "9ball"));
    EXPECT_EQ(AppSettings::get_text(AppSettings::GAME_MODE), "9ball");
    EXPECT_EQ(AppSettings::get_int(AppSettings::DIFFICULTY), 0);
    EXPECT_TRUE(announced.empty()) << "both settings are written without a change event";

    // The back button: a square of clamp(0.075 h, 48, 64) at 18 px from the corner.
    EXPECT_NEAR(s->btn_back->size().x, 54.0f, 1e-4);
    EXPECT_NEAR(s->btn_back->size().y, 54.0f, 1e-4);
    EXPECT_NEAR(s->btn_back->position().x, 18.0f, 1e-4);
    EXPECT_NEAR(s->btn_back->position().y, 720.0f - 18.0f - 54.0f, 1e-4);
    EXPECT_EQ(ModeSetup::back_side(500), 48.0f);
    EXPECT_EQ(ModeSetup::back_side(2000), 64.0f);
    s->btn_back->activate();
    EXPECT_EQ(sent.back().first, "back");
    // Going back carries no value, so a listener must look at the action's name before casting the
    // value to a MatchConfig.
    EXPECT_FALSE(sent.back().second.has_value());
    // The listener writes to a local vector through a reference, so it must leave the shared bus
    // before that vector is gone.
    link.disconnect();
}

TEST(ModeSetup, TwoPlayersNamesAreTrimmedAndCut) {
    TempSettings temp;
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<ModeSetup>(MatchConfig::Mode::TWO));
    ASSERT_NE(s->name_fields[0], nullptr);
    EXPECT_EQ(s->name_fields[0]->placeholder(), "UI_PLAYER_1");
    EXPECT_EQ(s->name_fields[1]->placeholder(), "UI_PLAYER_2");
    // Blanks alone are accepted by the field but trimmed when the match is made, leaving an empty
    // name.
    s->name_fields[0]->insert_text("   ");
    s->name_fields[1]->insert_text("ABCDEFGHIJKLMNO");  // fifteen: the field refuses the last
    EXPECT_EQ(s->name_fields[1]->text(), "ABCDEFGHIJKLMN");
    s->choose_mode();
    MatchConfig got;
    // The cast throws for an action without a MatchConfig, so this listener suits the start action
    // alone.
    s->action.connect([&](const std::string&, const std::any& a) { got = std::any_cast<MatchConfig>(a); });
    s->cards[2]->activate();
    EXPECT_EQ(got.mode, MatchConfig::Mode::TWO);
    EXPECT_EQ(got.names[0], "");
    EXPECT_EQ(got.names[1], "ABCDEFGHIJKLMN");
    EXPECT_EQ(got.difficulty, 2);
    // The carousel was not moved, so the match has the first mode.
    EXPECT_EQ(got.game_mode, "8ball");
    // The single-player screen has no fields.
    ScreenScene one({1280, 720});
    EXPECT_EQ(one.add(std::make_unique<ModeSetup>())->name_fields[0], nullptr);
}

TEST(ModePreview, RacksFollowTheRulesWithAFixedSeed) {
    ScreenScene scene({1280, 720});
    auto p = std::make_unique<ModePreview>();
    p->set_custom_minimum_size({800, 440});
    // Off the tree there is no scene to fill yet; the mode is remembered and the rack is built
    // when the preview is added.
    p->show_mode("9ball");  // before the tree: recorded only
    EXPECT_EQ(p->scene_root(), nullptr);
    auto* preview = scene.add(std::move(p));
    ASSERT_NE(preview->scene_root(), nullptr);
    auto nine = balls_of(preview, "Ball_");
    // The whole set of sixteen stays in the scene for each rack here, and balls that a game does
    // not use are hidden, not removed.
    ASSERT_EQ(nine.size(), 16u);
    for (int id = 10; id <= 15; ++id) EXPECT_FALSE(nine[id].first) << id;
    for (int id = 0; id <= 9; ++id) {
        EXPECT_TRUE(nine[id].first) << id;
        EXPECT_NEAR(nine[id].second.y, C::R, 1e-6) << "on the cloth at the played radius: " << id;
    }
    EXPECT_NEAR(nine[1].second.x, 0.635, 1e-6) << "the apex on the foot spot";
    // The 9 sits in the middle of the diamond, two rows behind the apex. Neighbouring centres are
    // one diameter plus a gap of 0.00003 apart, and rows of such triangles are that distance times
    // sqrt(3) / 2 apart.
    EXPECT_NEAR(nine[9].second.x, 0.635 + 2 * (2 * C::R + 0.00003) * std::sqrt(3.0) / 2, 1e-5);
    preview->show_mode("9ball");
    // The maps are compared exactly, floats included, so any fresh randomness in the rack would
    // show.
    EXPECT_EQ(balls_of(preview, "Ball_"), nine) << "the same rack every call";

    preview->show_mode("carom");
    auto carom = balls_of(preview, "Ball_");
    preview->show_mode("carom3");
    EXPECT_EQ(balls_of(preview, "Ball_"), carom);
    // Carom shows three balls, ids 0, 1 and 3, and hides the rest of the set.
    for (int id = 0; id < 16; ++id) EXPECT_EQ(carom[id].first, id == 0 || id == 1 || id == 3) << id;
    EXPECT_NEAR(carom[3].second.x, 0.635, 1e-6);
    EXPECT_NEAR(carom[1].second.z, -0.18, 1e-6);

    preview->show_mode("8ball");
    auto eight = balls_of(preview, "Ball_");
    for (int id = 0; id < 16; ++id) EXPECT_TRUE(eight[id].first) << id;
    EXPECT_NEAR(eight[0].second.y, C::R, 1e-6) << "the cue ball is lifted onto the cloth too";

    preview->show_mode("snooker");
    // Snooker has its own meshes under another prefix: a cue ball, fifteen reds and six colours
    // make 22.
    auto snooker = balls_of(preview, "Snooker_Ball_");
    EXPECT_EQ(snooker.size(), 22u);
    for (auto& [id, b] : snooker) EXPECT_TRUE(b.first) << id;
}

TEST(ModePreview, CameraSwaysAndReleasesOverTheTableChoose) {
    EXPECT_EQ(ModePreview::camera_position("8ball", 0.0), glm::vec3(0.0f, 2.1f, 2.1f));
    // Snooker's larger table moves the camera back by 1.3: 2.1 x 1.3 = 2.73.
    const glm::vec3 sn = ModePreview::camera_position("snooker", 0.0);
    EXPECT_NEAR(sn.y, 2.73f, 1e-5);
    EXPECT_NEAR(sn.z, 2.73f, 1e-5);
    const glm::vec3 later = ModePreview::camera_position("9ball", 5.0);
    // At 5 s the sway is 0.18 x sin(1.5), about 0.1796 rad. That puts x near 0.536 and z near
    // 2.066; the two use different factors, so the path is not a circle.
    const double yaw = 0.18 * std::sin(1.5);
    EXPECT_NEAR(later.x, std::sin(yaw) * 3.0, 1e-5);
    EXPECT_NEAR(later.z, std::cos(yaw) * 2.1, 1e-5);

    // The points lie close to either side of the edge: x 1.4 counts and 1.41 does not, z -0.77
    // counts and 0.775 does not. On the snooker table z 1.03 counts and 1.04 does not.
    EXPECT_TRUE(ModePreview::over_table("8ball", {1.4f, 0.04f, -0.77f}));
    EXPECT_FALSE(ModePreview::over_table("carom", {1.41f, 0.04f, 0.0f}));
    EXPECT_FALSE(ModePreview::over_table("9ball", {0.0f, 0.04f, 0.775f}));
    EXPECT_TRUE(ModePreview::over_table("snooker", {1.92f, 0.04f, 1.03f}));
    EXPECT_FALSE(ModePreview::over_table("snooker", {0.0f, 0.04f, 1.04f}));

    ScreenScene scene({1280, 720});
    auto p = std::make_unique<ModePreview>();
    p->set_custom_minimum_size({800, 440});
    p->set_size({800, 440});
    auto* preview = scene.add(std::move(p));
    EXPECT_EQ(preview->view()->size(), glm::ivec2(800, 440));
    EXPECT_EQ(preview->view()->settings.msaa, 2);
    int chosen = 0;
    preview->activated.connect([&] { ++chosen; });
    const glm::vec2 at = preview->get_global_position();
    // Sends a full click, press and then release, at a point given relative to the preview; the
    // tree expects positions in its own space, so the preview's corner is added.
    const auto release = [&](glm::vec2 local) {
        MouseButtonEvent press;
        press.button = MouseButton::LEFT;
        press.pressed = true;
        press.position = {at.x + local.x, at.y + local.y};
        scene.tree.push_input(press);
        press.pressed = false;
        scene.tree.push_input(press);
    };
    release({400, 220});
    EXPECT_EQ(chosen, 1) << "the middle of the table";
    release({4, 220});
    EXPECT_EQ(chosen, 1) << "beside the table: consumed, not chosen";
    // Confirms why that click chose nothing: the point under the pointer exists but lies beyond
    // the table's end.
    auto side = preview->table_point({4, 220});
    ASSERT_TRUE(side.has_value());
    EXPECT_GT(std::abs(side->x), 1.409f);
    preview->grab_focus();
    KeyEvent enter;
    enter.keycode = Key::ENTER;
    enter.pressed = true;
    scene.tree.push_input(enter);
    EXPECT_EQ(chosen, 2) << "accept chooses wherever the pointer is";

    // Hidden: no rendering and the sway stands still.
    const double t = preview->motion_time;
    preview->hide();
    scene.step();
    scene.step();
    EXPECT_EQ(preview->view()->update_mode, Viewport::UpdateMode::DISABLED);
    EXPECT_DOUBLE_EQ(preview->motion_time, t);
    preview->show();
    scene.step();
    EXPECT_EQ(preview->view()->update_mode, Viewport::UpdateMode::ALWAYS);
    EXPECT_GT(preview->motion_time, t);
}

TEST(MenuBackground, CameraOrbitAndVignette) {
    TempSettings temp;
    // The expected figures are a circle of radius 2.55 at yaw 0.6: x is 2.55 x sin(0.6) = 1.4398
    // and z is 2.55 x cos(0.6) = 2.1046.
    const glm::vec3 c0 = MenuBackground::camera_position(0.0, 0.6);
    EXPECT_NEAR(c0.x, 1.4398, 1e-4);
    EXPECT_NEAR(c0.y, 1.2341, 1e-4);
    EXPECT_NEAR(c0.z, 2.1046, 1e-4);
    struct Case {
        double u, v, a;
    };
    // Centre, middle of the left edge, middle of the top edge and corner. The sides are darker
    // than the top, and the corner gains more than both edges' gains added together.
    for (Case k : {Case{0.5, 0.5, 0.38}, Case{0.0, 0.5, 0.655}, Case{0.5, 0.0, 0.545}, Case{0.0, 0.0, 0.892}})
        EXPECT_NEAR(MenuVignette::opacity(k.u, k.v), k.a, 5e-4) << k.u << "," << k.v;

    ScreenScene scene({1280, 720});
    auto* bg = scene.add(std::make_unique<MenuBackground>());
    ASSERT_NE(bg->table(), nullptr);
    ASSERT_NE(bg->balls(), nullptr);
    EXPECT_TRUE(bg->dof_enabled) << "a desktop blurs the far end";
    EXPECT_TRUE(bg->camera()->dof_far);
    EXPECT_EQ(bg->vignette()->mouse_filter, MouseFilter::IGNORE);
    int balls = 0;
    model_scene::for_each_mesh_instance(bg->balls(), [&](MeshInstance3D& mi) { balls += mi.is_visible() ? 1 : 0; });
    EXPECT_EQ(balls, 16);
    // A 1 s frame: yaw 0.035 further; radius and height follow their waves.
    const double t = bg->elapsed, yaw = bg->yaw;
    scene.step(1.0);
    EXPECT_NEAR(bg->yaw, yaw + 0.035, 1e-9);
    const glm::vec3 want = MenuBackground::camera_position(t + 1.0, yaw + 0.035);
    EXPECT_NEAR(glm::distance(bg->camera()->position(), want), 0.0, 1e-5);
    EXPECT_EQ(scene.gui->control_at({640, 360}), nullptr) << "the vignette takes no clicks";
}

}  // namespace
}  // namespace velk
