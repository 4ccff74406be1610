// The mixer through its real players and the null device rendered offline.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "audio/audio_test_util.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/mixer.h"
#include "engine/core/scene_tree.h"

namespace velk {
namespace {

using test::channel;
using test::db;
using test::rms;

// Plays clips through real AudioPlayer nodes into a Mixer and checks the samples that the null
// device renders offline. A test sets up buses and players, calls blocks() to advance the mixer by
// whole blocks, then reads the interleaved stereo output or the state of a player. Audio time
// moves only when blocks are rendered, so positions and fades can be predicted to the frame.
// Volume, pan and stop take effect gradually, so a test that wants the settled value renders past
// the change first. The decibel and clip loading tests need neither mixer nor tree and stand
// outside the fixture.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { previous = AudioServer::install(&mixer); }
    void TearDown() override {
        // Destroys the players while the mixer they point to is alive and still installed; only
        // then is the previous mixer put back.
        tree.reset();
        AudioServer::install(previous);
    }
    // The tree owns the new player and the returned pointer is only borrowed: it dies with free(),
    // with remove_child() once the result is dropped, or with the tree in TearDown.
    AudioPlayer* player(const std::string& name, std::shared_ptr<const AudioClip> clip, const std::string& bus = "Master") {
        auto p = std::make_unique<AudioPlayer>(name, &mixer);
        p->set_clip(std::move(clip));
        p->set_bus(bus);
        return tree->root()->add_child(std::move(p));
    }
    // The result holds left and right in turn, so frame i of the output is at [2 * i] and [2 * i +
    // 1].
    std::vector<float> blocks(int n) { return dev.render(n * Mixer::BLOCK); }

    // Declared before the device and the tree, which refer to it: members are destroyed in reverse
    // order, so the mixer outlives both.
    Mixer mixer;
    Mixer* previous = nullptr;
    NullAudioDevice dev{mixer};
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
};

TEST(MixerDecibels, MinusEightyAndBelowIsExactSilence) {
    // The cut at -80 dB is a step to exactly zero, not a very small gain: -79.9 dB still gives
    // 10^(-79.9 / 20) = 1.0116e-4, ten times the tolerance used below.
    const struct {
        double db, gain;
    } cases[] = {{-80.0, 0.0}, {-120.0, 0.0}, {-79.9, 1.0116e-4}, {0.0, 1.0}, {-6.0206, 0.5}, {6.0206, 2.0}};
    for (const auto& c : cases) EXPECT_NEAR(Mixer::db_to_gain(c.db), c.gain, 1e-5) << c.db;
    // The ceiling is -1 dB as a gain: 10^(-1 / 20) = 0.891251.
    EXPECT_NEAR(Mixer::limit_ceiling(), 0.891251, 1e-6);
}

TEST_F(MixerTest, BusesAppendSendAndRefuseLoops) {
    EXPECT_EQ(mixer.bus_name(0), "Master");
    const int a = mixer.add_bus("A");
    const int b = mixer.add_bus("B");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // A duplicate or empty name is refused with -1 and takes no index, since buses are looked up
    // by name.
    EXPECT_EQ(mixer.add_bus("A"), -1);
    EXPECT_EQ(mixer.add_bus(""), -1);
    EXPECT_EQ(mixer.bus_send(a), "Master");
    // From here A feeds B and B feeds Master; the refused calls that follow must leave this route
    // as it is, which the level check at the end relies on.
    EXPECT_TRUE(mixer.set_bus_send(a, "B"));
    EXPECT_FALSE(mixer.set_bus_send(b, "A")) << "B -> A -> B is a loop";
    EXPECT_FALSE(mixer.set_bus_send(a, "A"));
    EXPECT_FALSE(mixer.set_bus_send(0, "A")) << "Master sends nowhere";
    EXPECT_FALSE(mixer.set_bus_send(a, "nope"));
    EXPECT_EQ(mixer.bus_send(b), "Master");
    EXPECT_TRUE(mixer.has_bus("B"));
    EXPECT_FALSE(mixer.has_bus("C"));

    // The chain is indexed: an effect inserted at 0 goes first.
    mixer.add_bus_effect(a, std::make_unique<PannerEffect>(0.2));
    mixer.add_bus_effect(a, std::make_unique<LowPassEffect>(800), 0);
    ASSERT_EQ(mixer.bus_effect_count(a), 2);
    EXPECT_EQ(mixer.bus_effect(a, 0)->kind(), AudioEffect::Kind::LOW_PASS);
    EXPECT_EQ(mixer.bus_effect(a, 1)->kind(), AudioEffect::Kind::PANNER);
    // Two effects are in the chain already, so these two bring it to four, the most a bus takes;
    // the fifth is refused with a null pointer.
    for (int i = 0; i < 2; ++i) mixer.add_bus_effect(a, std::make_unique<PannerEffect>());
    EXPECT_EQ(mixer.add_bus_effect(a, std::make_unique<PannerEffect>()), nullptr) << "the chain is full";

    // A sound on A reaches Master through B, with both volumes.
    mixer.set_bus_volume_db(b, -6.0206);
    // The panner was made with 0.2, which would change the left level; the centre passes both
    // sides at unity, so only the bus volume is left to measure.
    static_cast<PannerEffect*>(mixer.bus_effect(a, 1))->set_pan(0.0);
    static_cast<LowPassEffect*>(mixer.bus_effect(a, 0))->set_cutoff_hz(20000);
    player("p", test::dc_clip(0.4, 1.0), "A")->play();
    const auto out = blocks(8);
    // Reads the left sample of the first frame of the eighth block, after the ramps and the filter
    // have settled: 0.4 times the 0.5 of bus B gives 0.2.
    EXPECT_NEAR(out[2 * 7 * 256], 0.2, 2e-3);
}

TEST_F(MixerTest, PannerIsConstantPowerWithUnityAtTheCentre) {
    const int bus = mixer.add_bus("Pan");
    auto* pan = static_cast<PannerEffect*>(mixer.add_bus_effect(bus, std::make_unique<PannerEffect>()));
    AudioPlayer* p = player("p", test::dc_clip(0.5, 2.0), "Pan");
    p->play();
    // The gains follow sqrt(2) * cos and sin of (pan + 1) * pi / 4. For 0.35 the angle is 60.75
    // degrees, giving 0.69101 on the left and 1.23390 on the right; their squares add up to 2, as
    // they do at the centre.
    const struct {
        double pan, left, right;
    } cases[] = {{0.0, 1.0, 1.0}, {0.35, 0.69101, 1.23390}, {-0.35, 1.23390, 0.69101}, {1.0, 0.0, 1.41421}, {-1.0, 1.41421, 0.0}};
    for (const auto& c : cases) {
        double l, r;
        PannerEffect::gains(c.pan, l, r);
        EXPECT_NEAR(l, c.left, 1e-5) << c.pan;
        EXPECT_NEAR(r, c.right, 1e-5) << c.pan;
        EXPECT_NEAR(l * l + r * r, 2.0, 1e-9);
        pan->set_pan(c.pan);
        const auto out = blocks(2);  // the pan glides over one block
        // Frame 300 is 44 frames into the second block, so the glide from the previous case is
        // over.
        EXPECT_NEAR(out[2 * 300], 0.5 * c.left, 1e-5) << c.pan;
        EXPECT_NEAR(out[2 * 300 + 1], 0.5 * c.right, 1e-5) << c.pan;
    }
}

TEST_F(MixerTest, LowPassIsThreeDecibelsDownAtItsLiveCutoff) {
    const int bus = mixer.add_bus("LP");
    auto* lp = static_cast<LowPassEffect*>(mixer.add_bus_effect(bus, std::make_unique<LowPassEffect>(500)));
    // Returns the filter's gain in dB at one frequency. The 40 and 75 blocks take about 0.61 s of
    // the 1 s clip, so the tone lasts through the measurement, and 75 blocks are 0.4 s, a whole
    // number of cycles for each frequency used here. The player is then freed so that the next
    // call measures a single tone.
    const auto level = [&](double freq) {
        AudioPlayer* p = player("p", test::sine_clip(freq, 1.0), "LP");
        p->play();
        blocks(40);  // settle
        const double a = test::tone_amplitude(channel(blocks(75), 0), freq);
        p->free();
        blocks(2);
        return db(a / 0.5);
    };
    EXPECT_NEAR(level(500), -3.01, 0.05);
    // Two octaves above the cutoff a second-order filter is down by about 12 dB per octave.
    EXPECT_NEAR(level(2000), -24.2, 0.1);
    // The same effect object is retuned while it stays in the chain, so the 2000 Hz tone that was
    // 24 dB down now sits at the cutoff.
    lp->set_cutoff_hz(2000);
    EXPECT_NEAR(level(2000), -3.01, 0.05);
    EXPECT_NEAR(level(100), 0.0, 0.05);
}

TEST_F(MixerTest, VolumeRampsOverABlockAndStopsFadeOverSixtyFourFrames) {
    AudioPlayer* p = player("p", test::dc_clip(0.5, 2.0));
    p->play();
    auto out = blocks(1);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "a fresh sound starts at its level";
    p->set_volume_db(-6.0206);
    out = blocks(1);
    // The gain moves by an equal step each frame and arrives on the last one: frame k has 1 - 0.5
    // * (k + 1) / 256, so frame 127 is at 0.75 (0.375 out) and frame 255 at 0.5 (0.25 out).
    EXPECT_NEAR(out[0], 0.5 * (1 - 0.5 / 256), 1e-4);
    EXPECT_NEAR(out[2 * 127], 0.375, 1e-3);
    EXPECT_NEAR(out[2 * 255], 0.25, 1e-4);
    p->stop();
    out = blocks(1);
    // The fade starts from the current 0.25 and frame k keeps (63 - k) / 64 of it, so from frame
    // 63 on the output is exactly zero.
    EXPECT_NEAR(out[0], 0.25 * 63 / 64, 1e-4);
    EXPECT_NEAR(out[2 * 31], 0.25 * 32 / 64, 1e-3);
    for (int i = 64; i < 256; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_FALSE(p->is_playing());

    // Muted or at -80 dB a bus is exactly silent.
    p->play();
    mixer.set_bus_volume_db(0, -80.0);
    // This block carries the ramp down to silence; only the next one must be zero throughout.
    blocks(1);
    out = blocks(1);
    EXPECT_EQ(test::peak(out), 0.0);
    // The volume goes back to 0 dB before muting, so the silence that follows comes from the mute
    // alone.
    mixer.set_bus_volume_db(0, 0.0);
    mixer.set_bus_mute(0, true);
    blocks(1);
    EXPECT_EQ(test::peak(blocks(1)), 0.0);
}

TEST_F(MixerTest, LimiterHoldsMasterUnderMinusOneDecibel) {
    for (int i = 0; i < 4; ++i) {
        AudioPlayer* p = player("p" + std::to_string(i), test::sine_clip(300 + 170 * i, 1.0, 0.9));
        // 11 dB is a factor of about 3.5, so each sine peaks near 3.2 and the four together can
        // exceed the ceiling more than tenfold.
        p->set_volume_db(11.0);
        p->play();
    }
    const auto out = blocks(100);
    EXPECT_LE(test::peak(out), Mixer::limit_ceiling());
    // The lower bound matters too: a limiter that turned the mix down too far would pass the first
    // check.
    EXPECT_GT(test::peak(out), Mixer::limit_ceiling() * 0.999);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(MixerTest, PlayerPitchLoopSeekPauseAndFinished) {
    // Pitch 2 plays a 0.1 s clip in 0.05 s, then `finished` fires once.
    AudioPlayer* p = player("p", test::sine_clip(1000, 0.1));
    int finished = 0;
    p->finished.connect([&] { ++finished; });
    p->set_pitch_scale(2.0);
    p->play();
    blocks(9);  // 2304 frames < 2400
    EXPECT_TRUE(p->is_playing());
    // The position counts clip time, not output time: 2304 output frames at pitch 2 are 4608 clip
    // frames, 0.096 s of the 0.1 s.
    EXPECT_NEAR(p->get_playback_position(), 2304 * 2 / 48000.0, 1e-6);
    blocks(1);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(finished, 1);
    blocks(4);
    EXPECT_EQ(finished, 1);
    p->set_pitch_scale(5.0);
    // Pitch is clamped to 0.5 through 2.06 rather than refused.
    EXPECT_DOUBLE_EQ(p->pitch_scale(), 2.06);
    p->set_pitch_scale(0.1);
    EXPECT_DOUBLE_EQ(p->pitch_scale(), 0.5);

    // Pitch 0.5 through the cubic interpolation: the tone drops an octave.
    p->set_pitch_scale(0.5);
    p->play();
    const auto half = channel(blocks(16), 0, 512);
    EXPECT_GT(test::tone_amplitude(half, 500), 0.45);
    EXPECT_LT(test::tone_amplitude(half, 1000), 0.01);

    // A loop never ends and wraps its position.
    AudioPlayer* l = player("l", test::dc_clip(0.3, 0.05));
    l->set_loop(true);
    l->play();
    // 10240 frames are more than four passes through the 2400 frame clip.
    blocks(40);
    EXPECT_TRUE(l->is_playing());
    EXPECT_LT(l->get_playback_position(), 0.05);
    // The half-speed clip lasted 9600 frames and has ended by now, so this sample is the loop
    // alone.
    EXPECT_NEAR(blocks(1)[100], 0.3, 1e-5);

    // Seek, then a pause that keeps the position and silences the player.
    p->stop();
    AudioPlayer* s = player("s", test::dc_clip(0.2, 5.0));
    s->play(1.0);
    blocks(1);
    EXPECT_NEAR(s->get_playback_position(), 1.0 + 256 / 48000.0, 1e-9);
    s->seek(3.0);
    blocks(1);
    EXPECT_NEAR(s->get_playback_position(), 3.0 + 256 / 48000.0, 1e-9);
    // The loop would otherwise keep sounding and hide whether the paused player is silent.
    l->stop();
    s->set_stream_paused(true);
    // The pause needs a block to take effect; the position is read only after it.
    blocks(1);
    const double held = s->get_playback_position();
    EXPECT_EQ(test::peak(blocks(3)), 0.0);
    EXPECT_DOUBLE_EQ(s->get_playback_position(), held);
    EXPECT_TRUE(s->is_playing());
    s->set_stream_paused(false);
    blocks(1);
    EXPECT_NEAR(s->get_playback_position(), held + 256 / 48000.0, 1e-9);
}

TEST_F(MixerTest, PausableHoldsWhileTheTreeIsPausedAndLeavingTheTreeStops) {
    AudioPlayer* pausable = player("a", test::dc_clip(0.1, 5.0));
    AudioPlayer* always = player("b", test::dc_clip(0.1, 5.0));
    always->set_process_mode(ProcessMode::ALWAYS);
    pausable->play();
    always->play();
    blocks(2);
    tree->set_paused(true);
    // Both positions are read after a block with the tree paused, so the pause has already reached
    // the mixer.
    blocks(1);
    const double a0 = pausable->get_playback_position(), b0 = always->get_playback_position();
    blocks(10);
    EXPECT_DOUBLE_EQ(pausable->get_playback_position(), a0);
    EXPECT_NEAR(always->get_playback_position(), b0 + 10 * 256 / 48000.0, 1e-9);
    tree->set_paused(false);
    blocks(2);
    EXPECT_GT(pausable->get_playback_position(), a0);

    // The removed node now belongs to `out`, which keeps it alive for the checks below; it has
    // stopped already, before another block is rendered.
    auto out = tree->root()->remove_child(always);
    EXPECT_FALSE(static_cast<AudioPlayer*>(out.get())->is_playing());
    static_cast<AudioPlayer*>(out.get())->play();
    EXPECT_FALSE(static_cast<AudioPlayer*>(out.get())->is_playing()) << "outside a tree nothing plays";
}

TEST_F(MixerTest, ChangesBeyondTheQueueWaitAndArriveInOrder) {
    AudioPlayer* p = player("p", test::dc_clip(0.5, 2.0));
    p->play();
    // No block is rendered during the loop, so nothing drains the queue and the surplus has to
    // wait in the backlog. The loop ends on 0 dB, which would give 0.5 at the end if the final
    // -6.0206 dB were lost or overtaken.
    for (int i = 0; i < 10000; ++i) p->set_volume_db(i % 2 ? 0.0 : -40.0);
    p->set_volume_db(-6.0206);
    EXPECT_GT(mixer._backlog(), 0u);
    for (int i = 0; i < 5 && mixer._backlog() > 0; ++i) blocks(1);
    EXPECT_EQ(mixer._backlog(), 0u);
    const auto out = blocks(2);
    EXPECT_NEAR(out[2 * 300], 0.25, 1e-4);
}

TEST(AudioClipLoad, BadFilesGiveAReasonAndNoClip) {
    const auto dir = std::filesystem::temp_directory_path() / ("velk_clip_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string empty = (dir / "empty.ogg").string();
    std::ofstream(empty).close();
    const std::string text = (dir / "text.ogg").string();
    std::ofstream(text) << "this is not a sound";
    std::string real = std::string(VELK_RES_ROOT) + "/assets/sounds/cushion/cushion_only_01.ogg";
    std::ifstream in(real, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 400u);
    const std::string cut = (dir / "cut.ogg").string();
    // The first 300 bytes of a real sound: the start of the file is genuine, but the rest is gone.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 300);

    for (const std::string& path : {(dir / "missing.ogg").string(), empty, text, cut}) {
        std::string error;
        EXPECT_EQ(AudioClip::load_ogg(path, error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    std::string error;
    auto clip = AudioClip::load_ogg(real, error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->rate, 48000);
    std::filesystem::remove_all(dir);

    // Samples are divided by 32768, so 16384 becomes 0.5 and -32768 exactly -1; the clip keeps its
    // own rate of 22050.
    auto pcm = AudioClip::from_pcm16({0, 16384, -32768, 32767}, 22050);
    EXPECT_EQ(pcm->rate, 22050);
    EXPECT_FLOAT_EQ(pcm->samples[1], 0.5f);
    EXPECT_FLOAT_EQ(pcm->samples[2], -1.0f);
}

}  // namespace
}  // namespace velk
