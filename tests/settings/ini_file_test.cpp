/*
 * Pins down how settings text is parsed, typed, written and replaced on disk. Values go in through
 * set, out through to_text or save, and back through load or parse, and the checks compare the
 * variant's type along with the value. Damaged input is given as literal text, and the reported
 * messages are compared word for word with their line numbers. The last test forks a process that
 * saves in a loop, kills it, and checks that one complete version is on disk.
 */
#include "game/ini_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include "settings/temp_dir.h"

namespace velk {
namespace {

TEST(IniFile, ValuesKeepTheirTypeThroughAWriteAndARead) {
    test::TempDir dir;
    IniFile f;
    // A whole-number real is the delicate case: written as 100 it would be read back as an
    // integer, and variants holding different types never compare equal.
    f.set("audio", "master", 100.0);
    f.set("audio", "music", 0.1);
    f.set("game", "difficulty", std::int64_t{1});
    f.set("game", "big", std::int64_t{-9000000000});
    f.set("ui", "language", std::string("pt_BR"));
    // A raw line feed would split the entry in two and a raw quote would end it early, so this
    // text only survives if the writer escapes and the reader undoes it.
    f.set("ui", "odd", std::string("say \"hi\"\\ \n= [x] ; #"));
    f.set("ui", "empty", std::string());
    f.set("dev", "show_fps", false);
    f.set("meta", "migrated", true);
    // The audio section already exists, so this entry joins it and does not open a sixth section
    // after meta.
    f.set("audio", "huge", 1e300);
    ASSERT_TRUE(f.save(dir.file("a.cfg")));

    auto g = IniFile::load(dir.file("a.cfg"));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(*g->get("audio", "master"), IniValue(100.0));
    EXPECT_EQ(*g->get("audio", "music"), IniValue(0.1));
    EXPECT_EQ(*g->get("audio", "huge"), IniValue(1e300));
    EXPECT_EQ(*g->get("game", "difficulty"), IniValue(std::int64_t{1}));
    EXPECT_EQ(*g->get("game", "big"), IniValue(std::int64_t{-9000000000}));
    EXPECT_EQ(*g->get("ui", "language"), IniValue(std::string("pt_BR")));
    EXPECT_EQ(*g->get("ui", "odd"), IniValue(std::string("say \"hi\"\\ \n= [x] ; #")));
    EXPECT_EQ(*g->get("ui", "empty"), IniValue(std::string()));
    EXPECT_EQ(*g->get("dev", "show_fps"), IniValue(false));
    EXPECT_EQ(*g->get("meta", "migrated"), IniValue(true));
    // Equal text shows that the order of sections and entries survived as well as the values.
    EXPECT_EQ(g->to_text(), f.to_text());
    // Sections in the order they were first written.
    ASSERT_EQ(g->sections().size(), 5u);
    EXPECT_EQ(g->sections()[0].name, "audio");
    EXPECT_EQ(g->sections()[4].name, "meta");
}

TEST(IniFile, WritesRealsWithAPointAndTextsQuoted) {
    IniFile f;
    f.set("audio", "master", 100.0);
    f.set("game", "difficulty", std::int64_t{2});
    f.set("ui", "language", std::string("de"));
    EXPECT_EQ(f.to_text(), "[audio]\nmaster=100.0\n\n[game]\ndifficulty=2\n\n[ui]\nlanguage=\"de\"\n");
}

TEST(IniFile, ParsesHandWrittenValues) {
    struct Case {
        const char* text;
        IniValue want;
    };
    // Numbers out of range do not fail: 1e999 becomes infinity, 1e-999 becomes 0.0, and
    // 99999999999999999999, too large for int64, becomes the real 1e20. Outer spaces are dropped,
    // and a bare word such as de is taken as text.
    const Case cases[] = {
        {"150", IniValue(std::int64_t{150})},
        {"-5", IniValue(std::int64_t{-5})},
        {"+3", IniValue(std::int64_t{3})},
        {"1.9", IniValue(1.9)},
        {"1e300", IniValue(1e300)},
        {"1e999", IniValue(HUGE_VAL)},
        {"-1e999", IniValue(-HUGE_VAL)},
        {"1e-999", IniValue(0.0)},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         IniValue(0.0)},
        {"99999999999999999999", IniValue(1e20)},
        {" true ", IniValue(true)},
        {"\"pool\"", IniValue(std::string("pool"))},
        {"de", IniValue(std::string("de"))},
        {"", IniValue(std::string())},
    };
    for (const Case& c : cases) {
        auto v = IniFile::parse_value(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.want) << c.text;
    }
    // NaN is not equal to itself, so it cannot sit in the table above, where EXPECT_EQ would fail.
    auto nan = IniFile::parse_value("nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
    EXPECT_FALSE(IniFile::parse_value("\"unterminated").has_value());
    EXPECT_FALSE(IniFile::parse_value("\"two\" \"strings\"").has_value());
}

TEST(IniFile, DamagedFileKeepsEveryGoodLine) {
    // Line numbers count from 1 and include the comment line. The broken header opens no section,
    // so lost=1 is reported instead of being stored, until [game] starts a valid section again.
    const char* text =
        "; written by hand\n"
        "[audio]\n"
        "master=55.0\n"
        "this line has no equals sign\n"
        "sfx=\"unterminated\n"
        "=7\n"
        "music=20.0\n"
        "[broken\n"
        "lost=1\n"
        "[game]\n"
        "difficulty=2\n"
        "\x01\x02\xff garbage\n"
        "game_mode=\"9ball\"";  // no final line feed
    std::vector<std::string> bad;
    IniFile f = IniFile::parse(text, &bad);
    EXPECT_EQ(*f.get("audio", "master"), IniValue(55.0));
    EXPECT_EQ(*f.get("audio", "music"), IniValue(20.0));
    EXPECT_FALSE(f.has("audio", "sfx"));
    EXPECT_FALSE(f.has("broken", "lost"));
    EXPECT_EQ(*f.get("game", "difficulty"), IniValue(std::int64_t{2}));
    EXPECT_EQ(*f.get("game", "game_mode"), IniValue(std::string("9ball")));
    EXPECT_EQ(bad, (std::vector<std::string>{"line 4: no '=' in the line", "line 5: unreadable value",
                                             "line 6: empty entry name", "line 8: broken section header",
                                             "line 9: entry under a broken section header",
                                             "line 12: no '=' in the line"}));
}

TEST(IniFile, MissingFileLoadsNothing) {
    test::TempDir dir;
    EXPECT_FALSE(IniFile::load(dir.file("none.cfg")).has_value());
}

TEST(IniFile, SaveFailsCleanlyWhenTheFolderIsAFile) {
    test::TempDir dir;
    // With a regular file where the folder should be, nothing can be created beneath it, even when
    // the tests run as root, which would pass a permission check.
    test::write_file(dir.file("blocker"), "x");
    IniFile f;
    f.set("a", "b", true);
    std::string error;
    EXPECT_FALSE(f.save(dir.file("blocker") + "/settings.cfg", &error));
    EXPECT_FALSE(error.empty());
}

// A writer killed at any moment leaves the old file or the new one, never a
// truncated or mixed one, and a temporary file is never the settings file.
TEST(IniFile, KilledWriteLeavesTheOldOrTheNewFile) {
    test::TempDir dir;
    const std::string path = dir.file("settings.cfg");
    IniFile a, b;
    // The many entries make a save long enough for a kill to land inside it. Both files use the
    // same keys with different values, so a mixture matches neither text.
    for (int i = 0; i < 12000; ++i) {
        a.set("game", "key_" + std::to_string(i), std::int64_t{i});
        b.set("game", "key_" + std::to_string(i), std::string("value number ") + std::to_string(i));
    }
    const std::string text_a = a.to_text();
    const std::string text_b = b.to_text();
    // Puts one full version in place, in case the child is killed before its first save is done.
    ASSERT_TRUE(a.save(path));

    for (int round = 0; round < 20; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run the TempDir destructor and delete
            // the folder the parent still uses.
            for (int i = 0;; ++i) (i % 2 ? a : b).save(path);
        }
        // The delay grows from 3000 microseconds in round 0 to 3000 + 1300 * 19 = 27700 in round
        // 19, so the kills fall at different points of the writing.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + 1300 * round));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and ensures it has stopped writing before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = test::read_file(path);
        EXPECT_TRUE(now == text_a || now == text_b) << "round " << round << ": " << now.size() << " bytes";
    }
}

}  // namespace
}  // namespace velk
