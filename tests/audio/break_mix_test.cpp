// A real rack broken at 5.4 m/s, stepped one block per frame and mixed
// offline: what sounds, when, and how loud.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "audio/audio_test_util.h"
#include "audio/game_audio_fixture.h"
#include "game/ai/ai_match.h"
#include "game/audio/sound_manager.h"
#include "game/game_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

using test::GameAudioTest;

// Steps the simulation as the table view does: it holds the stroke 0.06 s,
// strikes, tells the sound engine (shot_fired), then advances every frame.
class ViewStepper : public Node {
public:
    TableSim* sim = nullptr;
    // May stay null; the break then runs without sound.
    SoundManager* sound = nullptr;
    double v0 = 5.4;
    // Time left before the strike, counted down by _process.
    double hold = 0.06;
    bool struck = false;

protected:
    void _process(double delta) override {
        if (!struck) {
            hold -= delta;
            // The small tolerance keeps rounding from the repeated subtraction from delaying the
            // strike by a frame. With blocks of 256 frames at 48000, 11 frames take off 58.7 ms
            // and the twelfth strikes.
            if (hold > 1e-12) return;
            struck = true;
            sim->strike(0, {1.0, 0.0}, v0, {0.0, 0.0});
            if (sound) sound->_on_shot_fired(v0);
            // The strike frame does not advance the table, so simulation time stands still in it
            // and the balls first move in the next frame. The onset arithmetic in the tests rests
            // on this.
            return;
        }
        // A long frame is cut short: a delta of 0.2 s moves the table by 0.05 s, while a one-block
        // frame moves it by its full delta.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::min(delta, 0.05) / 0.05)));
        for (int i = 0; i < steps; ++i) sim->advance(std::min(delta, 0.05) / steps);
    }
};

// What one frame, and so one mixed block, did: the events the simulation logged, the voices
// started for them and the level that came out.
struct Frame {
    double time;  // simulation time after the frame
    // Stays -1 when the frame had no event loud enough to sound.
    double first = -1.0;  // logged time of the frame's first sounding event
    int ball = 0, cushion = 0, pocket = 0, starts = 0;
    bool strike = false;
    // Sum of squares over both channels, the measure that test::onsets works on.
    double energy = 0.0;
    double peak = 0.0;
};

class BreakMixTest : public GameAudioTest {
protected:
    void build(bool with_sound = true) {
        layout = TableLayout::load_default();
        sim.table = &layout;
        // A fixed seed gives the same rack on every run. The rack is indexed by ball number, and
        // the cue ball, number 0, is placed apart from it.
        const auto rack = AiMatch::eight_ball_rack(20261231);
        sim.add_ball(0, GC::HEAD_SPOT);
        for (int id = 1; id <= 15; ++id) sim.add_ball(id, rack[static_cast<size_t>(id)]);
        view = tree->root()->make_child<ViewStepper>("TableView");
        view->sim = &sim;
        if (with_sound) {
            sound = tree->root()->make_child<SoundManager>("SoundManager");
            sound->setup([this] { return &sim; });
            view->sound = sound;
        }
    }
    // Frames until the table rests and 1.6 s more.
    std::vector<Frame> run(std::vector<float>* mix = nullptr) {
        std::vector<Frame> frames;
        size_t col = 0, cush = 0, pock = 0;
        int starts = 0;
        double quiet = 0.0;
        // The upper limit is 3750 blocks, or 20 s, in case the table never comes to rest.
        for (int f = 0; f < 48000 * 20 / 256 && quiet < 1.6; ++f) {
            // Read before the frame runs, so that the change to struck marks exactly one frame.
            const bool before = view->struck;
            const auto out = frame();
            Frame fr;
            fr.time = sim.time;
            fr.strike = view->struck && !before;
            // The logs are read from where the last frame stopped; col, cush and pock move up only
            // after all three have been read.
            for (size_t i = col; i < sim.collision_log.size(); ++i) {
                const auto& e = sim.collision_log[i];
                // The closing speed along the line of contact, from both balls' velocities before
                // the hit. A ball at (0.5, 0) meeting one at rest gives 0.5 along normal (1, 0)
                // and counts, but 0 along (0, 1) and does not.
                const bool loud = std::fabs((e.pre[0] - e.pre[5]) * e.nx + (e.pre[1] - e.pre[6]) * e.ny) >= 0.08;
                fr.ball += loud;
                if (loud && (fr.first < 0 || e.t < fr.first)) fr.first = e.t;
            }
            for (size_t i = cush; i < sim.cushion_log.size(); ++i) {
                const auto& e = sim.cushion_log[i];
                // Here the limit is set on the gain that the sound manager itself computes, so a
                // contact too soft for it is not expected to sound.
                const bool loud = SoundManager::_cushion_gain(std::fabs(e.pre[0] * e.nx + e.pre[1] * e.ny)) >= -40.0;
                fr.cushion += loud;
                if (loud && (fr.first < 0 || e.t < fr.first)) fr.first = e.t;
            }
            fr.pocket = static_cast<int>(sim.pocketed.size() - pock);
            for (size_t i = pock; i < sim.pocketed.size(); ++i)
                if (fr.first < 0 || sim.pocketed[i].t < fr.first) fr.first = sim.pocketed[i].t;
            // The table has not advanced in this frame, so its current time is the moment of the
            // strike.
            if (fr.strike) fr.first = sim.time;
            col = sim.collision_log.size();
            cush = sim.cushion_log.size();
            pock = sim.pocketed.size();
            if (sound) {
                // voice_starts is a running total; the difference gives this frame's share.
                fr.starts = sound->voice_starts - starts;
                starts = sound->voice_starts;
            }
            for (float v : out) {
                fr.energy += static_cast<double>(v) * v;
                fr.peak = std::max(fr.peak, static_cast<double>(std::fabs(v)));
            }
            if (mix) mix->insert(mix->end(), out.begin(), out.end());
            frames.push_back(fr);
            // Only rest after the strike counts, since the balls also lie still during the hold.
            // 1.6 s is 300 blocks, in which the last sounds ring out.
            if (view->struck && !sim.balls_moving()) quiet += BLOCK_SEC;
        }
        return frames;
    }

    TableLayout layout;
    TableSim sim;
    ViewStepper* view = nullptr;
    SoundManager* sound = nullptr;
};

// Compares three records of the same break: the simulation's logs, the voices the sound manager
// started and the energy found in the mix.
TEST_F(BreakMixTest, OnsetsFollowTheLoggedEventsWithinABlock) {
    build();
    std::vector<float> mix;
    const auto frames = run(&mix);
    ASSERT_GT(frames.size(), 100u);
    EXPECT_TRUE(sim.log_collisions);
    ASSERT_GT(sim.collision_log.size(), 10u);

    int strike = -1, last_start = -1;
    std::string report;
    int balls = 0, pockets = 0;
    std::vector<double> energy;
    for (const Frame& f : frames) energy.push_back(f.energy);
    const auto onsets = test::onsets(energy);
    for (size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        const bool event = f.strike || f.ball > 0 || f.cushion > 0 || f.pocket > 0;
        if (f.strike) strike = static_cast<int>(k);
        // Nothing starts without an event in its frame; at most one ball-ball and one pocket sound.
        if (f.starts > 0) {
            EXPECT_TRUE(event) << "a sound without an event in frame " << k;
            last_start = static_cast<int>(k);
        }
        // Cushion contacts may each start a sound. The 2 covers a ball-ball and a pocket sound, or
        // the cue hit and the break clip in the strike frame.
        EXPECT_LE(f.starts, 2 + f.cushion) << k;
        EXPECT_LE(f.peak, Mixer::limit_ceiling()) << k;
        // Counts frames with a loud contact, not contacts, because one frame starts at most one
        // ball-ball sound. Pocketed balls are added one by one. Both totals are upper bounds for
        // the plays checked below.
        balls += f.ball > 0;
        pockets += f.pocket;
        // The strike frame sets the index above, so it is already exempt from the silence required
        // here.
        if (strike < 0) {
            EXPECT_EQ(f.peak, 0.0) << "silence before the strike";
        }
    }
    // Every onset in the mix lies within one block of the frame whose events started it.
    for (size_t k : onsets) {
        const Frame& f = frames[k];
        // A sound that begins softly may cross the onset threshold one block late, so the frame
        // before is accepted too.
        const bool near = f.starts > 0 || (k > 0 && frames[k - 1].starts > 0);
        EXPECT_TRUE(near) << "an onset at block " << k << " with no sound started within a block";
        const Frame& e = f.starts > 0 ? f : frames[k - 1];
        std::string kinds;
        if (e.strike) kinds += " strike";
        if (e.ball) kinds += " ball-ball";
        if (e.cushion) kinds += " cushion";
        if (e.pocket) kinds += " pocket";
        // Block k plays the simulation time from the end of frame k on.
        const double onset = (static_cast<double>(k) - strike) * BLOCK_SEC;
        EXPECT_LT(onset - e.first, 2 * BLOCK_SEC + 1e-9) << k;
        EXPECT_GE(onset - e.first, -1e-9) << k;
        char line[200];
        // The energy is divided by 512, the samples in a stereo block, to give the mean square for
        // the level in dBFS.
        std::snprintf(line, sizeof line, "%-22s logged t=%.4f s  onset block %4zu at t=%.4f s  (+%.1f ms)  %6.1f dBFS\n",
                      kinds.c_str(), e.first, k, onset, 1000 * (onset - e.first), 10 * std::log10(f.energy / 512));
        report += line;
    }
    ASSERT_GE(strike, 0);
    EXPECT_GT(onsets.size(), 5u);
    EXPECT_LE(sound->peak_voices, SoundManager::MAX_VOICES);
    EXPECT_EQ(sound->plays["cue_hit"], 1);
    EXPECT_GE(sound->plays["ball_ball"], 2);
    EXPECT_LE(sound->plays["ball_ball"], balls);
    EXPECT_LE(sound->plays["pocket_drop"], pockets);
    // Once every sound has rung out the mix is exactly silent.
    EXPECT_EQ(frames.back().peak, 0.0);
    // The last sound must start more than 100 blocks, about 0.53 s, before the end, so the silent
    // last frame is not a matter of chance.
    EXPECT_LT(last_start, static_cast<int>(frames.size()) - 100);
    // With the variable set, the onset table goes to the named file and the mix beside it as raw
    // stereo floats. Neither affects the result.
    if (const char* out = std::getenv("VELK_BREAK_REPORT")) {
        std::ofstream(out) << report;
        std::ofstream(std::string(out) + ".f32", std::ios::binary).write(reinterpret_cast<const char*>(mix.data()), static_cast<std::streamsize>(mix.size() * sizeof(float)));
    }
}

TEST_F(BreakMixTest, TheStrikePlaysVeryHardAndABreakClip) {
    build();
    // 40 blocks are about 0.21 s, well past the 0.06 s hold. The loop stops right after the strike
    // frame, while its clips are still on their voices.
    for (int f = 0; f < 40 && !view->struck; ++f) frame();
    ASSERT_TRUE(view->struck);
    bool very_hard = false, brk = false;
    const auto& breaks = SoundLibrary::clips("break");
    // The test does not assume which voice took which clip, so it looks through all of them and
    // compares clip pointers with the library's own.
    for (int i = 0; i < SoundManager::MAX_VOICES; ++i) {
        AudioPlayer* v = sound->voice(i);
        if (!v->is_playing()) continue;
        very_hard |= v->clip() == SoundLibrary::clip("cue_strike_very_hard_01.ogg");
        brk |= std::find(breaks.begin(), breaks.end(), v->clip()) != breaks.end();
    }
    EXPECT_TRUE(very_hard);
    EXPECT_TRUE(brk);
}

TEST_F(BreakMixTest, BrokenClipsAreReportedOnceAndTheRestPlays) {
    const auto res = dir / "res";
    std::filesystem::create_directories(res);
    // The assets are copied so that the damage below stays in the test's own folder.
    std::filesystem::copy(std::filesystem::path(VELK_RES_ROOT) / "assets", res / "assets",
                          std::filesystem::copy_options::recursive);
    // Three kinds of damage: a file that is missing, one that is empty and one cut off after 300
    // bytes.
    std::filesystem::remove(res / "assets/sounds/ball_ball/ball_ball_01.ogg");
    std::ofstream(res / "assets/sounds/cushion/cushion_only_01.ogg", std::ios::trunc).close();
    std::filesystem::resize_file(res / "assets/sounds/cue_strike/cue_strike_very_hard_01.ogg", 300);
    // The root has to change before the reload, which then reads the damaged copies.
    Paths::set_res_root(res);
    SoundLibrary::_reload();
    size_t lines = 0;
    // One line is expected for each damaged file. The prefix must match the logged text exactly,
    // in its own language.
    for (const auto& e : ErrorLog::entries()) lines += e.text.find("SoundManager: klip yuklenemedi") == 0;
    EXPECT_EQ(lines, 3u);
    EXPECT_TRUE(ErrorLog::contains("assets/sounds/ball_ball/ball_ball_01.ogg (no such file)"));
    EXPECT_TRUE(ErrorLog::contains("assets/sounds/cushion/cushion_only_01.ogg"));
    EXPECT_TRUE(ErrorLog::contains("assets/sounds/cue_strike/cue_strike_very_hard_01.ogg"));

    build();
    const auto frames = run();
    EXPECT_GT(sim.collision_log.size(), 10u) << "the break still logs its contacts";
    EXPECT_GT(sim.cushion_log.size(), 3u);
    EXPECT_EQ(sound->plays["cue_hit"], 0) << "its clip is broken: silent";
    EXPECT_EQ(sound->plays["cushion"], 0);
    EXPECT_GE(sound->plays["ball_ball"], 2) << "the rest plays";
    double peak = 0;
    for (const auto& f : frames) peak = std::max(peak, f.peak);
    EXPECT_GT(peak, 0.01);
    // The library is shared by the whole process, so the root is restored and the clips are read
    // again for the tests that follow.
    Paths::set_res_root({});
    SoundLibrary::_reload();
}

}  // namespace
}  // namespace velk
