// Making rulesets from mode names.
#include "game/rules/rules_factory.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// Checks how mode names map to rulesets and text keys. create turns "pool" and the empty name into
// 8-ball although is_valid refuses both, so a ruleset coming back does not prove the name valid.
// Names are matched by case: "8BALL" is refused.
TEST(RulesFactory, Modes) {
    EXPECT_EQ(RulesFactory::create("8ball")->game_mode(), "8ball");
    EXPECT_EQ(RulesFactory::create("pool")->game_mode(), "8ball");
    EXPECT_EQ(RulesFactory::create("")->game_mode(), "8ball");
    for (const char* m : {"8ball", "9ball", "snooker", "carom", "carom3"})
        EXPECT_TRUE(RulesFactory::is_valid(m)) << m;
    for (const char* m : {"pool", "", "8BALL", "carom4"}) EXPECT_FALSE(RulesFactory::is_valid(m)) << m;
    EXPECT_TRUE(RulesFactory::is_carom("carom"));
    EXPECT_TRUE(RulesFactory::is_carom("carom3"));
    EXPECT_FALSE(RulesFactory::is_carom("9ball"));
    EXPECT_EQ(RulesFactory::mode_text_key("8ball"), "UI_MODE_8BALL");
    EXPECT_EQ(RulesFactory::mode_text_key("carom3"), "UI_MODE_CAROM3");
}

}  // namespace
}  // namespace velk
