#pragma once
// Turns the rules' verdict on a shot into the notice the top panel shows, and
// fills a message's placeholders from its arguments.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/text_format.h"

namespace velk {

struct ShotResult;

// A notice to post: a key, its arguments (a text argument beginning with
// "tr:" is itself translated first), the kind ("info", "foul" or "win") and
// whether it stands low in the table area.
struct NoticeMessage {
    std::string key;
    std::vector<FormatArg> args;
    std::string kind = "info";
    bool low = false;
    bool operator==(const NoticeMessage&) const = default;
};

namespace PanelMessages {

// The key of a rules foul name; empty for a foul without one.
std::string_view foul_key(std::string_view foul);
// GROUP_OPEN, GROUP_SOLIDS or GROUP_STRIPES for a group clamped to 0..2.
std::string_view group_key(int group);

NoticeMessage for_new_game(int first_player = 0);
NoticeMessage for_result(const ShotResult& result);
// The translated key filled with as many arguments as its text has
// placeholders; a text without any, or a message without arguments, is left
// unfilled, and a placeholder without an argument stays visible.
std::string format(std::string_view key, std::span<const FormatArg> args = {});
// The placeholders of a text as this module counts them: every "%" less two
// for each "%%".
int placeholder_count(std::string_view text);

}  // namespace PanelMessages
}  // namespace velk
