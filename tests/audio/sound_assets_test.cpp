// The generated sounds: every file decodes with its length and level, and a
// second generation writes the same bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio/audio_test_util.h"
#include "engine/audio/audio_clip.h"
#include "assetgen/sounds.h"

namespace velk {
namespace {

// Compares the sound files under the resource root with the table in assetgen::sound_files():
// format, length, peak level, a single onset for event sounds, and bytes equal to a fresh
// generation. Each test walks the same table, so a new entry is covered without further code,
// apart from the fixed totals. read_all() returns a file's raw bytes, and an empty string when the
// file cannot be opened.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SoundAssets, AllFortyDecodeWithTheirLengthsAndPeaks) {
    const auto& files = assetgen::sound_files();
    ASSERT_EQ(files.size(), 40u);
    int table = 0, ui = 0, music = 0;
    for (const auto& f : files) {
        const std::string path = std::string(VELK_RES_ROOT) + "/assets/" + f.path;
        std::string error;
        auto clip = AudioClip::load_ogg(path, error);
        ASSERT_NE(clip, nullptr) << path << ": " << error;
        EXPECT_EQ(clip->rate, 48000) << f.path;
        EXPECT_EQ(clip->channels, f.channels) << f.path;
        // The length may differ by 5 percent and the peak by 1 dB, which leaves room for lossy
        // encoding.
        EXPECT_NEAR(clip->length(), f.duration, 0.05 * f.duration) << f.path;
        double peak = 0;
        for (float s : clip->samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
        EXPECT_NEAR(20 * std::log10(peak), f.peak_db, 1.0) << f.path;
        // rfind(prefix, 0) == 0 means "starts with". The three groups do not overlap and their
        // totals, 29 + 10 + 1, make up all 40 files, so a file in an unexpected folder shows up
        // here.
        table += f.path.rfind("sounds/ui/", 0) != 0 && f.path.rfind("sounds/", 0) == 0;
        ui += f.path.rfind("sounds/ui/", 0) == 0;
        music += f.path.rfind("music/", 0) == 0;
    }
    EXPECT_EQ(table, 29);
    EXPECT_EQ(ui, 10);
    EXPECT_EQ(music, 1);
}

TEST(SoundAssets, EachTableClipBeginsOnceAndRingsWithoutNewOnsets) {
    // A sound the table's events start is one event (the chalk's strokes are
    // the chalking itself): its rattles and clouds never stand out
    // as a new onset, so the mix's onsets map onto the logged events.
    for (const auto& f : assetgen::sound_files()) {
        if (f.path.rfind("sounds/ui/", 0) == 0 || f.path.rfind("music/", 0) == 0 || f.path.find("rolling") != std::string::npos ||
            f.path.find("chalk") != std::string::npos)
            continue;
        std::string error;
        auto clip = AudioClip::load_ogg(std::string(VELK_RES_ROOT) + "/assets/" + f.path, error);
        ASSERT_NE(clip, nullptr) << error;
        // Each mono sample is written twice to form the interleaved stereo that the onset detector
        // is given.
        std::vector<float> st;
        for (float s : clip->samples) {
            st.push_back(s);
            st.push_back(s);
        }
        const auto on = test::onsets(test::block_energy(st));
        ASSERT_FALSE(on.empty()) << f.path;
        EXPECT_EQ(on.size(), 1u) << f.path << " has another onset at block " << (on.size() > 1 ? on[1] : 0);
        // The onset must be in block 0: silence at the start of a clip would delay the sound after
        // its event.
        EXPECT_EQ(on[0], 0u) << f.path;
    }
}

TEST(SoundAssets, TwoGenerationsAreByteIdentical) {
    const auto dir = std::filesystem::temp_directory_path() / ("velk_sounds_" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(assetgen::generate_sounds(dir.string(), error)) << error;
    for (const auto& f : assetgen::sound_files()) {
        const std::string again = read_all(dir / f.path);
        // Without this check two missing files would both read as empty and compare equal.
        ASSERT_FALSE(again.empty()) << f.path;
        // The reference is the stored asset, so a change to the generator's output fails here
        // until the assets are written again. A mismatch prints the path, not the binary content.
        EXPECT_TRUE(again == read_all(std::filesystem::path(VELK_RES_ROOT) / "assets" / f.path)) << f.path;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velk
