// Checks the shipped translation catalogues against each other and against the
// keys the code uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "game/ui/po_catalogue.h"
#include "game/ui/text_format.h"
#include "settings/temp_dir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

const fs::path TRANSLATIONS = fs::path(VELK_SOURCE_RES) / "translations";
const fs::path SOURCES = fs::path(VELK_SOURCE_RES).parent_path() / "src";

// Prefixes of the translation-key families. A string literal made of capitals,
// digits and underscores that starts with one of them is a key.
const char* const FAMILIES[] = {"MENU_", "SET_", "MSG_", "FOUL_", "REASON_", "RESULT_", "FR_", "ON_",
                                "INV_", "RM_", "SN_", "SPIN_PANEL_", "TIMER_FORFEIT_", "UI_", "DIFF_",
                                "GROUP_", "SETUP_", "PAUSE_", "CONFIRM_", "LOAD_", "QUIT_", "BALL_",
                                "POCKET_", "LANG_NAME"};

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every string literal of a key family in `text`. A literal ending in "_" is a
// prefix that code completes (the "UI_MODE_" of a mode name) and is skipped.
std::set<std::string> key_literals(std::string_view text) {
  std::set<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    std::size_t j = i + 1;
    while (j < text.size() && is_key_char(text[j])) ++j;
    if (j >= text.size() || text[j] != '"' || j == i + 1) continue;
    std::string lit(text.substr(i + 1, j - i - 1));
    i = j;
    if (lit.back() == '_' || !std::isupper(static_cast<unsigned char>(lit[0]))) continue;
    for (const char* f : FAMILIES) {
      if (lit.rfind(f, 0) == 0) {
        out.insert(lit);
        break;
      }
    }
  }
  return out;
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
    for (const std::string& key : cat.keys()) EXPECT_TRUE(en.has(key)) << code << " has unknown key " << key;
  }
  EXPECT_NE(*cats.at("de").find("LANG_NAME"), *en.find("LANG_NAME"));
}

TEST(Catalogues, EnglishHoldsTheKeysThatCodeBuildsFromNames) {
  PoCatalogue en = *PoCatalogue::load((TRANSLATIONS / "en.po").string());
  std::vector<std::string> keys;
  for (const char* mode : {"8BALL", "9BALL", "SNOOKER", "CAROM", "CAROM3"}) keys.push_back(std::string("UI_MODE_") + mode);
  for (const char* reason :
       {"REASON_EIGHT_POCKETED", "REASON_EIGHT_EARLY", "REASON_EIGHT_AND_SCRATCH", "REASON_EIGHT_FOUL",
        "REASON_EIGHT_OFF_TABLE", "REASON_EIGHT_WRONG_POCKET", "REASON_NINE_POCKETED", "REASON_NINE_THREE_FOULS",
        "REASON_CAROM_TARGET", "REASON_SN_SCORE", "REASON_TIMEOUT_FORFEIT"}) {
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
  const char* code =
      "show(\"MSG_NEW_GAME\"); k = \"UI_MODE_\" + m; log(\"GAME_OVER\"); t(\"POCKET_Corner_TL\");\n"
      "f(\"MSG_\"); g(\"hello\"); h(\"SET_Q_LOW\", \"UI_PLAYER_%d\"); e(\"\"); \"LANG_NAME\"";
  EXPECT_EQ(key_literals(code), (std::set<std::string>{"MSG_NEW_GAME", "POCKET_Corner_TL", "SET_Q_LOW", "LANG_NAME"}));
}

TEST(Catalogues, EveryKeyUsedInTheCodeExistsInEnglish) {
  PoCatalogue en = *PoCatalogue::load((TRANSLATIONS / "en.po").string());
  ASSERT_TRUE(fs::is_directory(SOURCES)) << SOURCES;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(SOURCES)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".json") continue;
    ++files;
    for (const std::string& key : key_literals(test::read_file(entry.path().string())))
      EXPECT_TRUE(en.has(key)) << key << " used in " << fs::relative(entry.path(), SOURCES).string()
                               << " is missing from en.po";
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace velk
