// The synthesised tones, sample by sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/audio/tones.h"

namespace velk {
namespace {

// Compares generated 16-bit samples with fixed numbers, so a change in the synthesis shows at
// once. The named tones and the miscue are checked by length and first samples, and render() and
// to_pcm() by their limits.
TEST(Tones, LengthsAndFirstSamples) {
    const struct {
        const char* kind;
        size_t size;
        std::vector<int16_t> first;
    } cases[] = {
        {"click", 1323, {0, 290, 687, 977, 1031, 856}},
        {"back", 3087, {0, 190, 515, 892, 1234, 1466}},
        {"confirm", 4410, {0, 157, 442, 807, 1193, 1544}},
    };
    for (const auto& c : cases) {
        const auto t = Tones::ui(c.kind);
        ASSERT_EQ(t.size(), c.size) << c.kind;
        EXPECT_EQ(std::vector<int16_t>(t.begin(), t.begin() + 6), c.first) << c.kind;
    }
    EXPECT_TRUE(Tones::ui("pocket_select").empty());
    EXPECT_FALSE(Tones::is_ui_kind("tick"));
}

TEST(Tones, MiscueIsSeededAndTheSameEveryTime) {
    const auto m = Tones::miscue();
    ASSERT_EQ(m.size(), 3087u);
    EXPECT_EQ(std::vector<int16_t>(m.begin(), m.begin() + 6), (std::vector<int16_t>{14704, -6071, 12158, 9674, 16520, 25632}));
    int peak = 0;
    for (int16_t s : m) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_EQ(peak, 28169);
    EXPECT_EQ(Tones::miscue(), m);
}

TEST(Tones, NotesPastTheEndAreCutAndSumsClamp) {
    // A note that runs 0.1 s past a 0.05 s buffer, and two loud ones that overlap.
    const auto cut = Tones::render({{1000, 0.02, 0.13, 0.5, 1.0}}, 0.05);
    // 1102 fits 22050 samples a second with the half sample dropped: 0.05 * 22050 = 1102.5.
    EXPECT_EQ(cut.size(), 1102u);
    const auto loud = Tones::render({{200, 0, 0.1, 2.0, 1.0}, {200, 0, 0.1, 2.0, 1.0}}, 0.1);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
    // Input is held to -1..1 and scaled by 32767, so the lowest sample is -32767, not -32768. The
    // fraction is cut, not rounded: 0.99999 * 32767 = 32766.67 gives 32766.
    EXPECT_EQ(Tones::to_pcm(-3.0), -32767);
    EXPECT_EQ(Tones::to_pcm(0.99999), 32766);
}

}  // namespace
}  // namespace velk
