/*
 * Exercises the PO parser on text held in the tests: what it joins, unescapes, skips and reports.
 * The parsed entries are compared with the expected ones, and damaged input also with its error
 * lines. Entries left out by rule, such as fuzzy or empty ones, raise no error, while broken ones
 * do.
 */
#include "game/ui/po_catalogue.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(PoCatalogue, ReadsEntriesEscapesAndContinuations) {
    // Mixes a byte order mark with CRLF and LF line endings; none of these may leak into a key, a
    // text or the header.
    const char* text =
        "\xEF\xBB\xBF# header comment\r\n"
        "msgid \"\"\r\n"
        "msgstr \"\"\r\n"
        "\"Language: de\\n\"\r\n"
        "\r\n"
        "#. a translator comment\n"
        "#: src/game/flow/settings_screen.cpp:12\n"
        "msgid \"SET_TITLE\"\n"
        "msgstr \"Einstellungen\"\n"
        "\n"
        "msgid \"MSG_QUOTE\"\n"
        "msgstr \"\"\n"
        "\"Er sagte \\\"Hallo\\\"\\n\"\n"
        "\"und ging.\\t\\\\\"\n"
        "msgid \"NO_BLANK_LINE\"\n"
        "msgstr \"still read\"\n"
        "\n"
        "#, fuzzy\n"
        "msgid \"FUZZY\"\n"
        "msgstr \"unsure\"\n"
        "\n"
        "msgid \"EMPTY\"\n"
        "msgstr \"\"\n"
        "\n"
        "msgctxt \"menu\"\n"
        "msgid \"SET_TITLE\"\n"
        "msgstr \"Kontext\"\n"
        "\n"
        "msgid \"PLURAL\"\n"
        "msgid_plural \"PLURALS\"\n"
        "msgstr[0] \"eins\"\n"
        "msgstr[1] \"viele\"\n";
    std::vector<std::string> errors;
    PoCatalogue cat = PoCatalogue::parse(text, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(cat.has("SET_TITLE"));
    // A later entry with a msgctxt has the same msgid; it is dropped and does not replace this
    // text.
    EXPECT_EQ(*cat.find("SET_TITLE"), "Einstellungen");
    EXPECT_EQ(*cat.find("MSG_QUOTE"), "Er sagte \"Hallo\"\nund ging.\t\\");
    EXPECT_EQ(*cat.find("NO_BLANK_LINE"), "still read");
    // A plural entry answers to its msgid with form 0.
    EXPECT_EQ(*cat.find("PLURAL"), "eins");
    EXPECT_FALSE(cat.has("FUZZY"));
    EXPECT_FALSE(cat.has("EMPTY"));
    EXPECT_EQ(cat.header(), "Language: de\n");
    // Counts SET_TITLE, MSG_QUOTE, NO_BLANK_LINE and PLURAL; the header is kept apart.
    EXPECT_EQ(cat.size(), 4u);
}

TEST(PoCatalogue, DamagedEntriesAreReportedAndTheRestKept) {
    const char* text =
        "msgid \"GOOD_1\"\n"
        "msgstr \"one\"\n"
        "\n"
        "msgid \"BROKEN\"\n"
        "msgstr \"no end\n"
        "\n"
        "garbage line\n"
        "msgid \"GOOD_2\"\n"
        "msgstr \"two\"\n"
        "\n"
        "msgid \"BAD_ESCAPE\"\n"
        "msgstr \"\\q\"\n"
        "\n"
        "msgid \"GOOD_1\"\n"
        "msgstr \"duplicate\"\n"
        "\n"
        "msgstr \"orphan\"\n";
    std::vector<std::string> errors;
    PoCatalogue cat = PoCatalogue::parse(text, &errors);
    EXPECT_EQ(cat.keys(), (std::vector<std::string>{"GOOD_1", "GOOD_2"}));
    EXPECT_EQ(*cat.find("GOOD_1"), "one");
    // One each for the unterminated string, the garbage line, the unknown escape, the repeated
    // GOOD_1 and the msgstr without a msgid.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0], "line 5: unterminated string");
    EXPECT_EQ(errors[1], "line 7: not a PO line");
}

TEST(PoCatalogue, MissingFileLoadsNothing) {
    EXPECT_FALSE(PoCatalogue::load("/nonexistent/velk/xx.po").has_value());
}

}  // namespace
}  // namespace velk
