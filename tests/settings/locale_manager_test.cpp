/*
 * Checks how the interface language is chosen, applied and saved. Each test starts with cleared
 * translations, a fresh settings folder, the fixture catalogues as resource root and the three
 * locale variables unset. It then sets a saved choice or a variable, calls the manager, and reads
 * the outcome from the translation service, the stored setting and the recorded announcements. The
 * environment and the translations are shared by the whole process, so TearDown restores the one
 * and clears the other.
 */
#include "game/ui/locale_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/ui/translation_service.h"
#include "settings/settings_fixture.h"

namespace velk {
namespace {

namespace LM = LocaleManager;
namespace TS = TranslationService;
using List = std::vector<std::string>;

// The language manager on the fixture catalogues (en, fr, xx) with a chosen
// system locale.
class LocaleTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        TS::clear();
        Paths::set_res_root(std::string(VELK_FIXTURES) + "/settings");
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // An empty optional marks a variable that was unset, which TearDown must tell apart
            // from one set to an empty text.
            saved_env.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
        changes = TS::notifier().language_changed.connect([this] { ++language_changes; });
    }
    void TearDown() override {
        // The callback captures this fixture, so it is cut off first and nothing done below can
        // call into it.
        changes.disconnect();
        for (auto& [name, v] : saved_env) {
            if (v)
                ::setenv(name.c_str(), v->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        Paths::set_res_root({});
        TS::clear();
        SettingsTest::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env;
    Connection changes;
    int language_changes = 0;
};

TEST_F(LocaleTest, LoadsEveryShippedCatalogueOnce) {
    LM::load_translations();
    EXPECT_EQ(LM::supported(), (List{"en", "fr", "xx"}));  // fr listed twice, de.po only as a redirect
    LM::load_translations();
    EXPECT_EQ(LM::supported(), (List{"en", "fr", "xx"}));
}

TEST_F(LocaleTest, MissingFolderLoadsNothingAndFallsBackToEnglish) {
    // The fresh folder holds no catalogues, so the French system locale finds no match and tr has
    // only the key to give back.
    Paths::set_res_root(dir.path());
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(LM::init_locale(), "en");
    EXPECT_TRUE(LM::supported().empty());
    EXPECT_EQ(TS::locale(), "en");
    EXPECT_EQ(TS::tr("MENU_BACK"), "MENU_BACK");
}

TEST_F(LocaleTest, InitLocaleFollowsTheSavedChoiceThenTheSystem) {
    ::setenv("LANG", "fr_CA.UTF-8", 1);
    // Nothing is saved yet, so LANG decides: fr_CA has no catalogue of its own and falls to its
    // base, fr.
    EXPECT_EQ(LM::init_locale(), "fr");
    EXPECT_EQ(TS::tr("MENU_BACK"), "Retour");
    EXPECT_EQ(TS::tr("ONLY_EN"), "Only in English");  // a key the language lacks
    EXPECT_EQ(TS::tr("NO_SUCH_KEY"), "NO_SUCH_KEY");
    EXPECT_EQ(language_changes, 1);

    AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(std::string("xx")), false);
    // LANG still says fr_CA, but the saved xx is loaded and wins.
    EXPECT_EQ(LM::init_locale(), "xx");
    EXPECT_EQ(TS::tr("MENU_BACK"), "Zurück");
    EXPECT_EQ(LM::init_locale(), "xx");
    EXPECT_EQ(language_changes, 2);  // applying the same language again tells nobody
    // The saved-language read ran the one-time import.
    EXPECT_NE(settings_text().find("migrated=true"), std::string::npos);
}

TEST_F(LocaleTest, SetLanguageAppliesAndSavesOrFallsBackToEnglish) {
    LM::load_translations();
    LM::set_language("fr");
    EXPECT_EQ(TS::locale(), "fr");
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "fr");
    EXPECT_EQ(announced, (List{"ui/language"}));

    // The fallback is saved too: the stored choice becomes en, not the de that was asked for.
    LM::set_language("de");  // no catalogue
    EXPECT_EQ(TS::locale(), "en");
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "en");

    // Emptied so that the last check sees only what the trial switch announces.
    announced.clear();
    LM::set_language("xx", false);  // a trial switch is not saved
    EXPECT_EQ(TS::locale(), "xx");
    EXPECT_EQ(LM::current(), "xx");
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "en");
    EXPECT_TRUE(announced.empty());
}

TEST_F(LocaleTest, SetAutoSavesTheEmptyChoiceBeforeSwitching) {
    LM::load_translations();
    LM::set_language("xx");
    ::setenv("LC_MESSAGES", "fr-BE", 1);
    // The listener notes which language is in force when the setting is announced. Reading xx
    // proves that the choice is stored while the old language still applies; with the switch done
    // first it would read fr.
    std::vector<std::string> applied_at_announcement;
    Connection c = AppSettings::bus().changed.connect(
        [&](std::string) { applied_at_announcement.push_back(TS::locale()); });
    EXPECT_EQ(LM::set_auto(), "fr");
    c.disconnect();
    EXPECT_EQ(applied_at_announcement, (List{"xx"}));
    EXPECT_EQ(TS::locale(), "fr");
    EXPECT_EQ(AppSettings::get_text(AppSettings::LANGUAGE), "");
}

TEST_F(LocaleTest, CurrentMapsTheAppliedLanguageOntoALoadedCode) {
    LM::load_translations();
    // Set on the service directly, past the manager, so current has to map codes without a
    // catalogue: fr_CH goes to its base fr, and ja to en.
    TS::set_locale("fr_CH");
    EXPECT_EQ(LM::current(), "fr");
    EXPECT_EQ(TS::tr("MENU_BACK"), "Retour");
    TS::set_locale("ja");
    EXPECT_EQ(LM::current(), "en");
}

TEST_F(LocaleTest, LanguageNamesComeFromTheCatalogues) {
    LM::load_translations();
    EXPECT_EQ(LM::language_name("fr"), "Français");
    EXPECT_EQ(LM::language_name("xx"), "xx");  // empty LANG_NAME
    EXPECT_EQ(LM::language_name("de"), "de");  // not loaded
}

TEST_F(LocaleTest, ShippedCataloguesAllLoad) {
    // Uses the real catalogues instead of the fixture ones, so adding or removing a language means
    // changing the list below.
    Paths::set_res_root(VELK_SOURCE_RES);
    LM::load_translations();
    List codes = LM::supported();
    EXPECT_EQ(codes, (List{"ar", "de", "en", "es", "fr", "hi", "pt_BR", "ru", "tr"}));
    EXPECT_EQ(LM::language_name("pt_BR"), "Português (Brasil)");
    ::setenv("LANG", "pt_PT.UTF-8", 1);
    // Neither pt_PT nor plain pt is loaded, so Portuguese falls to pt_BR.
    EXPECT_EQ(LM::init_locale(), "pt_BR");
    EXPECT_EQ(TS::tr_fill("MSG_WIN_REASON", std::vector<FormatArg>{std::int64_t{2}, std::string("x")}),
              "O jogador 2 vence (x)");
}

}  // namespace
}  // namespace velk
