/*
 * Drives the AppSettings functions against a real settings.cfg in the fixture's folder. Tests put
 * raw text into the file and read it back through the typed getters, or store values and then
 * inspect the file's text, the keys collected in announced and the levels that reached the fake
 * audio buses. Values are sanitised both when read and when stored, and reads go through a cached
 * copy that set_path() drops. The last group covers migrate_legacy(), which imports older files
 * until the meta/migrated entry is present.
 */
#include "game/app_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "settings/settings_fixture.h"

namespace velk {
namespace {

namespace AS = AppSettings;
using AS::Value;
using test::SettingsTest;

// Spells out the integer type, because the held type is part of what these tests check: I(1) is
// not the same value as Value(1.0).
Value I(std::int64_t v) { return Value(v); }
// A char pointer also converts to bool, so the std::string is written out to pick the text type.
Value S(const char* v) { return Value(std::string(v)); }

TEST_F(SettingsTest, NoFileReadsTheDefaults) {
    EXPECT_EQ(AS::get_value(AS::MUSIC), Value(10.0));
    EXPECT_EQ(AS::get_value(AS::LANGUAGE), S(""));
    // Walks the defaults table itself, so a key added there is covered without a change here.
    for (const auto& [key, value] : AS::defaults()) EXPECT_EQ(AS::get_value(key), value) << key;
    EXPECT_FALSE(std::filesystem::exists(dir.file("settings.cfg")));  // reading writes nothing
}

TEST_F(SettingsTest, StoredValuesAreSanitisedOnTheWayOut) {
    struct Case {
        const char* line;  // section/entry=value as it stands in the file
        std::string_view key;
        Value want;
    };
    // Finite numbers near the range are clamped: master=150 gives 100 and difficulty=7 gives 2.
    // Fractions are cut toward zero, so camera_view=1.9 gives 1. NaN, infinities and huge numbers
    // give the default instead of the nearest bound: music=1e300 reads 10, not 100, and sfx=-inf
    // reads 100, not 0. Numbers in quotes are still read as numbers, while an unknown game mode
    // falls back to "8ball".
    const Case cases[] = {
        {"[audio]\nmaster=150", AS::MASTER, Value(100.0)},
        {"[audio]\nmaster=-5", AS::MASTER, Value(0.0)},
        {"[audio]\nmaster=55", AS::MASTER, Value(55.0)},  // an integer widens to a real
        {"[audio]\nmaster=nan", AS::MASTER, Value(100.0)},
        {"[audio]\nsfx=-inf", AS::SFX, Value(100.0)},
        {"[audio]\nmusic=1e300", AS::MUSIC, Value(10.0)},
        {"[audio]\nmusic=\"loud\"", AS::MUSIC, Value(10.0)},
        {"[audio]\nmusic=\"35\"", AS::MUSIC, Value(35.0)},
        {"[audio]\nmusic_on=0", AS::MUSIC_ON, Value(false)},
        {"[audio]\nmusic_on=2.5", AS::MUSIC_ON, Value(true)},
        {"[audio]\nmusic_on=nan", AS::MUSIC_ON, Value(true)},
        {"[game]\ndifficulty=7", AS::DIFFICULTY, I(2)},
        {"[game]\ndifficulty=-1.7", AS::DIFFICULTY, I(0)},
        {"[game]\ndifficulty=1e300", AS::DIFFICULTY, I(1)},
        {"[game]\ndifficulty=9223372036854775807", AS::DIFFICULTY, I(1)},
        {"[game]\ndifficulty=true", AS::DIFFICULTY, I(1)},
        {"[game]\ngame_mode=\"pool\"", AS::GAME_MODE, S("8ball")},
        {"[game]\ngame_mode=\"carom3\"", AS::GAME_MODE, S("carom3")},
        {"[game]\ngame_mode=3", AS::GAME_MODE, S("8ball")},
        {"[game]\ncamera_view=1.9", AS::CAMERA_VIEW, I(1)},
        {"[game]\ncue_ball_style=2.9", AS::CUE_STYLE, I(2)},
        {"[game]\ncloth_theme=-3", AS::CLOTH_THEME, I(0)},
        {"[video]\nquality=9", AS::QUALITY, I(3)},
        {"[game]\nhaptics=\"no\"", AS::HAPTICS, Value(false)},
        {"[ui]\nlanguage=5", AS::LANGUAGE, S("5")},
        {"[ui]\nlanguage=de", AS::LANGUAGE, S("de")},
    };
    for (const Case& c : cases) {
        write_settings(std::string(c.line) + "\n");
        EXPECT_EQ(AS::get_value(c.key), c.want) << c.line;
    }
}

TEST_F(SettingsTest, SetValueStoresTheSanitisedValueAndAnnouncesOnce) {
    // The call succeeds although 9 is out of range. The clamped 3 goes into the file, so the text
    // there already agrees with what a read returns.
    EXPECT_TRUE(AS::set_value(AS::QUALITY, I(9)));
    EXPECT_EQ(AS::get_value(AS::QUALITY), I(3));
    EXPECT_NE(settings_text().find("quality=3\n"), std::string::npos) << settings_text();
    EXPECT_EQ(announced, (std::vector<std::string>{"video/quality"}));

    announced.clear();
    // With false as the third argument the value is stored but not announced.
    EXPECT_TRUE(AS::set_value(AS::DIFFICULTY, I(2), false));
    EXPECT_EQ(AS::get_int(AS::DIFFICULTY), 2);
    EXPECT_TRUE(announced.empty());

    EXPECT_TRUE(AS::set_value(AS::GAME_MODE, S("snooker"), false));
    // NaN is replaced by the default before it is stored, as it is on reading.
    EXPECT_TRUE(AS::set_value(AS::MASTER, Value(std::nan("")), false));
    EXPECT_EQ(AS::get_value(AS::MASTER), Value(100.0));
    EXPECT_EQ(AS::get_text(AS::GAME_MODE), "snooker");
}

TEST_F(SettingsTest, UnknownKeysAreRefused) {
    EXPECT_FALSE(AS::set_value("ui/colour", Value(true)));
    // An unknown key has no default to fall back on, so the read yields empty text.
    EXPECT_EQ(AS::get_value("ui/colour"), S(""));
    EXPECT_TRUE(announced.empty());
    EXPECT_TRUE(ErrorLog::contains("ui/colour"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("settings.cfg")));
}

TEST_F(SettingsTest, EveryKeyKeepsItsTypeThroughAWriteAndARead) {
    for (const auto& [key, value] : AS::defaults()) AS::set_value(key, value, false);
    AS::set_path(dir.file("settings.cfg"));  // drop any cached copy
    for (const auto& [key, value] : AS::defaults()) {
        Value got = AS::get_value(key);
        // The type is compared on its own first, so a real that came back as an integer shows up
        // as such and not just as an unequal value.
        EXPECT_EQ(got.index(), value.index()) << key;
        EXPECT_EQ(got, value) << key;
    }
    // An integer given for a real is stored as a real; a real for an integer as an integer.
    AS::set_value(AS::MUSIC, I(40));
    AS::set_value(AS::CAMERA_VIEW, Value(1.0));
    const std::string text = settings_text();
    // The file format tells types apart by spelling: reals keep a decimal point even when whole,
    // integers have none, and empty text is written as a pair of quotes.
    EXPECT_NE(text.find("music=40.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("camera_view=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("master=100.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("language=\"\"\n"), std::string::npos) << text;
}

TEST_F(SettingsTest, ResetDefaultsWritesExactlyTheDefaultsAndAnnouncesEachInOrder) {
    // The unknown entry, the unknown section and the changed values must all disappear: a reset
    // does not merge with what the file held.
    write_settings("[audio]\nmaster=20.0\nbogus=1\n[extra]\nthing=\"x\"\n[video]\nquality=2\n");
    AS::reset_defaults();
    // Entries are grouped by section here, which is not the order of the announcements:
    // video/quality stands after the whole game section, yet game/left_click_shoots is announced
    // last.
    EXPECT_EQ(settings_text(),
              "[ui]\n"
              "language=\"\"\n"
              "color_blind=false\n"
              "\n"
              "[audio]\n"
              "master=100.0\n"
              "sfx=100.0\n"
              "music=10.0\n"
              "music_on=true\n"
              "\n"
              "[game]\n"
              "difficulty=1\n"
              "game_mode=\"8ball\"\n"
              "cue_ball_style=0\n"
              "aim_helper=true\n"
              "haptics=true\n"
              "left_handed=false\n"
              "camera_view=0\n"
              "cloth_theme=0\n"
              "left_click_shoots=true\n"
              "\n"
              "[dev]\n"
              "show_fps=false\n"
              "emulate_touch=false\n"
              "\n"
              "[video]\n"
              "quality=0\n"
              "\n"
              "[meta]\n"
              "migrated=true\n");
    std::vector<std::string> order;
    for (const auto& [key, value] : AS::defaults()) order.emplace_back(key);
    // 2 ui, 4 audio, 9 game, 2 dev and 1 video entries make 18. meta/migrated is written to the
    // file too, but it is not one of the defaults and is not announced.
    ASSERT_EQ(order.size(), 18u);
    EXPECT_EQ(announced, order);
    EXPECT_EQ(order.front(), "ui/language");
    EXPECT_EQ(order.back(), "game/left_click_shoots");
    EXPECT_DOUBLE_EQ(buses.volume.at("Master"), 0.0);
    // The default music volume of 10 percent gives 20 * log10(0.1) = -20 dB.
    EXPECT_DOUBLE_EQ(buses.volume.at("Music"), -20.0);
}

TEST_F(SettingsTest, VolumesMapToDecibels) {
    struct Case {
        double percent, db;
    };
    // The level is 20 * log10(percent / 100), so 50 gives about -6.0206. Zero would be minus
    // infinity and is held at -80 instead, and 150 is clamped to 100 first, which gives 0.
    for (const Case c :
         {Case{100, 0.0}, Case{50, -6.0206}, Case{10, -20.0}, Case{0, -80.0}, Case{150, 0.0}}) {
        AS::set_value(AS::MASTER, Value(c.percent));
        AS::set_value(AS::SFX, Value(c.percent));
        EXPECT_NEAR(buses.volume.at("Master"), c.db, 1e-4) << c.percent;
        EXPECT_NEAR(buses.volume.at("SFX"), c.db, 1e-4) << c.percent;
    }
}

TEST_F(SettingsTest, MusicOffKeepsTheMusicBusSilentAndBusesAreSetBeforeTheAnnouncement) {
    std::vector<double> music_at_announcement;
    Connection c = AS::bus().changed.connect([&](std::string key) {
        // Records the level as it stands while the signal runs. If no level had been set yet, 1.0
        // is noted, which cannot pass for the expected -80.
        music_at_announcement.push_back(buses.volume.count("Music") ? buses.volume["Music"] : 1.0);
    });
    AS::set_value(AS::MUSIC, I(0));
    ASSERT_EQ(music_at_announcement.size(), 1u);
    EXPECT_DOUBLE_EQ(music_at_announcement[0], -80.0);

    AS::set_value(AS::MUSIC_ON, Value(false));
    // Volume changes are accepted while music is off, but none of them may reach the bus.
    for (double p : {70.0, 100.0, 5.0}) {
        AS::set_value(AS::MUSIC, Value(p));
        EXPECT_DOUBLE_EQ(buses.volume.at("Music"), -80.0) << p;
    }
    AS::set_value(AS::MUSIC_ON, Value(true));
    // The last volume stored during the silence was 5 percent, so switching music on brings up
    // that level, about -26 dB, and not an earlier one.
    EXPECT_NEAR(buses.volume.at("Music"), 20.0 * std::log10(0.05), 1e-9);
    // The handler refers to the local vector, so it is disconnected before the test ends.
    c.disconnect();

    // Other keys do not touch the buses.
    int calls = buses.calls;
    AS::set_value(AS::HAPTICS, Value(false));
    // Counting calls also catches a bus being set again to the level it already has, which
    // comparing levels would miss.
    EXPECT_EQ(buses.calls, calls);
}

TEST_F(SettingsTest, MissingBusesAreSkipped) {
    // This set of buses knows only "Master", so the SFX and Music levels have nowhere to go.
    test::FakeBusVolumes only_master({"Master"});
    AS::set_audio_buses(&only_master);
    AS::set_value(AS::MASTER, Value(10.0));
    AS::set_value(AS::MUSIC_ON, Value(false));
    EXPECT_EQ(only_master.volume.size(), 1u);
    EXPECT_DOUBLE_EQ(only_master.volume.at("Master"), -20.0);
    // only_master is a local object, so the settings must point back at the fixture's buses before
    // it is destroyed.
    AS::set_audio_buses(&buses);
}

TEST_F(SettingsTest, DamagedFileKeepsItsGoodLines) {
    // The damaged parts are an unquoted word with a space in it, a quote that is never closed, a
    // line without "=" and a header without its bracket. Each costs only its own entry, except the
    // header, which also takes the difficulty line below it.
    write_settings(
        "[ui]\nlanguage=\"tr\"\ncolor_blind=tru e\n"
        "[audio]\nmaster=55.0\nsfx=\"broken\n"
        "garbage without equals\n"
        "[game\n"
        "difficulty=2\n"
        "[game]\ncloth_theme=2\n");
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "tr");
    EXPECT_EQ(AS::get_real(AS::MASTER), 55.0);
    EXPECT_EQ(AS::get_int(AS::CLOTH_THEME), 2);
    // The entries that could not be read give their defaults: 100 here, and 1 and false below.
    EXPECT_EQ(AS::get_real(AS::SFX), 100.0);
    EXPECT_EQ(AS::get_int(AS::DIFFICULTY), 1);  // under the broken header: not trusted
    EXPECT_FALSE(AS::get_bool(AS::COLOR_BLIND));
    // The garbage is the seventh line of the text, counting from "[ui]". Either way of naming it
    // in the log is accepted.
    EXPECT_TRUE(ErrorLog::contains("garbage") || ErrorLog::contains("line 7"));

    // A write keeps every good entry rather than starting from the defaults.
    AS::set_value(AS::MUSIC, Value(30.0));
    // Drops the cached copy, so the checks below see what was really written to the file.
    AS::set_path(dir.file("settings.cfg"));
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "tr");
    EXPECT_EQ(AS::get_real(AS::MASTER), 55.0);
    EXPECT_EQ(AS::get_int(AS::CLOTH_THEME), 2);
    EXPECT_EQ(AS::get_real(AS::MUSIC), 30.0);
}

// Rewrites the settings file in place, keeping its size, and sets its times.
void overwrite_in_place(const std::string& path, const char* text, const struct timespec& mtime) {
    // "r+" neither truncates nor replaces the file, so its identity stays the same. The size stays
    // the same only if the text is exactly as long as the old content; a shorter one would leave
    // the old tail behind.
    std::FILE* f = std::fopen(path.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
    // The times are set after the file is closed, because flushing the text would move the
    // modification time again. The two entries are the access and the modification time.
    const struct timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(SettingsTest, OutsideEditsAreSeenWithoutReparsingAnUnchangedFile) {
    const std::string file = dir.file("settings.cfg");
    AS::set_value(AS::MASTER, Value(30.0), false);
    EXPECT_EQ(AS::get_real(AS::MASTER), 30.0);
    write_settings("[audio]\nmaster=40.0\n");  // an editor rewrote the file
    EXPECT_EQ(AS::get_real(AS::MASTER), 40.0);
    std::filesystem::remove(file);
    // With the file gone the read returns to the default and does not hold on to the cached 40.
    EXPECT_EQ(AS::get_real(AS::MASTER), 100.0);

    // A file last changed long ago whose size, time and identity did not change
    // is not read again.
    const struct timespec long_ago = {std::time(nullptr) - 3600, 0};
    write_settings("[audio]\nmaster=40.0\n");
    // The text is the same as before; this call serves only to move the file's time into the past.
    overwrite_in_place(file, "[audio]\nmaster=40.0\n", long_ago);
    EXPECT_EQ(AS::get_real(AS::MASTER), 40.0);
    overwrite_in_place(file, "[audio]\nmaster=45.0\n", long_ago);
    // The old 40 is expected although the file says 45: this is how the test can tell that the
    // file was not read again.
    EXPECT_EQ(AS::get_real(AS::MASTER), 40.0);

    // A file changed just now may be rewritten within the same tick of the file
    // clock, keeping its size and time: that edit is still seen.
    write_settings("[audio]\nmaster=40.0\n");
    EXPECT_EQ(AS::get_real(AS::MASTER), 40.0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Size, time and identity all match the cached state, so only the recent time of the change
    // can make the reader look again.
    overwrite_in_place(file, "[audio]\nmaster=45.0\n", before.st_mtim);
    EXPECT_EQ(AS::get_real(AS::MASTER), 45.0);
    // The same must hold after the program's own write: a copy cached by set_value() may not hide
    // an edit that follows at once.
    AS::set_value(AS::SFX, Value(20.0), false);
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const std::string mine = settings_text();
    std::string edited = mine;
    // Eight characters replace eight, which keeps the file size unchanged.
    edited.replace(edited.find("sfx=20.0"), 8, "sfx=30.0");
    overwrite_in_place(file, edited.c_str(), before.st_mtim);
    EXPECT_EQ(AS::get_real(AS::SFX), 30.0);
}

// Legacy import

class LegacyTest : public SettingsTest {
protected:
    // Legacy files lie in the same folder as settings.cfg, which is where migrate_legacy() finds
    // and deletes them.
    std::string legacy(std::string_view name) const { return dir.file(std::string(name)); }
    bool exists(std::string_view name) const { return std::filesystem::exists(legacy(name)); }
};

TEST_F(LegacyTest, FirstStartImportsLanguageAndEffectsVolume) {
    test::write_file(legacy(AS::LEGACY_LOCALE), "[ui]\nlanguage=\"de\"\n");
    // The imported volume is sanitised like any other, so 250 becomes 100. The music volume of 3.0
    // must be ignored.
    test::write_file(legacy(AS::LEGACY_AUDIO), "[audio]\nsfx_volume=250\nmusic_volume=3.0\n");
    AS::migrate_legacy();
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "de");
    EXPECT_EQ(AS::get_value(AS::SFX), Value(100.0));
    EXPECT_EQ(AS::get_real(AS::MUSIC), 10.0);  // no legacy source
    EXPECT_FALSE(exists(AS::LEGACY_LOCALE));
    EXPECT_FALSE(exists(AS::LEGACY_AUDIO));
    EXPECT_NE(settings_text().find("[meta]\nmigrated=true\n"), std::string::npos);
    // The import applies the volume to the bus (100 percent is 0 dB) but announces nothing.
    EXPECT_DOUBLE_EQ(buses.volume.at("SFX"), 0.0);
    EXPECT_TRUE(announced.empty());
}

TEST_F(LegacyTest, LegacyValuesOnlyFillMissingKeys) {
    // There is no meta/migrated entry here, so the import still runs. It keeps "fr", takes 42.5
    // for the missing volume and deletes both files, even the one whose value was not used.
    write_settings("[ui]\nlanguage=\"fr\"\n");
    test::write_file(legacy(AS::LEGACY_LOCALE), "[ui]\nlanguage=\"de\"\n");
    test::write_file(legacy(AS::LEGACY_AUDIO), "[audio]\nsfx_volume=42.5\n");
    AS::migrate_legacy();
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "fr");
    EXPECT_EQ(AS::get_real(AS::SFX), 42.5);
    EXPECT_FALSE(exists(AS::LEGACY_LOCALE));
    EXPECT_FALSE(exists(AS::LEGACY_AUDIO));
}

TEST_F(LegacyTest, MissingLegacyEntriesGiveTheirFallbacks) {
    // Both files can be parsed but lack the wanted entry. In that case the fallbacks are written
    // out as entries, unlike for the unreadable files in the next test.
    test::write_file(legacy(AS::LEGACY_LOCALE), "[other]\nx=1\n");
    test::write_file(legacy(AS::LEGACY_AUDIO), "[audio]\nmusic_volume=5.0\n");
    AS::migrate_legacy();
    const std::string text = settings_text();
    EXPECT_NE(text.find("language=\"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sfx=100.0\n"), std::string::npos) << text;
}

TEST_F(LegacyTest, UnreadableLegacyFilesAreDeletedWithoutImport) {
    // The literal is split after \x7f because E is a hex digit and would otherwise be taken into
    // the escape.
    test::write_file(legacy(AS::LEGACY_LOCALE),
                     "\x7f"
                     "ELF\x01\x02 not an ini file at all\n[ui\n");
    test::write_file(legacy(AS::LEGACY_AUDIO), "sfx_volume 30\n");
    AS::migrate_legacy();
    EXPECT_FALSE(exists(AS::LEGACY_LOCALE));
    EXPECT_FALSE(exists(AS::LEGACY_AUDIO));
    // Only the marker is written, with no language or volume entry, yet the files are gone and
    // will not be tried again.
    EXPECT_EQ(settings_text(), "[meta]\nmigrated=true\n");
    EXPECT_EQ(buses.calls, 0);  // nothing imported, nothing applied
}

TEST_F(LegacyTest, SecondRunChangesNothing) {
    AS::migrate_legacy();  // a first start without legacy files creates the file
    EXPECT_EQ(settings_text(), "[meta]\nmigrated=true\n");
    // The write time would reveal a second run that rewrites the file with the same text.
    const auto first_time = std::filesystem::last_write_time(dir.file("settings.cfg"));
    test::write_file(legacy(AS::LEGACY_LOCALE), "[ui]\nlanguage=\"ru\"\n");
    AS::migrate_legacy();
    EXPECT_EQ(settings_text(), "[meta]\nmigrated=true\n");
    EXPECT_EQ(std::filesystem::last_write_time(dir.file("settings.cfg")), first_time);
    // With the marker present the later legacy file is neither imported nor deleted.
    EXPECT_TRUE(exists(AS::LEGACY_LOCALE));
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "");
}

TEST_F(LegacyTest, TheOldCueBallObjectIsLeftAlone) {
    test::write_file(legacy(AS::LEGACY_CUE), "[resource]\nstyle = 2\n");
    AS::migrate_legacy();
    // The file names style 2, but the setting stays at its default of 0.
    EXPECT_EQ(AS::get_int(AS::CUE_STYLE), 0);
    EXPECT_TRUE(exists(AS::LEGACY_CUE));
}

TEST_F(LegacyTest, ResetDefaultsAlsoMarksTheFileMigrated) {
    AS::reset_defaults();
    test::write_file(legacy(AS::LEGACY_LOCALE), "[ui]\nlanguage=\"ru\"\n");
    AS::migrate_legacy();
    EXPECT_EQ(AS::get_text(AS::LANGUAGE), "");
    // After a reset the language entry is already in the file, so an import would not replace it
    // anyway. The surviving legacy file is what shows that the marker stopped the run.
    EXPECT_TRUE(exists(AS::LEGACY_LOCALE));
}

}  // namespace
}  // namespace velk
