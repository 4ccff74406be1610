#include "game/ui/text_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace velk {
namespace {

using TextFormat::fill;
using TextFormat::fill_args;

TEST(TextFormat, FillsPlaceholdersInOrder) {
    struct Case {
        const char* text;
        std::vector<FormatArg> args;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"Player %d wins (%s)",
         {std::int64_t{2}, std::string("8-ball pocketed")},
         "Player 2 wins (8-ball pocketed)"},
        {"%d:%02d", {std::int64_t{3}, std::int64_t{7}}, "3:07"},
        {"%d:%02d", {std::int64_t{12}, std::int64_t{45}}, "12:45"},
        {"%02d", {std::int64_t{-5}}, "-5"},
        {"%03d", {std::int64_t{-5}}, "-05"},
        {"%d%%", {std::int64_t{50}}, "50%"},
        {"100%% sure", {}, "100% sure"},
        // Surplus arguments are dropped.
        {"P%d P%d", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}, "P1 P2"},
        // A text for %d shows the text; a number for %s shows the number.
        {"Player %d", {std::string("Ada")}, "Player Ada"},
        {"Player %d", {std::string("7")}, "Player 7"},
        {"%s wins", {std::int64_t{4}}, "4 wins"},
        // Too few arguments: the placeholder stays visible.
        {"Foul! %d points. Player %d to play", {std::int64_t{4}}, "Foul! 4 points. Player %d to play"},
        {"Hello %s", {}, "Hello %s"},
        // Conversions we do not know are text, never a format: no read past the arguments.
        {"%n%x%p %f %s", {std::string("ok")}, "%n%x%p %f ok"},
        {"trailing %", {std::int64_t{1}}, "trailing %"},
        {"%0s", {std::string("a")}, "%0s"},
    };
    for (const Case& c : cases) EXPECT_EQ(fill(c.text, c.args), c.want) << c.text;
}

TEST(TextFormat, ArgumentTextIsNeverReadAsAFormat) {
    // A name holding placeholders is shown as it is.
    EXPECT_EQ(fill_args("%s wants a rematch!", "%s%n%d"), "%s%n%d wants a rematch!");
    EXPECT_EQ(fill_args("Ball on: %s (%d)", "Pink", 6), "Ball on: Pink (6)");
}

TEST(TextFormat, ListsPlaceholders) {
    EXPECT_EQ(TextFormat::placeholders("Player %d, %s: %02d%%"), "%d %s %02d");
    EXPECT_EQ(TextFormat::placeholders("no placeholders, 100%%"), "");
    EXPECT_EQ(TextFormat::placeholders("%x %d"), "%d");
}

}  // namespace
}  // namespace velk
