// The result screen (banner, reason, cards, statistics, rematch box, sound)
// and the settings screen (language list, writes, reset, slider drags), and
// the settings file surviving a writer killed mid-write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/mixer.h"
#include "engine/core/paths.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/audio/audio_buses.h"
#include "game/audio/ui_sounds.h"
#include "game/flow/avatar.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_choice.h"
#include "game/flow/flow_slider.h"
#include "game/flow/result_screen.h"
#include "game/flow/settings_screen.h"
#include "game/ini_file.h"
#include "game/ui/locale_manager.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "screens/screen_scene.h"

namespace velk {
namespace {

using test::ScreenScene;

// Settings on a temporary folder for one test.
struct TempSettings {
    std::filesystem::path dir;
    // The process id and a random number make the folder unique, both between processes and
    // between tests of one process. The settings path is set as well as the user folder, so
    // AppSettings writes into the same place.
    TempSettings() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velk_screens_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
    }
    ~TempSettings() {
        Paths::set_user_data_dir({});
        // With an error code, a failed removal is ignored instead of thrown; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Fills in only what the result screen is tested on. Winner and shooter are separate because the
// reason text names the shooter, who may be the loser.
ShotResult game_over(int winner, int shooter, std::string reason) {
    ShotResult r;
    r.game_over = true;
    r.winner = winner;
    r.shooter = shooter;
    r.reason = std::move(reason);
    return r;
}

// Audio state is global, so the test installs its own mixer, detaches the volume buses, and puts
// both back at the end. For each kind of match it then builds a screen and checks that banner,
// sound, cards and figures all follow the same winner.
TEST(ResultScreen, BannerCardsAndSoundPerKindOfMatch) {
    Mixer mixer;
    // install() hands back the mixer that was active. It has to be reinstalled before the test
    // returns, since the local mixer dies with this function.
    Mixer* previous = AudioServer::install(&mixer);
    BusVolumes* previous_buses = AppSettings::set_audio_buses(nullptr);
    AudioBuses::_reset();
    struct Case {
        MatchConfig config;
        int winner;
        bool win;
        const char* key;
        const char* name;  // filled into the banner
        const char* sound;
    };
    // Only a loss to the computer counts as a defeat. In single matches seat 0 is the human, so
    // winner 1 means "lose"; with two players at one table either winner gives the winning banner
    // and sound, with the name filled in.
    const Case cases[] = {
        {MatchConfig::single(1, "8ball"), 0, true, "RESULT_YOU_WIN", "", "win"},
        {MatchConfig::single(2, "9ball"), 1, false, "RESULT_YOU_LOST", "", "lose"},
        {MatchConfig::two_players("Ayla", "Bora", 1, "snooker"), 1, true, "RESULT_PLAYER_WINS", "Bora", "win"},
        {MatchConfig::two_players("", "", 0, "carom"), 0, true, "RESULT_PLAYER_WINS", "Player 1", "win"},
    };
    for (const Case& k : cases) {
        ScreenScene scene({1280, 720});
        UiSounds::_reset();
        // Each case has its own scene, so the sounds must be pointed at the new tree every time
        // round.
        UiSounds::set_tree(&scene.tree);
        MatchStats stats;
        // Index 0 is the first seat. In the first case seat 0 wins with 3 pocketed against 7, so a
        // colour picked by the higher figure would fail the gold check further down.
        stats.pocketed = {3, 7};
        stats.shots = {12, 11};
        stats.longest_run = {2, 4};
        stats.time_sec = 125.7;
        auto* r = scene.add(std::make_unique<ResultScreen>(k.config, game_over(k.winner, k.winner, "REASON_EIGHT_POCKETED"), stats));
        EXPECT_EQ(r->win_for_human, k.win);
        EXPECT_EQ(r->banner->win, k.win);
        EXPECT_EQ(r->banner_key, k.key);
        EXPECT_EQ(r->banner_arg, k.name);
        // Searching for an empty name would succeed in any text, so the check runs only where a
        // name is expected.
        if (*k.name) {
            EXPECT_NE(r->banner_text().find(k.name), std::string::npos) << r->banner_text();
        }
        EXPECT_EQ(r->banner->text, r->banner_text());
        // An assertion that stops the test, because the next line dereferences the player.
        ASSERT_NE(UiSounds::player_of(k.sound), nullptr) << k.sound;
        EXPECT_TRUE(UiSounds::player_of(k.sound)->is_playing());
        const char* other = std::string(k.sound) == "win" ? "lose" : "win";
        // The other sound may have no player at all or an idle one; both count as silent.
        EXPECT_TRUE(UiSounds::player_of(other) == nullptr || !UiSounds::player_of(other)->is_playing());
        // The winner's card: gold border, gold ring, "RESULT_WINNER"; the computer shows the gear.
        for (int i = 0; i < 2; ++i) {
            const bool won = i == k.winner;
            EXPECT_EQ(Color(r->cards[size_t(i)]->style().border), won ? Color(UITheme::GOLD) : Color(UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.7)));
            // The lookup goes by node path, so renaming or regrouping the nodes inside a card
            // breaks this test.
            auto* av = r->cards[size_t(i)]->get_node_or_null<Avatar>("Row/Avatar");
            ASSERT_NE(av, nullptr);
            EXPECT_EQ(av->glyph, k.config.is_computer(i) ? "gear" : "person");
            EXPECT_EQ(av->ring, won ? Color(UITheme::GOLD) : Color(UITheme::NAVY_LIGHT));
            // The winner's text column has one more line than the loser's, the one marking the
            // win.
            EXPECT_EQ(r->cards[size_t(i)]->get_node_or_null("Row/Text")->child_count(), won ? 2 : 1);
            // The winner's figures are gold whatever they are.
            for (size_t row = 0; row < 3; ++row)
                EXPECT_EQ(r->values[row][size_t(i)]->color(), won ? Color(UITheme::GOLD) : Color(UITheme::CREAM));
        }
        EXPECT_EQ(r->names[1]->displayed_text(), k.config.display_name(1, [](std::string_view s) { return TranslationService::tr(s); }));
        // 125.7 s is cut to 125, not rounded to 126: 2 * 60 + 5.
        EXPECT_EQ(r->time_value->displayed_text(), "2:05");
        // Snooker and carom are scored in points, so their first row is labelled that way; the
        // 8-ball and 9-ball cases count pocketed balls.
        const bool points = k.config.game_mode == "snooker" || k.config.game_mode == "carom";
        EXPECT_EQ(r->points_key(), points ? "RESULT_STATS_POINTS" : "RESULT_STATS_POCKETED");
        EXPECT_DOUBLE_EQ(r->bg_alpha(), 0.82);
        EXPECT_DOUBLE_EQ(r->max_scale, 1.0);
        r->focus_default();
        EXPECT_TRUE(r->btn_again->has_focus());
        // Done while the scene still exists, so UiSounds is never left pointing at a tree that has
        // been destroyed.
        UiSounds::set_tree(nullptr);
        UiSounds::_reset();
    }
    AppSettings::set_audio_buses(previous_buses);
    AudioBuses::_reset();
    AudioServer::install(previous);
}

TEST(ResultScreen, ReasonFillsTheLastShootersName) {
    ScreenScene scene({1280, 720});
    MatchConfig two = MatchConfig::two_players("Ayla", "Bora", 1, "8ball");
    // Ayla wins and Bora is the shooter, so finding "Bora" in the reason proves that it takes the
    // shooter's name and not the winner's.
    auto* r = scene.add(std::make_unique<ResultScreen>(two, game_over(0, 1, "REASON_TIMEOUT_FORFEIT"), MatchStats{}));
    const std::string t = TranslationService::tr("RESULT_REASON_TIMEOUT_FORFEIT");
    // Without a placeholder in the catalogue text no name could appear, and the next check would
    // fail for a misleading reason.
    ASSERT_NE(t.find("%s"), std::string::npos) << "the catalogue names the player";
    EXPECT_NE(r->reason_text.find("Bora"), std::string::npos) << r->reason_text;
    EXPECT_EQ(r->reason->displayed_text(), r->reason_text);
    // A reason without a translation shows as its key.
    ScreenScene other({1280, 720});
    auto* u = other.add(std::make_unique<ResultScreen>(two, game_over(0, 0, "REASON_MADE_UP"), MatchStats{}));
    EXPECT_EQ(u->reason_text, "RESULT_REASON_MADE_UP");
    // Turkish redraws the banner, the reason and the default names.
    MatchConfig solo = MatchConfig::single(1, "9ball");
    ScreenScene tr_scene({1280, 720});
    auto* s = tr_scene.add(std::make_unique<ResultScreen>(solo, game_over(1, 1, "REASON_NINE_POCKETED"), MatchStats{}));
    // Copies taken before the switch; the screen rewrites its own strings when the language
    // changes.
    const std::string en_banner = s->banner->text, en_name = s->names[1]->displayed_text();
    test::use_language("tr");
    tr_scene.gui->notify_language_changed();
    // Runs a frame after the notification, so anything the screen puts off until then is done
    // before the comparison.
    tr_scene.step();
    EXPECT_NE(s->banner->text, en_banner);
    EXPECT_NE(s->names[1]->displayed_text(), en_name);
    // The shooter is seat 1, the computer in a single match, so the name filled in has to be the
    // translated word for it and not a stored player name.
    EXPECT_EQ(s->reason_text, TextFormat::fill_args(TranslationService::tr("RESULT_REASON_NINE_POCKETED"),
                                                    TranslationService::tr("UI_COMPUTER")));
    // The language is global and would carry over into the tests that follow.
    test::use_language("en");
}

// Time is minutes and seconds with no hours, so 3600 s reads 60:00. The banner picks a font size
// from 12 to 56 that lets the text fit its width less 90 px.
TEST(ResultScreen, FormatTimeAndBannerTextFloor) {
    EXPECT_EQ(MatchStats::format_time(125.7), "2:05");
    EXPECT_EQ(MatchStats::format_time(3600), "60:00");
    Banner b;
    b.text = "A VERY LONG WINNER NAME THAT NEEDS A WIDE RIBBON WINS!";
    for (auto [w, h] : {std::pair{560.0f, 100.0f}, {300.0f, 100.0f}, {120.0f, 100.0f}}) {
        // Cleared so that no minimum size keeps the banner wider than the case asks for.
        b.set_custom_minimum_size({0, 0});
        b.set_size({w, h});
        const int fs = b.text_size();
        EXPECT_GE(fs, 12);
        EXPECT_LE(fs, 56);
        // At size 12 the text may be wider than its room, so the fit is checked only above it. A
        // 300 px banner leaves 300 - 90 = 210 px, with 1 px of tolerance; a 120 px one leaves just
        // 30, too little for this sentence.
        if (fs > 12) {
            EXPECT_LE(UITheme::stack()->width(b.text, fs), w - 90 + 1.0);
        }
    }
    b.set_size({120, 100});
    EXPECT_EQ(b.text_size(), 12);
    b.text = "OK";
    b.set_size({560, 100});
    // Short text would fit at a larger size too, so here the upper limit of 56 decides.
    EXPECT_EQ(b.text_size(), 56);
}

TEST(ResultScreen, RematchBoxStates) {
    ScreenScene scene({1280, 720});
    MatchConfig two = MatchConfig::two_players("Ayla", "Bora", 0, "8ball");
    auto* r = scene.add(std::make_unique<ResultScreen>(two, game_over(0, 0, "REASON_EIGHT_POCKETED"), MatchStats{}));
    std::vector<std::string> sent;
    r->action.connect([&](const std::string& n, const std::any&) { sent.push_back(n); });
    EXPECT_FALSE(r->rematch_box->is_visible());
    EXPECT_FALSE(r->btn_again->disabled());
    struct Step {
        const char* msg;
        bool can, busy;
    };
    // The steps follow a rematch offer: waiting for the other player, an offer that can be
    // answered, and an answer under way. The second flag shows the accept button, the third blocks
    // both answers.
    for (Step s : {Step{"Waiting for Bora...", false, false}, Step{"Bora wants a rematch", true, false},
                   Step{"Bora wants a rematch", true, true}}) {
        r->show_rematch(s.msg, s.can, s.busy);
        EXPECT_TRUE(r->rematch_box->is_visible());
        EXPECT_EQ(r->rematch_message->displayed_text(), s.msg);
        // Looks at the parents as well, so it also holds if the button is hidden through a
        // container around it.
        EXPECT_EQ(r->btn_accept->is_visible_in_tree(), s.can);
        EXPECT_EQ(r->btn_accept->disabled(), s.busy);
        EXPECT_EQ(r->btn_reject->disabled(), s.busy);
        // While the box is open a new game can't be started directly, but leaving for the menu
        // stays possible.
        EXPECT_TRUE(r->btn_again->disabled());
        EXPECT_FALSE(r->btn_menu->disabled());
    }
    // Follows the busy step, so it also shows that both answer buttons become usable again.
    r->show_rematch("again", true, false);
    r->btn_accept->activate();
    r->btn_reject->activate();
    r->btn_again->activate();  // disabled: nothing
    r->btn_menu->activate();
    EXPECT_EQ(sent, (std::vector<std::string>{"rematch_accept", "rematch_reject", "menu"}));
}

// Entry 0 is the automatic choice and the language at codes[i] sits at i + 1, so codes[1] is at
// position 2. An unknown code falls back to 0.
TEST(SettingsScreen, LanguageListPositionsAndWrapping) {
    // Declared before the scene and therefore destroyed after it, so the folder outlives the
    // screen that writes to it.
    TempSettings temp;
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<SettingsScreen>());
    const auto& codes = s->language_codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(SettingsScreen::language_position("", codes), 0);
    EXPECT_EQ(SettingsScreen::language_position("xx_YY", codes), 0);
    EXPECT_EQ(SettingsScreen::language_position(codes[1], codes), 2);
    EXPECT_EQ(s->language->options().size(), codes.size() + 1);
    EXPECT_TRUE(s->language->raw());
    EXPECT_EQ(s->language->options()[0], TranslationService::tr("SET_LANG_AUTO"));
    // A stored language nobody ships shows the automatic entry.
    AppSettings::set_value(AppSettings::LANGUAGE, std::string("xx"));
    s->sync_from_settings();
    EXPECT_EQ(s->language->index(), 0);
    // Back from the automatic entry: the last language; forward from there: automatic again.
    s->language->step(-1);
    EXPECT_EQ(s->language->index(), int(codes.size()));
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), codes.back());
    EXPECT_EQ(TranslationService::locale(), codes.back());
    s->language->step(1);
    EXPECT_EQ(s->language->index(), 0);
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "");
    // Choosing Turkish: the automatic entry reads in Turkish, the choice stays.
    const int tr_pos = SettingsScreen::language_position("tr", codes);
    ASSERT_GT(tr_pos, 0);
    // Starts one entry before Turkish, so the single step forward lands on it and goes through the
    // same path as a player's press.
    s->language->set_index(tr_pos - 1);
    s->language->step(1);
    // The labels are compared after a frame, once the screen has had the chance to react to the
    // new language.
    scene.step();
    EXPECT_EQ(s->language->index(), tr_pos);
    EXPECT_EQ(TranslationService::locale(), "tr");
    EXPECT_EQ(s->language->options()[0], TranslationService::tr("SET_LANG_AUTO"));
    // Languages are listed under the name LocaleManager gives them, which is why the choice is
    // marked raw above.
    EXPECT_EQ(s->language->current_text(), LocaleManager::language_name("tr"));
    test::use_language("en");
}

TEST(SettingsScreen, WritesEachChangeAndNothingWhileSyncing) {
    TempSettings temp;
    std::vector<std::string> announced;
    // The bus outlives the test while the handler refers to a local vector, so the link has to be
    // cut before returning.
    auto link = AppSettings::bus().changed.connect([&](const std::string& k) { announced.push_back(k); });
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<SettingsScreen>());
    EXPECT_TRUE(announced.empty()) << "building writes nothing";
    s->sync_from_settings();
    EXPECT_TRUE(announced.empty()) << "syncing writes nothing";
    // Catches a write that was not announced, which the list alone would miss.
    EXPECT_FALSE(std::filesystem::exists(AppSettings::path()));

    s->choice(std::string(AppSettings::SHOW_FPS))->step(1);
    EXPECT_TRUE(AppSettings::get_bool(AppSettings::SHOW_FPS));
    // The theme starts at 0, so one step back wraps to 3, the last of four.
    s->choice(std::string(AppSettings::CLOTH_THEME))->step(-1);
    EXPECT_EQ(AppSettings::get_int(AppSettings::CLOTH_THEME), 3);
    s->music_on->step(1);
    EXPECT_FALSE(AppSettings::get_bool(AppSettings::MUSIC_ON));
    EXPECT_EQ(announced, (std::vector<std::string>{"dev/show_fps", "game/cloth_theme", "audio/music_on"}));

    // A drag from 40 % to 45 % writes and announces every whole percent.
    FlowSlider* master = s->slider(std::string(AppSettings::MASTER));
    // Puts the slider at the drag's starting point; the list is cleared next so that this change
    // is not counted.
    master->set_value(40);
    announced.clear();
    const Rect2 tr = master->track();
    const glm::vec2 at = master->get_global_position();
    // Turns a percentage into a screen x along the track: 40 % is the track's left edge plus 0.4
    // of its width.
    const auto x_of = [&](double v) { return at.x + tr.pos.x + float(v / 100.0) * tr.size.x; };
    MouseButtonEvent press;
    press.button = MouseButton::LEFT;
    press.pressed = true;
    press.position = {x_of(40), at.y + master->size().y / 2};
    scene.tree.push_input(press);
    for (int v = 41; v <= 45; ++v) {
        MouseMotionEvent m;
        m.position = {x_of(v), press.position.y};
        // Motion counts as a drag only with the button held, so each event has to carry the mask.
        m.button_mask = button_bit(MouseButton::LEFT);
        scene.tree.push_input(m);
        // The pointer position is a rounded float, yet the stored value must be exactly whole.
        EXPECT_DOUBLE_EQ(AppSettings::get_real(AppSettings::MASTER), v);
    }
    MouseButtonEvent release = press;
    release.pressed = false;
    release.position = {x_of(45), press.position.y};
    scene.tree.push_input(release);
    // Five moves, 41 to 45, give five announcements. The press at 40 and the release at 45 change
    // nothing and must add none.
    EXPECT_EQ(announced.size(), 5u);
    EXPECT_EQ(std::count(announced.begin(), announced.end(), "audio/master"), 5);
    link.disconnect();
}

TEST(SettingsScreen, ResetGivesEveryDefault) {
    TempSettings temp;
    ScreenScene scene({1280, 720});
    auto* s = scene.add(std::make_unique<SettingsScreen>());
    // Six settings are moved off their defaults first, so the reset has something to undo: master
    // 100 to 30, music 10 to 70, difficulty 1 to 2.
    AppSettings::set_value(AppSettings::MASTER, 30.0);
    AppSettings::set_value(AppSettings::MUSIC, 70.0);
    AppSettings::set_value(AppSettings::DIFFICULTY, std::int64_t(2));
    AppSettings::set_value(AppSettings::LEFT_HANDED, true);
    AppSettings::set_value(AppSettings::GAME_MODE, std::string("snooker"));
    AppSettings::set_value(AppSettings::LANGUAGE, std::string("tr"));
    // Values written straight to the settings reach the controls only through this call; the two
    // checks after it confirm that the screen really showed them before the reset.
    s->sync_from_settings();
    EXPECT_DOUBLE_EQ(s->slider(std::string(AppSettings::MASTER))->value(), 30);
    EXPECT_EQ(s->choice(std::string(AppSettings::DIFFICULTY))->index(), 2);
    s->btn_reset->activate();
    struct Want {
        std::string_view key;
        double value;
    };
    for (Want w : {Want{AppSettings::MASTER, 100}, {AppSettings::SFX, 100}, {AppSettings::MUSIC, 10}})
        EXPECT_DOUBLE_EQ(s->slider(std::string(w.key))->value(), w.value) << w.key;
    // Choices are compared by index, so for the on/off settings 1 is on and 0 is off.
    for (Want w : {Want{AppSettings::MUSIC_ON, 1}, {AppSettings::DIFFICULTY, 1}, {AppSettings::CUE_STYLE, 0},
                   {AppSettings::AIM_HELPER, 1}, {AppSettings::CAMERA_VIEW, 0}, {AppSettings::QUALITY, 0},
                   {AppSettings::CLOTH_THEME, 0}, {AppSettings::HAPTICS, 1}, {AppSettings::LEFT_CLICK_SHOOTS, 1},
                   {AppSettings::LEFT_HANDED, 0}, {AppSettings::SHOW_FPS, 0}, {AppSettings::COLOR_BLIND, 0}})
        EXPECT_EQ(s->choice(std::string(w.key))->index(), int(w.value)) << w.key;
    EXPECT_EQ(s->language->index(), 0);
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "");
    // The game mode is checked in the settings alone, since the reset covers it along with the
    // rows on the screen.
    EXPECT_EQ(AppSettings::get_text(AppSettings::GAME_MODE), "8ball");
    test::use_language("en");
}

TEST(SettingsScreen, OneColumnBelowAspectOneAndFortyFive) {
    TempSettings temp;
    // The same limit as the main menu's: 1.45 gives two columns, 1.44 gives one with a lower back
    // button.
    for (auto [view, cols] : {std::pair{glm::vec2(1450, 1000), 2}, {glm::vec2(1440, 1000), 1}}) {
        ScreenScene scene(view);
        auto* s = scene.add(std::make_unique<SettingsScreen>());
        EXPECT_EQ(s->grid->columns(), cols);
        EXPECT_FLOAT_EQ(s->btn_back->size().y, cols == 2 ? 62.0f : 52.0f);
        std::vector<std::string> sent;
        s->action.connect([&](const std::string& n, const std::any& a) {
            EXPECT_FALSE(a.has_value());
            sent.push_back(n);
        });
        s->btn_back->activate();
        EXPECT_EQ(sent, std::vector<std::string>{"back"});
        s->focus_default();
        EXPECT_TRUE(s->language->has_focus());
    }
}

// A writer killed at any moment leaves a settings file that reads, holding
// the old or the new value.
TEST(SettingsScreen, KilledWriterLeavesAReadableFile) {
    TempSettings temp;
    // Written by the parent first, so the file already holds 40 even if the child is killed before
    // its first write.
    AppSettings::set_value(AppSettings::MASTER, 40.0);
    for (int round = 0; round < 100; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop never ends, so the child can't fall through into the rest of the test or
            // the folder's clean-up. It starts with 45 and alternates, so every write changes the
            // value.
            for (int i = 0;; ++i) AppSettings::set_value(AppSettings::MASTER, i % 2 ? 40.0 : 45.0, false);
        }
        // The delay grows from 200 to 200 + 97 * 99 = 9803 microseconds, so the kill lands at a
        // different point of the writing in each round.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 97 * round));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that it is gone before the file is read, and keeps dead
        // processes from piling up over 100 rounds.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the child was ended by the signal and did not stop on its own earlier,
        // which would make the round meaningless.
        ASSERT_TRUE(WIFSIGNALED(status));
        std::vector<std::string> bad;
        // Loading alone is not enough: lines that can't be read are collected in bad, and a
        // half-written one would show up there.
        auto file = IniFile::load(AppSettings::path(), &bad);
        ASSERT_TRUE(file.has_value()) << "round " << round;
        EXPECT_TRUE(bad.empty()) << "round " << round;
        const IniValue* v = file->get("audio", "master");
        ASSERT_NE(v, nullptr) << "round " << round;
        // The number must come back as a real; std::get would throw on another type.
        ASSERT_TRUE(std::holds_alternative<double>(*v));
        // Exact comparison is fine here, as 40 and 45 have exact double values.
        EXPECT_TRUE(std::get<double>(*v) == 40.0 || std::get<double>(*v) == 45.0) << std::get<double>(*v);
    }
}

}  // namespace
}  // namespace velk
