// The table sound engine on a real simulation and the real mixer.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/game_audio_fixture.h"
#include "engine/audio/audio_effects.h"
#include "game/audio/sound_manager.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

using test::GameAudioTest;

// Feeds hand-made contacts, cushion hits, pocketings and shots to a SoundManager and checks which
// voices start and with what clip, level, pitch and pan. Entries go straight into the logs of a
// TableSim that is never stepped; process_events(dt) advances the manager's clock and reads what
// is new. Most tests render no audio, so a started voice keeps playing until it is stopped, and
// they stop the voices between cases to know where the next sound lands. Many sounds carry a
// random offset of up to 1 dB and 3 percent of pitch, which the tolerances allow for.
class SoundManagerTest : public GameAudioTest {
protected:
    void SetUp() override {
        GameAudioTest::SetUp();
        sound = tree->root()->make_child<SoundManager>("SoundManager");
        // A fixed seed makes the random clip choices and offsets repeat from run to run.
        sound->reseed(7);
        sim.add_ball(0, {0.0, 0.0});
        sim.add_ball(1, {0.5, 0.2});
        sim.add_ball(2, {-0.5, -0.2});
        sound->bind_sim(&sim);
    }
    // A contact of balls a and b with relative normal speed vn along x.
    void contact(double vn, int a = 1, int b = 2) {
        CollisionEntry e;
        e.a = a;
        e.b = b;
        e.nx = 1.0;
        // With the normal along x and only ball a moving, the speed along the normal is vn itself.
        e.pre[0] = vn;
        sim.collision_log.push_back(e);
    }
    void cushion(int id, double vn) {
        CushionEntry e;
        e.id = id;
        e.nx = -1.0;
        // Normal and velocity both point along -x, so their product is +vn: the ball moves into
        // the cushion.
        e.pre[0] = -vn;
        sim.cushion_log.push_back(e);
    }
    int playing() const {
        int n = 0;
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i) n += sound->voice(i)->is_playing();
        return n;
    }
    // Voices started since the last look, by the plays of the sound manager.
    SoundManager* sound = nullptr;
    // The manager keeps a pointer to this simulation. The base TearDown destroys the tree, and the
    // manager with it, before the members of this class go.
    TableSim sim;
};

TEST(SoundCurves, WorkedNumbers) {
    const struct {
        double v, gain, pitch;
        int bucket_db;
    } ball[] = {{0.6, -14.3089, 0.92325, 1}, {2.0, -9.7561, 0.98585, 2}, {3.5, -4.8780, 1.05293, 3}, {5.0, 0.0, 1.12, 3}};
    // Both curves are straight lines from 0.08 to 5 m/s: gain from -16 to 0 dB, pitch from 0.9 to
    // 1.12. At 2 m/s the fraction is 1.92 / 4.92 = 0.39024, giving -9.7561 dB and 0.98585.
    for (const auto& c : ball) {
        EXPECT_NEAR(SoundManager::_speed_gain(c.v), c.gain, 1e-4) << c.v;
        EXPECT_NEAR(SoundManager::_speed_pitch(c.v), c.pitch, 1e-5) << c.v;
    }
    EXPECT_NEAR(SoundManager::_cushion_gain(2.0), -15.563, 1e-3);
    // An amplitude of 0.8 in dB; the cushion budget test adds up these amplitudes.
    EXPECT_NEAR(SoundManager::_cushion_gain(6.0), -1.9382, 1e-4);
    EXPECT_LT(SoundManager::_cushion_gain(0.11), -40.0);
    // 0.93 + 0.17 * power, the same line the cue test uses.
    EXPECT_NEAR(SoundManager::_power_pitch(0.2), 0.964, 1e-9);
    EXPECT_NEAR(SoundManager::pan(1.27), 0.35, 1e-12);
    // Beyond 1.27 m from the centre the pan stays at its limit of 0.35.
    EXPECT_NEAR(SoundManager::pan(-3.0), -0.35, 1e-12);
    EXPECT_EQ(4.8 / 6.0 < SoundManager::CUE_HARD_MAX, true) << "0.7999999999999999 is still hard";
}

TEST_F(SoundManagerTest, BallBallLayersGainsAndPitchOnTheVoices) {
    const struct {
        double vn;
        double gain;  // curve plus layer
        double pitch;
        const char* clip_a;
        const char* clip_b;
    } cases[] = {
        {0.6, -14.3089 + 1, 0.92325, "ball_ball_medium_01.ogg", nullptr},
        {2.0, -9.7561 + 2, 0.98585, "ball_ball_normal_01.ogg", nullptr},
        {3.5, -4.8780 + 3, 1.05293, "ball_ball_01.ogg", "ball_ball_02.ogg"},
        {5.0, 0.0 + 3, 1.12, "ball_ball_01.ogg", "ball_ball_02.ogg"},
    };
    for (const auto& c : cases) {
        contact(c.vn);
        // A step of 0.1 s is longer than the minimum gap between ball sounds, so no case is
        // dropped because of the one before.
        sound->process_events(0.1);
        int v = -1;
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i)
            if (sound->voice(i)->is_playing()) v = i;
        ASSERT_GE(v, 0) << c.vn;
        AudioPlayer* p = sound->voice(v);
        EXPECT_NEAR(p->volume_db(), c.gain, 1.0 + 1e-9) << c.vn;
        EXPECT_NEAR(sound->voice_start_gain(v), p->volume_db(), 1e-12);
        EXPECT_NEAR(p->pitch_scale() / c.pitch, 1.0, 0.03 + 1e-9) << c.vn;
        const bool hard = c.clip_b != nullptr;
        // Hard contacts pick one of three clips at random; the softer layers have a single clip
        // each.
        EXPECT_TRUE(p->clip() == SoundLibrary::clip(c.clip_a) || (hard && p->clip() == SoundLibrary::clip("ball_ball_02.ogg")) ||
                    (hard && p->clip() == SoundLibrary::clip("ball_ball_03.ogg")))
            << c.vn;
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    }
    contact(0.079);
    sound->process_events(0.1);
    EXPECT_EQ(playing(), 0) << "below 0.08 m/s a contact is silent";
}

TEST_F(SoundManagerTest, OneBallSoundPerFrameTheLoudestAndIntervals) {
    contact(1.0);
    contact(4.0);
    contact(2.5);
    sound->process_events(0.1);
    EXPECT_EQ(playing(), 1);
    // Only the 4.0 contact sounds, although it is neither first nor last in the log; 3 dB is the
    // layer added for hard contacts.
    EXPECT_NEAR(sound->voice(0)->volume_db(), SoundManager::_speed_gain(4.0) + 3, 1.0 + 1e-9);
    EXPECT_EQ(sound->plays["ball_ball"], 1);

    // 0.02 s later: dropped, and nothing of it sounds later; 0.03 s after the first: sounds.
    const struct {
        double dt;
        int plays;
    } steps[] = {{0.02, 1}, {0.005, 1}, {0.005, 2}, {0.01, 2}, {0.03, 3}};
    // Time since the first sound runs 0.02, 0.025, 0.03, 0.04, 0.07 s. The third contact sounds,
    // the fourth comes only 0.01 s after it and is dropped, the fifth comes 0.04 s after it and
    // sounds. The gap counts from the last contact that sounded, not from the last one logged.
    for (const auto& s : steps) {
        contact(3.0);
        sound->process_events(s.dt);
        EXPECT_EQ(sound->plays["ball_ball"], s.plays) << sound->now();
    }
}

TEST_F(SoundManagerTest, PocketDropReadsTheSpeedOfTheFrameBefore) {
    SimBall* b = sim.get_ball(1);
    // At rest the frame before.
    sound->process_events(0.1);
    b->state = SimBall::POCKETED;
    sim.pocketed.push_back({1, sim.time, "corner"});
    sound->process_events(0.1);
    ASSERT_EQ(playing(), 1);
    // The level fits 0.3 times the ball speed curve minus 6 dB: at rest the curve is at its floor
    // of -16, giving -10.8; at 2 m/s it is -9.7561, giving -8.9268.
    EXPECT_NEAR(sound->voice(0)->volume_db(), -10.8, 1.0 + 1e-9);
    EXPECT_NEAR(sound->voice(0)->pitch_scale() / 0.9, 1.0, 0.03 + 1e-9);
    sound->voice(0)->stop();

    // Rolling at 2 m/s in the frame before it drops.
    SimBall* c = sim.get_ball(2);
    // The speed must be seen by one process_events() call before the ball is marked as pocketed,
    // because the drop uses the table from the previous call.
    c->vx = 2.0;
    c->state = SimBall::ROLLING;
    sound->process_events(0.1);
    EXPECT_DOUBLE_EQ(sound->speed_table()[2], 2.0);
    c->state = SimBall::POCKETED;
    sim.pocketed.push_back({2, sim.time, "side"});
    sound->process_events(0.1);
    ASSERT_EQ(playing(), 1);
    EXPECT_NEAR(sound->voice(0)->volume_db(), -8.9268, 1.0 + 1e-9);
    EXPECT_NEAR(sound->voice(0)->pitch_scale() / 0.98585, 1.0, 0.03 + 1e-9);
    EXPECT_EQ(sound->speed_table()[2], 0.0) << "pocketed in this frame's update";
    EXPECT_NEAR(sound->voice_panner(0)->pan(), SoundManager::pan(-0.5), 1e-12);
}

TEST_F(SoundManagerTest, CushionBudgetCooldownAndSilence) {
    sim.add_ball(3, {1.27, 0.0});
    sim.add_ball(4, {-1.27, 0.0});
    cushion(1, 6.0);
    cushion(2, 6.0);
    cushion(3, 6.0);
    cushion(4, 6.0);
    sound->process_events(0.1);
    ASSERT_EQ(playing(), 3) << "the fourth is skipped: the budget is full";
    // Cushion sounds get no gain jitter: the levels are exact.
    EXPECT_NEAR(sound->voice(0)->volume_db(), -1.9382, 1e-4);
    EXPECT_NEAR(sound->voice(1)->volume_db(), -1.9382, 1e-4);
    EXPECT_NEAR(sound->voice(2)->volume_db(), -7.9588, 1e-4);
    EXPECT_NEAR(sound->cushion_sum(), 2.0, 1e-9);
    EXPECT_NEAR(sound->voice_panner(2)->pan(), 0.35, 1e-12);
    EXPECT_EQ(sound->voice(0)->clip(), SoundLibrary::clip("cushion_only_01.ogg"));

    // The next shot empties the budget; a hit at 0.11 m/s is silent; the same
    // ball within 0.04 s of a sounded hit is silent, another ball sounds.
    sound->_on_shot_fired(0.0);
    // Frees the voices, so that the next cushion hit is found on voice 0.
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    const int plays0 = sound->plays["cue_hit"];
    (void)plays0;
    cushion(1, 0.11);
    sound->process_events(0.1);
    EXPECT_EQ(sound->plays["cushion"], 3);
    cushion(1, 2.0);
    sound->process_events(0.1);
    EXPECT_EQ(sound->plays["cushion"], 4);
    EXPECT_NEAR(sound->voice(0)->volume_db(), -15.563, 1e-3);
    cushion(1, 2.0);
    cushion(2, 2.0);
    // 0.03 s have passed since ball 1 last sounded, less than its 0.04 s cooldown. The cooldown is
    // kept per ball, so ball 2 is not held back.
    sound->process_events(0.03);
    EXPECT_EQ(sound->plays["cushion"], 5) << "ball 1 is cooling down, ball 2 sounds";
}

TEST_F(SoundManagerTest, CueLayersAndTheBreakClip) {
    // Power is v0 / 6. The gain is -10 + 10 * power plus 0, 3 or 4.5 dB for the soft, hard and
    // very hard layers: 1.2 m/s gives power 0.2 and -8 dB, 4.9 m/s gives 0.81667 and -1.8333 + 4.5
    // = 2.6667 dB.
    const struct {
        double v0;
        const char* clip;
        double gain;
        double pitch;
        bool brk;
    } cases[] = {
        {1.2, "cue_strike_soft_01.ogg", -8.0, 0.964, false},
        {4.8, "cue_strike_hard_01.ogg", -2.0 + 3.0, 0.93 + 0.17 * 0.8, false},
        {4.9, "cue_strike_very_hard_01.ogg", 2.6667, 0.93 + 0.17 * 4.9 / 6, false},
        {5.1, "cue_strike_very_hard_01.ogg", -1.5 + 4.5, 0.93 + 0.17 * 0.85, true},
    };
    // The cue sound is panned by the cue ball's position; at 1.27 that is the full 0.35, while the
    // break layer stays in the centre.
    sim.get_ball(0)->px = 1.27;
    for (const auto& c : cases) {
        sound->_on_shot_fired(c.v0);
        ASSERT_TRUE(sound->voice(0)->is_playing()) << c.v0;
        EXPECT_EQ(sound->voice(0)->clip(), SoundLibrary::clip(c.clip)) << c.v0;
        EXPECT_NEAR(sound->voice(0)->volume_db(), c.gain, 1.0 + 1e-4) << c.v0;
        EXPECT_NEAR(sound->voice(0)->pitch_scale() / c.pitch, 1.0, 0.03 + 1e-9) << c.v0;
        EXPECT_NEAR(sound->voice_panner(0)->pan(), 0.35, 1e-12);
        // The break clip is a second voice on top of the cue sound. 4.9 m/s is already very hard
        // but starts no break; 5.1 m/s does.
        EXPECT_EQ(sound->voice(1)->is_playing(), c.brk) << c.v0;
        if (c.brk) {
            const auto& breaks = SoundLibrary::clips("break");
            EXPECT_NE(std::find(breaks.begin(), breaks.end(), sound->voice(1)->clip()), breaks.end());
            EXPECT_NEAR(sound->voice(1)->volume_db(), -2.9, 1e-9) << "the break layer has no gain jitter";
            EXPECT_NEAR(sound->voice(1)->pitch_scale() / 1.087, 1.0, 0.03 + 1e-9);
            EXPECT_EQ(sound->voice_panner(1)->pan(), 0.0);
        }
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    }
}

TEST_F(SoundManagerTest, StealingOnlyForALouderSoundAndNoClipTwiceInARow) {
    // Fills all the voices with sounds of equal level, so that only a strictly louder sound can
    // take one.
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->play_chalk();
    EXPECT_EQ(playing(), 16);
    EXPECT_EQ(sound->peak_voices, 16);
    const auto* first = sound->voice(0)->clip().get();
    sound->play_chalk();  // -6 dB, as loud as the quietest: dropped
    EXPECT_EQ(sound->voice(0)->clip().get(), first);
    sound->play_break(1.0);  // -2 dB: takes the lowest-numbered quietest voice
    const auto& breaks = SoundLibrary::clips("break");
    EXPECT_NE(std::find(breaks.begin(), breaks.end(), sound->voice(0)->clip()), breaks.end());
    EXPECT_DOUBLE_EQ(sound->voice_start_gain(0), -2.0);
    for (int i = 1; i < SoundManager::MAX_VOICES; ++i)
        EXPECT_NE(sound->voice(i)->clip(), sound->voice(i - 1)->clip()) << "chalk clip repeated at voice " << i;

    // Hard contacts far apart in time: never the same clip twice in a row.
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    const AudioClip* last = nullptr;
    // The contacts are 0.05 s apart, past the minimum gap, so each one sounds and consecutive
    // clips can be compared.
    for (int k = 0; k < 60; ++k) {
        contact(5.0);
        sound->process_events(0.05);
        const AudioClip* now = nullptr;
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i)
            if (sound->voice(i)->is_playing()) now = sound->voice(i)->clip().get();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, last) << k;
        last = now;
        for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    }
}

TEST_F(SoundManagerTest, RebindDisabledAndLeavingTheTree) {
    cushion(1, 6.0);
    sound->process_events(0.1);
    EXPECT_GT(sound->cushion_sum(), 0.0);
    TableSim other;
    other.add_ball(0, {0, 0});
    other.add_ball(1, {0.3, 0});
    // Old entries that were in the logs before binding must not be played; binding clears them and
    // turns logging on.
    other.collision_log.resize(3);
    other.cushion_log.resize(2);
    sound->bind_sim(&other);
    EXPECT_TRUE(other.log_collisions);
    EXPECT_TRUE(other.collision_log.empty());
    EXPECT_TRUE(other.cushion_log.empty());
    EXPECT_EQ(sound->cushion_sum(), 0.0);
    EXPECT_EQ(sound->bound_sim(), &other);
    // A fresh simulation's first hit of ball 1 sounds at once: its cooldown went with the old one.
    CushionEntry e;
    e.id = 1;
    e.nx = 1;
    e.pre[0] = 6.0;
    other.cushion_log.push_back(e);
    // Only 0.001 s have passed, so a cooldown carried over from the old simulation would silence
    // this hit. The play count is not reset by binding and goes from 1 to 2.
    sound->process_events(0.001);
    EXPECT_EQ(sound->plays["cushion"], 2);

    // Switched off: the logs are still read and the cursors move, nothing sounds.
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) sound->voice(i)->stop();
    sound->enabled = false;
    other.cushion_log.push_back(e);
    CollisionEntry c;
    c.a = 0;
    c.b = 1;
    c.nx = 1;
    c.pre[0] = 3.0;
    other.collision_log.push_back(c);
    sound->process_events(0.1);
    // One hit from the first simulation and two from the second: the count goes on across binding
    // and while sound is off.
    EXPECT_EQ(sound->cushion_events_seen, 3);
    sound->play_chalk();
    sound->play_miscue();
    sound->play_ui("click");
    EXPECT_EQ(playing(), 0);
    EXPECT_FALSE(sound->miscue_player()->is_playing());
    EXPECT_TRUE(other.log_collisions);
    sound->enabled = true;
    sound->process_events(0.1);
    EXPECT_EQ(playing(), 0) << "entries read while off are not played later";

    // Leaving the tree stops every voice and clears its clip.
    sound->play_chalk();
    EXPECT_EQ(playing(), 1);
    // `gone` owns the removed manager, so `sound` stays valid for the checks that follow.
    auto gone = tree->root()->remove_child(sound);
    EXPECT_EQ(playing(), 0);
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) EXPECT_EQ(sound->voice(i)->clip(), nullptr);
    // Hands ownership back to the tree, so the manager is destroyed with it in TearDown.
    tree->root()->add_child(std::move(gone));
}

TEST_F(SoundManagerTest, TonesOnTheirOwnPlayersAndRackSwitchedOff) {
    sound->play_ui("pocket_select");
    // The player is made by the first accepted tone, so an unknown name leaves it null.
    EXPECT_EQ(sound->ui_player(), nullptr) << "only click, back and confirm";
    sound->play_ui("click");
    ASSERT_NE(sound->ui_player(), nullptr);
    EXPECT_TRUE(sound->ui_player()->is_playing());
    EXPECT_DOUBLE_EQ(sound->ui_player()->volume_db(), -6.0);
    EXPECT_EQ(sound->ui_player()->bus(), "SFX");
    frame();
    const double at = sound->ui_player()->get_playback_position();
    EXPECT_GT(at, 0.0);
    sound->play_ui("click");  // restarts
    frame();
    // One frame after a restart the position is again one frame long; had the tone simply gone on,
    // it would be two.
    EXPECT_LE(sound->ui_player()->get_playback_position(), at + 1e-9);
    sound->play_ui("confirm");
    EXPECT_DOUBLE_EQ(sound->ui_player()->volume_db(), -4.0);
    EXPECT_EQ(sound->ui_stream("confirm").size(), 4410u);
    sound->play_miscue();
    EXPECT_TRUE(sound->miscue_player()->is_playing());
    EXPECT_DOUBLE_EQ(sound->miscue_player()->volume_db(), -3.0);

    // A second engine computes the same miscue, and shares the 16 voice buses.
    auto* other = tree->root()->make_child<SoundManager>("UISound");
    EXPECT_EQ(other->miscue_stream(), sound->miscue_stream());
    // The voice buses belong to the mixer: a second manager finds the existing ones and their
    // panners, so panning voice 3 of one manager also moves voice 3 of the other.
    EXPECT_EQ(other->voice_panner(3), sound->voice_panner(3));
    EXPECT_EQ(mixer->bus_index("SFXVoice15"), mixer->bus_index("SFXVoice0") + 15);

    Signal<> intro;
    sound->bind_rack_trigger(intro);
    // Binding the rack trigger makes no connection, and a direct play_rack() call is not counted
    // either.
    EXPECT_EQ(intro.connection_count(), 0);
    sound->play_rack();
    EXPECT_EQ(sound->rack_events, 0);
}

TEST_F(SoundManagerTest, RollingVoiceFollowsOneBallAndFadesAfterIt) {
    sound->set_rolling_enabled(true);
    ASSERT_NE(sound->rolling().player(0), nullptr);
    EXPECT_EQ(mixer->bus_send(mixer->bus_index("RollVoice0")), "SFX");
    SimBall* b = sim.get_ball(1);
    b->vx = 1.0;
    b->state = SimBall::ROLLING;
    const double dt = BLOCK_SEC;
    // Eight steps of 5.333 ms are 42.7 ms, which brings the level from -80 to -37.33 dB. The
    // target of -36.4856 dB takes 43.5 ms, so the ninth step reaches it and stops there.
    for (int f = 0; f < 8; ++f) sound->process_events(dt);
    EXPECT_NEAR(sound->rolling().level_db(0), -80 + 1000 * 8 * dt, 1e-9) << "rising at 1000 dB/s";
    sound->process_events(dt);  // 48 ms > 43.5 ms: at the target
    EXPECT_NEAR(sound->rolling().speed(0), 0.774597, 1e-6);
    EXPECT_NEAR(sound->rolling().level_db(0), -36.4856, 1e-4);
    AudioPlayer* p = sound->rolling().player(0);
    EXPECT_TRUE(p->is_playing());
    EXPECT_TRUE(p->loop());
    EXPECT_NEAR(p->volume_db(), -36.4856, 1e-4);
    EXPECT_NEAR(p->pitch_scale(), 0.96443, 1e-5);
    EXPECT_NEAR(sound->rolling().filter(0)->cutoff_hz(), 1056.45, 0.01);
    EXPECT_EQ(sound->rolling_playing(), 1);
    // One rolling ball uses one voice; the other players exist but stay silent.
    EXPECT_FALSE(sound->rolling().player(1)->is_playing());

    // The ball stops: down at 320 dB/s, stopped once below -60 dB (73.5 ms).
    b->vx = 0.0;
    b->state = SimBall::STATIONARY;
    // Thirteen steps are 69.3 ms and bring the level to about -58.7 dB, still above the stop
    // threshold; the fourteenth takes it to about -60.4 dB and the player stops.
    for (int f = 0; f < 13; ++f) sound->process_events(dt);
    EXPECT_TRUE(p->is_playing()) << sound->rolling().level_db(0);
    sound->process_events(dt);
    EXPECT_FALSE(p->is_playing());

    // Off: the players are gone at once, the buses stay.
    sound->set_rolling_enabled(false);
    EXPECT_EQ(sound->rolling().player(0), nullptr);
    EXPECT_GE(mixer->bus_index("RollVoice2"), 0);
}

}  // namespace
}  // namespace velk
