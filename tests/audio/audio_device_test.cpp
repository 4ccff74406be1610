// The real device path through SDL's disk driver, a real device where one
// opens, and the null device where none does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "audio/audio_test_util.h"
#include "audio/game_audio_fixture.h"
#include "game/audio/sound_manager.h"
#include "game/audio/tones.h"

namespace velk {
namespace {

using test::GameAudioTest;

// The tests choose SDL's driver through environment variables, and the helpers stand in for the
// frame loop by stepping the tree and then pumping the device.
class AudioDeviceTest : public GameAudioTest {
protected:
    // The environment belongs to the process, so a driver left set here would also be picked up by
    // later tests.
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        GameAudioTest::TearDown();
    }
    // Pumps a device until the mixer has made `frames` more frames (at most 10 s), stepping the tree.
    void run_frames(AudioDevice& dev, uint64_t frames) {
        // The goal is relative to what the mixer has already made, so calls can follow one
        // another.
        const uint64_t until = mixer->frames_rendered() + frames;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (mixer->frames_rendered() < until && std::chrono::steady_clock::now() < end) {
            tree->step(0.01);
            dev.pump(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_GE(mixer->frames_rendered(), until) << "the device stopped pulling";
    }
    // Pumps a device for the given wall time, stepping the tree.
    void run_for(AudioDevice& dev, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            // Each pass steps 10 ms and sleeps at least as long, so tree time does not run ahead
            // of the wall clock.
            tree->step(0.01);
            dev.pump(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

TEST_F(AudioDeviceTest, DiskDriverCarriesTheConfirmToneAndAClip) {
    const std::string file = (dir / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string reason;
    auto dev = SdlAudioDevice::open(*mixer, reason);
    if (!dev) GTEST_SKIP() << "SDL has no disk audio driver here: " << reason;
    EXPECT_EQ(dev->driver(), "disk");

    auto* ui = tree->root()->make_child<SoundManager>("UISound");
    auto* clip = tree->root()->make_child<AudioPlayer>("Clip");
    clip->set_clip(test::sine_clip(1000.0, 0.3, 0.5));
    // -6.0206 dB is a factor of 0.5, so the sine of amplitude 0.5 should arrive at 0.25.
    clip->set_volume_db(-6.0206);
    // Paced by what the device pulled, so a busy machine only makes it slower.
    run_frames(*dev, 4800);
    ui->play_ui("confirm");
    run_frames(*dev, 19200);
    clip->play();
    run_frames(*dev, 24000);
    // The device is closed before its file is read, so that the recording is complete.
    dev.reset();

    std::ifstream again(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(again)), {});
    // The file is bare interleaved stereo floats without a header. The division drops a partial
    // float at the end.
    std::vector<float> st(bytes.size() / sizeof(float));
    std::memcpy(st.data(), bytes.data(), st.size() * sizeof(float));
    const auto left = test::channel(st, 0);
    ASSERT_GT(left.size(), 40000u);

    // Find the two sounds by their first loud sample.
    size_t start = 0;
    while (start < left.size() && std::fabs(left[start]) < 1e-4) ++start;
    ASSERT_LT(start, left.size());
    const auto tone = std::vector<float>(left.begin() + static_cast<long>(start), left.begin() + static_cast<long>(start) + 9600);
    const auto pcm = Tones::ui("confirm");
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The tone's own peak, scaled to 1.0, is divided out, so what remains is the gain applied on
    // the way to the file.
    EXPECT_NEAR(test::db(test::peak(tone) / (peak / 32768.0)), -4.0, 0.5) << "the confirm tone at -4 dB";
    // The two notes are measured in separate windows, with frames 3000 to 4000 left out of both.
    EXPECT_GT(test::tone_amplitude(std::vector<float>(tone.begin(), tone.begin() + 3000), 660), 0.02);
    EXPECT_GT(test::tone_amplitude(std::vector<float>(tone.begin() + 4000, tone.begin() + 9000), 990), 0.02);

    // The clip was started at least 19200 frames after the tone, so a search from 14400 frames on
    // passes the tone and begins before the clip.
    size_t c = start + 9600 + 4800;
    while (c < left.size() && std::fabs(left[c]) < 1e-3) ++c;
    ASSERT_LT(c + 12000, left.size());
    // Skips 50 ms after the onset and takes 9600 frames, which is 200 whole periods of 1 kHz. The
    // window ends 12000 frames in, before the clip's 14400 run out.
    const std::vector<float> sine(left.begin() + static_cast<long>(c) + 2400, left.begin() + static_cast<long>(c) + 12000);
    EXPECT_NEAR(test::db(test::tone_amplitude(sine, 1000.0) / 0.5), -6.02, 0.3) << "the 1 kHz clip at its level";
    // The second harmonic would show distortion. The window also holds whole periods of 2 kHz, so
    // the 1 kHz tone does not leak into this figure.
    EXPECT_LT(test::tone_amplitude(sine, 2000.0), 0.002);
}

TEST_F(AudioDeviceTest, ARealDevicePlaysAToneWhereOneOpens) {
    std::string reason;
    auto dev = SdlAudioDevice::open(*mixer, reason);
    if (!dev || dev->driver() == "disk" || dev->driver() == "dummy") GTEST_SKIP() << "no real output device: " << reason;
    auto* ui = tree->root()->make_child<SoundManager>("UISound");
    ui->play_ui("confirm");
    run_for(*dev, 0.4);
    // 0.4 s would be 19200 frames; half of that is enough, which allows for a device that starts
    // slowly.
    EXPECT_GT(mixer->frames_rendered(), 9600u);
    EXPECT_FALSE(ui->ui_player()->is_playing()) << "the tone ended and was reported back";
}

TEST_F(AudioDeviceTest, NoDeviceIsOneLineAndTheNullDeviceKeepsTime) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    auto dev = open_audio_device(*mixer);
    ASSERT_TRUE(dev->is_null());
    size_t lines = 0;
    // Each comparison adds 0 or 1, so this counts the entries that have both the opening and the
    // ending of the message.
    for (const auto& e : ErrorLog::entries()) lines += e.text.find("audio: no output device: ") == 0 && e.text.find("; sound is off") != std::string::npos;
    EXPECT_EQ(lines, 1u);
    // Pulled by the frame loop: positions move and `finished` fires as with a device.
    auto* ui = tree->root()->make_child<SoundManager>("UISound");
    ui->play_ui("click");
    int ended = 0;
    ui->ui_player()->finished.connect([&] { ++ended; });
    // Three frames of 1/60 s make 0.05 s, with the click still sounding; three more bring it to
    // 0.1 s, past its end.
    for (int f = 0; f < 3; ++f) {
        tree->step(1.0 / 60);
        dev->pump(1.0 / 60);
    }
    EXPECT_TRUE(ui->ui_player()->is_playing());
    EXPECT_GT(ui->ui_player()->get_playback_position(), 0.04);
    for (int f = 0; f < 3; ++f) {
        tree->step(1.0 / 60);
        dev->pump(1.0 / 60);
    }
    EXPECT_FALSE(ui->ui_player()->is_playing());
    EXPECT_EQ(ended, 1);
    // Six pumps ask for 800 frames each, 4800 in all. That is 18.75 blocks of 256, so 19 blocks or
    // 4864 frames are made.
    EXPECT_EQ(mixer->frames_rendered(), 19u * 256u) << "4800 frames asked, whole blocks made";
}

}  // namespace
}  // namespace velk
