// The match_scene tool's offscreen pictures of the whole display over the
// live table in touch mode on a 2400x1080 phone with a camera cutout on the
// left and a home bar below, in English and Arabic, probed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "engine/render/image.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool gold(glm::u8vec4 p) { return p.r > 200 && p.g > 150 && p.g < 230 && p.b < 120; }
bool navy(glm::u8vec4 p) { return p.r < 40 && p.g < 70 && p.b > 35 && p.b < 110 && p.b > p.r; }

// One run of the tool past its picture (the script's second turn); the game
// is cut short after a simulated minute.
// Empty when the tool found no GL context.
Image phone_shot(const std::string& lang, std::string& out) {
    const fs::path dir = fs::path(VELK_TEST_OUTPUT) / "hud";
    fs::create_directories(dir);
    const fs::path png = dir / ("match_scene_phone_" + lang + ".png");
    const fs::path log = dir / ("match_scene_phone_" + lang + ".txt");
    const fs::path home = fs::path(testing::TempDir()) / ("match_scene_home_" + lang);
    fs::remove_all(home);
    fs::create_directories(home);
    fs::remove(png);
    const std::string cmd = "XDG_DATA_HOME='" + home.string() + "' '" VELK_MATCH_SCENE "' --players script,cpu" +
                            " --offscreen --size 2400x1080 --touch --insets 96,0,0,48 --lang " + lang +
                            " --max-minutes 1 --screenshot '" + png.string() + "' > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    out = read_text(log);
    Image img;
    if (out.find("no GL context") != std::string::npos) return img;
    EXPECT_TRUE(WIFEXITED(status)) << out;
    // 1: the game did not end in the minute it was given.
    EXPECT_LE(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("screenshot " + png.string()), std::string::npos) << out;
    EXPECT_TRUE(image_io::load_png(png.string(), img)) << out;
    const fs::path settings = home / "velk" / "settings.cfg";
    if (fs::exists(settings)) EXPECT_EQ(read_text(settings).find("language"), std::string::npos) << "not saved";
    return img;
}

TEST(MatchSceneTool, PhoneScreenshotsInEnglishAndArabic) {
    std::string en_out, ar_out;
    const Image en = phone_shot("en", en_out);
    if (en.empty()) GTEST_SKIP() << "no headless GL context: " << en_out;
    const Image ar = phone_shot("ar", ar_out);
    ASSERT_EQ(en.width, 2400);
    ASSERT_EQ(en.height, 1080);
    ASSERT_EQ(ar.width, 2400);
    ASSERT_EQ(ar.height, 1080);
    for (const auto* img : {&en, &ar}) {
        const char* name = img == &en ? "en" : "ar";
        EXPECT_TRUE(navy(img->pixel(125, 128))) << name << " compact card";
        EXPECT_FALSE(navy(img->pixel(60, 80))) << name << " the card keeps out of the camera cutout";
        EXPECT_TRUE(gold(img->pixel(243, 358))) << name << " power handle";
        EXPECT_TRUE(gold(img->pixel(2229, 427))) << name << " coarse strip handle";
    }
    // Player 0's compact card carries its name in the other language.
    int differ = 0;
    for (int y = 19; y < 140; ++y)
        for (int x = 115; x < 305; ++x) differ += en.pixel(x, y) != ar.pixel(x, y);
    EXPECT_GT(differ, 100);
}


// What the new options refuse: a language without a catalogue, insets that
// are not four non-negative numbers or leave nothing of the view.
TEST(MatchSceneTool, RefusesBadLanguageAndInsets) {
    const fs::path log = fs::path(testing::TempDir()) / "match_scene_bad_args.txt";
    struct Case {
        const char* args;
        const char* says;
    };
    for (const Case& k : {Case{"--lang xx", "no catalogue for \"xx\""}, Case{"--insets 1,2,3", "--insets"},
                          Case{"--insets 1,2,3,4,5", "--insets"}, Case{"--insets -1,0,0,0", "--insets"},
                          Case{"--insets 1000,0,1000,0", "--insets"}, Case{"--insets a,b,c,d", "--insets"}}) {
        SCOPED_TRACE(k.args);
        const std::string cmd = std::string("'" VELK_MATCH_SCENE "' --size 1920x1080 ") + k.args + " > '" +
                                log.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        const std::string out = read_text(log);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << out;
        EXPECT_NE(out.find(k.says), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace velk
