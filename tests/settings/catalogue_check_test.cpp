// Checks the shipped translation catalogues against each other and against the
// keys the code uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "game/ui/po_catalogue.h"
#include "game/ui/text_format.h"
#include "settings/temp_dir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

const fs::path TRANSLATIONS = fs::path(VELK_SOURCE_RES) / "translations";
const fs::path REPO = fs::path(VELK_SOURCE_RES).parent_path();
// The trees whose code shows texts to the user.
const char* const CODE_TREES[] = {"src", "server"};

// Prefixes of the translation-key families. A string literal made of capitals,
// digits and underscores that starts with one of them is a key.
const char* const FAMILIES[] = {
    "MENU_",  "SET_",   "MSG_",     "FOUL_",       "REASON_",        "RESULT_", "FR_",     "ON_",
    "INV_",   "RM_",    "SN_",      "SPIN_PANEL_", "TIMER_FORFEIT_", "UI_",     "DIFF_",   "GROUP_",
    "SETUP_", "PAUSE_", "CONFIRM_", "LOAD_",       "QUIT_",          "BALL_",   "POCKET_", "LANG_NAME"};

bool is_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a literal's text names a key: made of key characters only, of a key
// family, and not a bare prefix. A leading "tr:" (a message argument translated
// when shown) is dropped. A prefix ending in "_" that code completes (the
// "UI_MODE_" of a mode name) is not a key; one with a placeholder
// ("UI_PLAYER_%d") is kept as a pattern.
std::optional<std::string> key_of(std::string_view lit) {
    if (lit.substr(0, 3) == "tr:") lit.remove_prefix(3);
    if (lit.empty() || lit.back() == '_' || !std::isupper(static_cast<unsigned char>(lit[0])))
        return std::nullopt;
    for (char c : lit)
        if (!is_key_char(c) && c != '%') return std::nullopt;
    for (const char* f : FAMILIES)
        if (lit.rfind(f, 0) == 0) return std::string(lit);
    return std::nullopt;
}

// Every key named by a string literal in C++ or JSON text. Comments, character
// literals and raw strings are stepped over, so a '"' in them does not upset the
// pairing of quotes.
std::set<std::string> key_literals(std::string_view text) {
    std::set<std::string> out;
    std::size_t i = 0;
    auto skip_past = [&](std::string_view end) {
        std::size_t e = text.find(end, i);
        i = e == std::string_view::npos ? text.size() : e + end.size();
    };
    while (i < text.size()) {
        const char c = text[i];
        if (text.substr(i, 2) == "//") {
            skip_past("\n");
        } else if (text.substr(i, 2) == "/*") {
            i += 2;
            skip_past("*/");
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
                   (i == 0 || !is_key_char(text[i - 1]))) {
            std::size_t open = text.find('(', i + 2);
            if (open == std::string_view::npos) break;
            std::string end = ")" + std::string(text.substr(i + 2, open - i - 2)) + "\"";
            i = open + 1;
            skip_past(end);
        } else if (c == '\'' || c == '"') {
            std::string lit;
            std::size_t j = i + 1;
            for (; j < text.size() && text[j] != c && text[j] != '\n'; ++j) {
                if (text[j] == '\\' && j + 1 < text.size()) lit += text[j++];
                lit += text[j];
            }
            if (c == '"')
                if (auto key = key_of(lit)) out.insert(*key);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// Whether `key` matches `pattern`, where "%d" (also "%02d") stands for digits
// and "%s" for key characters, at least one each.
bool matches(std::string_view pattern, std::string_view key) {
    if (pattern.empty()) return key.empty();
    if (pattern[0] == '%') {
        std::size_t n = 1;
        while (n < pattern.size() && pattern[n] >= '0' && pattern[n] <= '9') ++n;
        if (n >= pattern.size() || (pattern[n] != 'd' && pattern[n] != 's')) return false;
        const bool digits = pattern[n] == 'd';
        std::string_view rest = pattern.substr(n + 1);
        for (std::size_t len = 1; len <= key.size(); ++len) {
            char c = key[len - 1];
            if (digits ? !(c >= '0' && c <= '9') : !is_key_char(c)) break;
            if (matches(rest, key.substr(len))) return true;
        }
        return false;
    }
    return !key.empty() && key[0] == pattern[0] && matches(pattern.substr(1), key.substr(1));
}

// A key used in code is known when the catalogue holds it; one with a
// placeholder also when the catalogue holds a key it can be filled into.
bool is_known(const PoCatalogue& cat, const std::string& key) {
    if (cat.has(key)) return true;
    if (key.find('%') == std::string::npos) return false;
    for (const std::string& k : cat.keys())
        if (matches(key, k)) return true;
    return false;
}

std::map<std::string, PoCatalogue> load_all(std::vector<std::string>* problems) {
    std::map<std::string, PoCatalogue> out;
    for (const auto& entry : fs::directory_iterator(TRANSLATIONS)) {
        if (entry.path().extension() != ".po") continue;
        std::vector<std::string> errors;
        auto cat = PoCatalogue::load(entry.path().string(), &errors);
        const std::string code = entry.path().stem().string();
        if (!cat) {
            problems->push_back(code + ": cannot be read");
            continue;
        }
        for (const auto& e : errors) problems->push_back(code + ".po " + e);
        out.emplace(code, std::move(*cat));
    }
    return out;
}

TEST(Catalogues, EveryLanguageIsCompleteAndKeepsThePlaceholders) {
    std::vector<std::string> problems;
    auto cats = load_all(&problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const char* code : {"en", "tr", "de", "fr", "es", "pt_BR", "ru", "ar", "hi"})
        EXPECT_TRUE(cats.count(code)) << "missing catalogue " << code;
    ASSERT_TRUE(cats.count("en"));
    const PoCatalogue& en = cats.at("en");

    for (const auto& [code, cat] : cats) {
        ASSERT_TRUE(cat.has("LANG_NAME")) << code;
        EXPECT_FALSE(cat.find("LANG_NAME")->empty()) << code;
        for (const std::string& key : en.keys()) {
            const std::string* text = cat.find(key);
            if (!text) {
                ADD_FAILURE() << code << " lacks " << key;
                continue;
            }
            EXPECT_EQ(TextFormat::placeholders(*text), TextFormat::placeholders(*en.find(key)))
                << code << " " << key << ": " << *text;
        }
        for (const std::string& key : cat.keys())
            EXPECT_TRUE(en.has(key)) << code << " has unknown key " << key;
    }
    EXPECT_NE(*cats.at("de").find("LANG_NAME"), *en.find("LANG_NAME"));
}

TEST(Catalogues, EnglishHoldsTheKeysThatCodeBuildsFromNames) {
    PoCatalogue en = *PoCatalogue::load((TRANSLATIONS / "en.po").string());
    std::vector<std::string> keys;
    for (const char* mode : {"8BALL", "9BALL", "SNOOKER", "CAROM", "CAROM3"})
        keys.push_back(std::string("UI_MODE_") + mode);
    for (const char* reason :
         {"REASON_EIGHT_POCKETED", "REASON_EIGHT_EARLY", "REASON_EIGHT_AND_SCRATCH", "REASON_EIGHT_FOUL",
          "REASON_EIGHT_OFF_TABLE", "REASON_EIGHT_WRONG_POCKET", "REASON_NINE_POCKETED",
          "REASON_NINE_THREE_FOULS", "REASON_CAROM_TARGET", "REASON_SN_SCORE", "REASON_TIMEOUT_FORFEIT"}) {
        keys.push_back(reason);
        keys.push_back(std::string("RESULT_") + reason);
    }
    for (int i = 1; i <= 15; ++i) keys.push_back("BALL_" + std::to_string(i));
    for (const char* p : {"Corner_TL", "Corner_TR", "Corner_BL", "Corner_BR", "Side_T", "Side_B"})
        keys.push_back(std::string("POCKET_") + p);
    for (const char* s : {"PENDING", "ACCEPTED", "EXPIRED"}) keys.push_back(std::string("INV_") + s);
    for (int i = 1; i <= 2; ++i) keys.push_back("UI_PLAYER_" + std::to_string(i));
    for (const std::string& k : keys) EXPECT_TRUE(en.has(k)) << k;
}

TEST(Catalogues, FindsKeyLiteralsInCode) {
    const char* code = R"code(
show("MSG_NEW_GAME"); k = "UI_MODE_" + m; log("GAME_OVER"); t("POCKET_Corner_TL");
f("MSG_"); g("hello"); h("SET_Q_LOW", "UI_PLAYER_%d"); e(""); "LANG_NAME"
arg("tr:GROUP_SOLIDS"); arg("tr:BALL_"); say("MSG_WIN too"); "ON_X\n"; "a \" "RM_Y" \""
if (c == '"') q("FR_ADD"); // comment "MSG_IN_COMMENT" with a ' quote
/* "MSG_IN_BLOCK" */ auto r = R"x(")x"; z("INV_SEND");
)code";
    EXPECT_EQ(key_literals(code),
              (std::set<std::string>{"MSG_NEW_GAME", "POCKET_Corner_TL", "SET_Q_LOW", "UI_PLAYER_%d",
                                     "LANG_NAME", "GROUP_SOLIDS", "FR_ADD", "INV_SEND"}));
}

TEST(Catalogues, KeysWithPlaceholdersMatchTheKeysTheyFill) {
    const PoCatalogue cat =
        PoCatalogue::parse("msgid \"BALL_12\"\nmsgstr \"x\"\n\nmsgid \"RESULT_REASON_X\"\nmsgstr \"y\"\n");
    EXPECT_TRUE(is_known(cat, "BALL_12"));
    EXPECT_TRUE(is_known(cat, "BALL_%d"));
    EXPECT_TRUE(is_known(cat, "BALL_%02d"));
    EXPECT_TRUE(is_known(cat, "RESULT_%s"));
    EXPECT_FALSE(is_known(cat, "BALL_%s_X"));
    EXPECT_FALSE(is_known(cat, "POCKET_%d"));
    EXPECT_FALSE(is_known(cat, "BALL_1"));
}

TEST(Catalogues, EveryKeyUsedInTheCodeExistsInEnglish) {
    PoCatalogue en = *PoCatalogue::load((TRANSLATIONS / "en.po").string());
    std::size_t files = 0;
    for (const char* tree : CODE_TREES) {
        const fs::path root = REPO / tree;
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".inc" && ext != ".json") continue;
            ++files;
            for (const std::string& key : key_literals(test::read_file(entry.path().string())))
                EXPECT_TRUE(is_known(en, key))
                    << key << " used in " << fs::relative(entry.path(), REPO).string()
                    << " is missing from en.po";
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace velk
