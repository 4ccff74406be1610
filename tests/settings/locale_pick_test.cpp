#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "game/ui/locale_manager.h"

namespace velk {
namespace {

using LocaleManager::normalise_locale;
using LocaleManager::pick_language;
using List = std::vector<std::string>;

TEST(PickLanguage, FirstMatchWins) {
    struct Case {
        const char* os;
        const char* saved;
        List available;
        const char* want;
    };
    const Case cases[] = {
        {"fr-CA", "de", {"en", "fr"}, "fr"},      // saved not loaded, exact not loaded, base loaded
        {"pt-PT", "", {"en", "pt_BR"}, "pt_BR"},  // Portuguese falls to Brazilian
        {"pt_BR", "", {"pt", "pt_BR"}, "pt_BR"},  // the exact match comes first
        {"pt_PT", "", {"pt", "pt_BR"}, "pt"},     // then the base
        {"zh_TW", "", {"en", "de"}, "en"},
        {"de_DE", "", {}, "en"},                    // nothing loaded
        {"tr_TR", "", {"de"}, "en"},                // "en" even when no English catalogue is loaded
        {"de_AT", "tr", {"en", "tr", "de"}, "tr"},  // a loaded saved choice wins
        {"fr_CA.UTF-8", "", {"en", "fr_CA", "fr"}, "fr_CA"},
        {"fr-ca", "", {"en", "fr_CA"}, "fr_CA"},
        {"sr_RS@latin", "", {"en", "sr"}, "sr"},
        {"C", "", {"en", "de"}, "en"},
        {"POSIX.UTF-8", "", {"de", "en"}, "en"},
        {"", "", {"de", "en"}, "en"},
        {"ar", "", {"en", "ar"}, "ar"},  // a plain code stays as it is
        {"AR_eg", "", {"en", "ar"}, "ar"},
        {"zh-Hant-TW", "", {"zh_Hant_TW"}, "zh_Hant_TW"},
    };
    for (const Case& c : cases) EXPECT_EQ(pick_language(c.os, c.saved, c.available), c.want) << c.os;
}

TEST(PickLanguage, NormalisesLocales) {
    EXPECT_EQ(normalise_locale("fr_CA.UTF-8"), "fr_CA");
    EXPECT_EQ(normalise_locale("fr-CA"), normalise_locale("fr_CA"));
    EXPECT_EQ(normalise_locale("de_DE.UTF-8@euro"), "de_DE");
    EXPECT_EQ(normalise_locale("pt_BR"), "pt_BR");
    EXPECT_EQ(normalise_locale("en"), "en");
    EXPECT_EQ(normalise_locale("zh-hant-tw"), "zh_Hant_TW");
    EXPECT_EQ(normalise_locale("es-419"), "es_419");
    EXPECT_EQ(normalise_locale("iw_IL"), "he_IL");
    EXPECT_EQ(normalise_locale("C.UTF-8"), "en");
}

// Sets the three locale variables for one test and restores them after.
class LocaleEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(NAMES[i]);
            saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(NAMES[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                ::setenv(NAMES[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(NAMES[i]);
        }
    }
    static constexpr const char* NAMES[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[3];
};

TEST_F(LocaleEnv, SystemLocaleReadsLcAllThenLcMessagesThenLang) {
    EXPECT_EQ(LocaleManager::system_locale(), "en");
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(LocaleManager::system_locale(), "de_DE");
    ::setenv("LC_MESSAGES", "fr_CA.UTF-8", 1);
    EXPECT_EQ(LocaleManager::system_locale(), "fr_CA");
    ::setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(LocaleManager::system_locale(), "fr_CA");
    ::setenv("LC_ALL", "POSIX", 1);
    EXPECT_EQ(LocaleManager::system_locale(), "en");
}

}  // namespace
}  // namespace velk
