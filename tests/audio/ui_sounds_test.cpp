// Interface sounds, the game buses and the menu music, on the real mixer.
#include <gtest/gtest.h>

#include <fstream>

#include "audio/game_audio_fixture.h"
#include "game/audio/music_manager.h"

namespace velk {
namespace {

using test::GameAudioTest;

using UiSoundsTest = GameAudioTest;

TEST_F(UiSoundsTest, BusesAreMadeOnceAndTheFirstCallAppliesTheSettings) {
    // The file must exist before ensure_buses(), because the first call applies the stored
    // volumes. 50 percent is a gain of 0.5, about -6.02 dB; Music is not in the file and comes out
    // at 10 percent, which is -20 dB.
    std::ofstream(dir / "audio_settings.cfg") << "[audio]\nsfx_volume=50.0\n";
    AudioBuses::ensure_buses();
    EXPECT_EQ(mixer->bus_send(mixer->bus_index("SFX")), "Master");
    EXPECT_EQ(mixer->bus_send(mixer->bus_index("Music")), "Master");
    EXPECT_NEAR(mixer->bus_volume_db(mixer->bus_index("SFX")), 20 * std::log10(0.5), 1e-9) << "migrated, then applied";
    EXPECT_NEAR(mixer->bus_volume_db(mixer->bus_index("Music")), -20.0, 1e-9);
    EXPECT_EQ(AppSettings::get_real(AppSettings::SFX), 50.0);
    const int count = mixer->bus_count();
    // -3 dB differs from the -6.02 dB of the settings, so finding it again after the second call
    // proves that nothing was reapplied.
    mixer->set_bus_volume_db("SFX", -3.0);
    AudioBuses::ensure_buses();
    EXPECT_EQ(mixer->bus_count(), count);
    EXPECT_DOUBLE_EQ(mixer->bus_volume_db(mixer->bus_index("SFX")), -3.0) << "a second call only checks the buses";
    // The mixer is the settings' bus volumes from now on.
    AppSettings::set_value(AppSettings::MASTER, 10.0);
    // Bus 0 follows the setting without another ensure_buses(): 20 * log10(0.1) = -20.
    EXPECT_NEAR(mixer->bus_volume_db(0), -20.0, 1e-9);
}

TEST_F(UiSoundsTest, GatesKindsJitterAndPause) {
    EXPECT_FALSE(UiSounds::play("click")) << "a tone kind is not an interface sound";
    EXPECT_FALSE(UiSounds::play("nope"));
    tree->set_paused(true);
    EXPECT_FALSE(UiSounds::play("foul"));
    // This has to come before the first accepted play(), which creates the players.
    EXPECT_EQ(UiSounds::player_of("win"), nullptr) << "a refused call makes no players";
    EXPECT_TRUE(UiSounds::play("win"));
    EXPECT_TRUE(UiSounds::play("lose"));
    EXPECT_TRUE(UiSounds::player_of("win")->is_playing());
    // Applause has not been played, yet its node exists: the first accepted call makes players for
    // other kinds too.
    EXPECT_EQ(tree->root()->get_node_or_null("UiSound_applause") != nullptr, true);
    frame();
    EXPECT_GT(UiSounds::player_of("win")->get_playback_position(), 0.0) << "plays on while paused";
    tree->set_paused(false);

    // Tick gets a slightly different pitch, at most 2 percent either way, so one play would prove
    // little. Foul is played in the same rounds to show that its pitch stays at exactly 1.0.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(UiSounds::play("tick"));
        const double r = UiSounds::player_of("tick")->pitch_scale();
        EXPECT_GE(r, 0.98);
        EXPECT_LE(r, 1.02);
        ASSERT_TRUE(UiSounds::play("foul"));
        EXPECT_EQ(UiSounds::player_of("foul")->pitch_scale(), 1.0);
    }
    const struct {
        const char* kind;
        double gain;
        bool paused;
    } table[] = {{"foul", -8, false},  {"tick", 0, false},          {"buzzer", -10, false}, {"win", -3, true},
                 {"lose", -3, true},   {"pocket_select", 0, false}, {"ball_select", 0, false},
                 {"ball_place", -10.46, false}, {"applause", 11, false}, {"ui_click", -6, true}};
    for (const auto& t : table) {
        EXPECT_DOUBLE_EQ(UiSounds::gain_of(t.kind), t.gain) << t.kind;
        EXPECT_EQ(UiSounds::paused_ok(t.kind), t.paused) << t.kind;
        EXPECT_DOUBLE_EQ(UiSounds::player_of(t.kind)->volume_db(), t.gain) << t.kind;
        EXPECT_EQ(UiSounds::player_of(t.kind)->bus(), "SFX");
    }
    // enabled() hands out a reference to a shared switch. It is turned on again before the tree is
    // taken away, so that the last refusal can only come from the missing tree.
    UiSounds::enabled() = false;
    EXPECT_FALSE(UiSounds::play("win"));
    UiSounds::enabled() = true;
    UiSounds::set_tree(nullptr);
    EXPECT_FALSE(UiSounds::play("win"));
}

// Covers two ways a clip can fail: the buzzer's file is absent and the foul's is there but empty.
// The other clips are copied, so the accepted tick shows that a bad clip does not silence its
// neighbours.
TEST_F(UiSoundsTest, AMissingClipIsReportedOnceAndStaysSilent) {
    // A resource root whose interface folder lacks one clip and holds a broken one.
    const auto res = dir / "res";
    std::filesystem::create_directories(res / "assets/sounds/ui");
    for (const auto& s : UiSounds::sounds()) {
        const auto from = std::filesystem::path(VELK_RES_ROOT) / "assets/sounds/ui" / s.clip;
        if (s.kind == "buzzer") continue;
        if (s.kind == "foul") {
            std::ofstream(res / "assets/sounds/ui" / s.clip) << "";
            continue;
        }
        std::filesystem::copy_file(from, res / "assets/sounds/ui" / s.clip);
    }
    Paths::set_res_root(res);
    EXPECT_FALSE(UiSounds::play("buzzer"));
    EXPECT_FALSE(UiSounds::play("foul"));
    EXPECT_TRUE(UiSounds::play("tick"));
    size_t lines = 0;
    // find() == 0 is true only for entries that start with the text, and each adds one to the
    // count. Two bad clips give two lines, and playing both again must leave the count at two.
    for (const auto& e : ErrorLog::entries()) lines += e.text.find("UiSounds: klip yok, bu ses susacak: ") == 0;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(ErrorLog::contains("assets/sounds/ui/time_up_buzzer.ogg"));
    UiSounds::play("buzzer");
    UiSounds::play("foul");
    lines = 0;
    for (const auto& e : ErrorLog::entries()) lines += e.text.find("UiSounds: klip yok") == 0;
    EXPECT_EQ(lines, 2u);
}

class MusicTest : public GameAudioTest {
protected:
    static constexpr double DT = 1.0 / 60.0;
    void SetUp() override {
        GameAudioTest::SetUp();
        music = tree->root()->make_child<MusicManager>("MusicManager");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame(DT);
    }
    // Sends a key press with no release. With echo set it looks like the automatic repeat of a
    // held key, which must not unlock the music.
    void press(bool echo = false) {
        KeyEvent k;
        k.keycode = Key::A;
        k.pressed = true;
        k.echo = echo;
        tree->push_input(k);
    }
    // Owned by the tree; this is only a borrowed pointer.
    MusicManager* music = nullptr;
};

TEST_F(MusicTest, SilentUntilAPressThenFadesInAndEasesTheBus) {
    ASSERT_EQ(music->tracks(), 1);
    EXPECT_NEAR(mixer->bus_volume_db(mixer->bus_index("Music")), -20.0, 1e-9) << "10 %";
    frames(30);
    EXPECT_FALSE(music->is_playing());
    press(true);
    frames(2);
    EXPECT_FALSE(music->unlocked()) << "a held key's repeat does not count";
    press();
    EXPECT_TRUE(music->is_playing());
    frames(45);  // 0.75 s of the 1.5 s fade from -80 to +2 dB
    // The fade is linear in decibels: half of its time covers half of the 82 dB span, and -80 + 41
    // = -39.
    EXPECT_NEAR(music->player()->volume_db(), -39.0, 1e-6);
    frames(50);
    // 95 frames are 1.58 s, past the end of the fade, so the volume rests at exactly +2 dB.
    EXPECT_DOUBLE_EQ(music->player()->volume_db(), 2.0);
    EXPECT_TRUE(music->audible());
    EXPECT_EQ(music->stats["play"], 1);

    // The bus eases toward the settings' level: 0.24253 of the gap per 1/60 s.
    mixer->set_bus_volume_db("Music", -60.0);
    frames(1);
    // One step from -60 toward -20 covers 40 * 0.24253 = 9.70 dB and lands near -50.30.
    EXPECT_NEAR(mixer->bus_volume_db(mixer->bus_index("Music")), -60.0 + 40.0 * 0.24253, 1e-3);
    frames(60);
    // Each frame leaves about 0.757 of the gap, so the 40 dB shrink below this tolerance after
    // some 30 frames.
    EXPECT_NEAR(mixer->bus_volume_db(mixer->bus_index("Music")), -20.0, 0.011);
}

TEST_F(MusicTest, PausePercentZeroAndFocusFadeOutAndHoldThePosition) {
    press();
    frames(120);
    ASSERT_TRUE(music->audible());
    // The manager has to go on stepping while the tree is paused, or the fade out could not run.
    tree->set_paused(true);
    frames(1);
    EXPECT_TRUE(music->fading());
    // 47 frames since the pause are 0.783 s, just short of the 0.8 s fade, so the stream must
    // still be running. Two more make 0.817 s and the stream is paused.
    frames(46);
    EXPECT_TRUE(music->fading());
    EXPECT_FALSE(music->player()->is_stream_paused());
    frames(2);  // 0.8 s in all
    EXPECT_TRUE(music->player()->is_stream_paused());
    EXPECT_FALSE(music->is_playing());
    // The stream is paused, not stopped, so its position must stay the same over the next 30
    // frames and serve as the starting point on resume.
    const double at = music->player()->get_playback_position();
    frames(30);
    EXPECT_DOUBLE_EQ(music->player()->get_playback_position(), at);
    tree->set_paused(false);
    frames(1);
    EXPECT_TRUE(music->is_playing());
    frames(10);
    EXPECT_GT(music->player()->get_playback_position(), at) << "resumed where it stopped";
    // Eleven frames after the resume the volume is still on its way up to +2 dB, so music comes
    // back with a fade, not a jump.
    EXPECT_LT(music->player()->volume_db(), 2.0);

    frames(100);
    AppSettings::set_value(AppSettings::MUSIC, 0.0);
    frames(60);
    EXPECT_FALSE(music->is_playing());
    // Zero percent has no finite level in decibels, since log10(0) is minus infinity, so the
    // target stops at -80.
    EXPECT_DOUBLE_EQ(music->bus_target_db(), -80.0);
    AppSettings::set_value(AppSettings::MUSIC, 40.0);
    frames(2);
    EXPECT_TRUE(music->is_playing());

    frames(100);
    tree->push_input(WindowEvent{WindowRequest::FOCUS_OUT});
    // One second is enough for the 0.8 s fade out to finish.
    frames(60);
    EXPECT_FALSE(music->is_playing());
    tree->push_input(WindowEvent{WindowRequest::FOCUS_IN});
    frames(1);
    EXPECT_TRUE(music->is_playing());

    // Switching music off acts in the same frame.
    frames(100);
    AppSettings::set_value(AppSettings::MUSIC_ON, false);
    EXPECT_TRUE(music->fading());
    EXPECT_FALSE(music->wish());
}

TEST_F(MusicTest, AMissingTrackIsOneLineAndTheWishIsStillTracked) {
    // The manager from SetUp() was made under the real resource root, so it is taken out first.
    // The new one is created only after the root points to a folder without the track, and the
    // press then concerns it alone.
    tree->root()->remove_child(music);
    Paths::set_res_root(dir);
    auto* silent = tree->root()->make_child<MusicManager>("Music2");
    EXPECT_EQ(silent->tracks(), 0);
    EXPECT_TRUE(ErrorLog::contains("MusicManager: klip yuklenemedi: assets/music/menu_music_midnight_break_loop.ogg"));
    press();
    frames(5);
    // The wish follows the player's press even with no track to play, so wish() and is_playing()
    // may differ.
    EXPECT_TRUE(silent->wish());
    EXPECT_FALSE(silent->is_playing());
}

}  // namespace
}  // namespace velk
