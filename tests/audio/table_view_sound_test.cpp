// The table sound engine wired to the real table view, as the game scene wires it.
#include <gtest/gtest.h>

#include "audio/game_audio_fixture.h"
#include "engine/scene/model_scene.h"
#include "game/audio/sound_manager.h"
#include "game/table/table_view.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

// Strikes the cue on a real table view and checks that the sound manager, stepped by the same
// tree, answers with named plays and audible samples. SetUp() puts the two models under a Game
// node, then the view, then the manager, and setup() ties the manager to that view. The test then
// replaces the simulation through reset_game() and expects the manager to follow within one frame.
class TableViewSoundTest : public test::GameAudioTest {
protected:
    void SetUp() override {
        GameAudioTest::SetUp();
        game = tree->root()->make_child<Node3D>("Game");
        for (const auto& [file, name] : {std::pair{"billiard_balls.glb", "Balls"}, std::pair{"racks.glb", "Racks"}}) {
            std::string error;
            auto m = model_scene::load_instance(Paths::res(std::string("models/") + file).string(), &error);
            ASSERT_TRUE(m) << error;
            m->set_name(name);
            game->add_child(std::move(m));
        }
        // Both models must already be in place here, since the view is expected to be set up as
        // soon as add_child() returns.
        view = game->add_child(std::make_unique<TableView>());
        ASSERT_TRUE(view->is_set_up());
        // Added after the view, so its frame step reads what the view's step logged.
        sound = game->make_child<SoundManager>("SoundManager");
        sound->setup(*view);
    }
    Node3D* game = nullptr;
    TableView* view = nullptr;
    SoundManager* sound = nullptr;
};

TEST_F(TableViewSoundTest, ABreakOnTheViewSoundsAndEveryNewGameIsBound) {
    frame();
    ASSERT_EQ(sound->bound_sim(), view->sim.get());
    EXPECT_TRUE(view->sim->log_collisions);
    view->strike_cue({1, 0, 0}, 5.4, {0, 0});
    double peak = 0.0;
    // The bound works out to 2812 frames, so a table that never comes back to AIMING ends in
    // failed checks instead of a hang.
    for (int i = 0; i < 48000 * 15 / 256 && view->state != TableView::State::AIMING; ++i)
        for (float v : frame()) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    EXPECT_EQ(sound->plays["cue_hit"], 1);
    EXPECT_GE(sound->plays["ball_ball"], 1);
    EXPECT_GT(sound->plays["cushion"], 0);
    EXPECT_GT(peak, 0.05);
    EXPECT_LE(peak, Mixer::limit_ceiling());
    EXPECT_GT(view->sim->collision_log.size(), 0u) << "the rules see the contacts";

    const TableSim* old = view->sim.get();
    view->reset_game();
    frame();
    EXPECT_NE(view->sim.get(), old);
    EXPECT_EQ(sound->bound_sim(), view->sim.get());
    EXPECT_TRUE(view->sim->log_collisions);
}

}  // namespace
}  // namespace velk
