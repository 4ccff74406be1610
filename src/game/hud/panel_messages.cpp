/*
 * Turns the outcome of a shot into a message key with arguments, and later into translated text.
 * for_result tests the outcome in a fixed order and the first match wins. format then looks up the
 * key, works out how many arguments the text takes and translates those marked with the prefix. A
 * message therefore carries keys rather than wording until it is formatted.
 */
#include "game/hud/panel_messages.h"

#include <algorithm>

#include "game/rules/shot_result.h"
#include "game/ui/translation_service.h"

namespace velk::PanelMessages {
namespace {

constexpr std::string_view TR_PREFIX = "tr:";

FormatArg num(int v) { return FormatArg(std::int64_t(v)); }
FormatArg text(std::string s) { return FormatArg(std::move(s)); }

NoticeMessage msg(std::string_view key, std::vector<FormatArg> args, std::string_view kind) {
    NoticeMessage m;
    m.key = std::string(key);
    m.args = std::move(args);
    m.kind = std::string(kind);
    return m;
}

bool has(const std::vector<std::string>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

std::string_view foul_key(std::string_view foul) {
    static constexpr std::pair<std::string_view, std::string_view> KEYS[] = {
        {"FOUL_SCRATCH", "MSG_FOUL_SCRATCH"},
        {"FOUL_NO_CONTACT", "MSG_FOUL_NO_CONTACT"},
        {"FOUL_WRONG_FIRST_CONTACT", "MSG_FOUL_WRONG_FIRST_CONTACT"},
        {"FOUL_NO_CUSHION", "MSG_FOUL_NO_CUSHION"},
        {"FOUL_BALL_OFF_TABLE", "MSG_FOUL_BALL_OFF_TABLE"},
        {"FOUL_TIMEOUT", "MSG_FOUL_TIMEOUT"},
        {"FOUL_ILLEGAL_BREAK", "MSG_FOUL_ILLEGAL_BREAK"},
    };
    for (const auto& [name, key] : KEYS)
        if (name == foul) return key;
    return {};
}

std::string_view group_key(int group) {
    static constexpr std::string_view KEYS[] = {"GROUP_OPEN", "GROUP_SOLIDS", "GROUP_STRIPES"};
    // The clamp keeps the index inside the three entries, so -1 reads as GROUP_OPEN and 5 as
    // GROUP_STRIPES.
    return KEYS[std::clamp(group, 0, 2)];
}

NoticeMessage for_new_game(int) {
    NoticeMessage m = msg("MSG_NEW_GAME", {}, "info");
    m.low = true;
    return m;
}

NoticeMessage for_result(const ShotResult& r) {
    // The result counts players from 0 and the texts from 1, so player 0 is shown as 1.
    const int next = r.next_player + 1;
    const int shooter = r.shooter + 1;
    // Must come before the general win below, which would also match and would not name the
    // shooter.
    if (r.game_over && r.reason == "REASON_TIMEOUT_FORFEIT")
        return msg("MSG_TIMEOUT_FORFEIT", {num(shooter), num(r.winner + 1)}, "win");
    if (r.game_over) return msg("MSG_WIN_REASON", {num(r.winner + 1), text(std::string(TR_PREFIX) + r.reason)}, "win");
    // The snooker messages are tested ahead of the legality check, so a snooker foul shows its
    // penalty points and not one of the foul texts below.
    if (r.message_id == "MSG_SN_FOUL") return msg("MSG_SN_FOUL", {num(r.penalty_points), num(next)}, "foul");
    if (r.message_id == "MSG_SN_POINT") return msg("MSG_SN_POINT", {num(shooter), num(r.points)}, "info");
    if (r.message_id == "MSG_SN_DECIDER") return msg("MSG_SN_DECIDER", {}, "info");
    if (!r.legal) {
        // The order here is a priority: a timeout hides the other fouls, and a foul with ball in
        // hand behind the head string hides the individual foul names.
        if (has(r.fouls, "FOUL_TIMEOUT")) return msg("MSG_FOUL_TIMEOUT", {num(next)}, "foul");
        if (r.ball_in_hand_behind_head_string) return msg("MSG_BREAK_FOUL", {num(next)}, "foul");
        if (std::find(r.respot.begin(), r.respot.end(), 9) != r.respot.end())
            return msg("MSG_NINE_RESPOTTED", {num(next)}, "foul");
        // Fouls without a key are passed over, so an unknown name followed by FOUL_SCRATCH still
        // gives MSG_FOUL_SCRATCH.
        for (const auto& f : r.fouls)
            if (const auto key = foul_key(f); !key.empty()) return msg(key, {num(next)}, "foul");
        return msg("MSG_FOUL_GENERIC", {num(next)}, "foul");
    }
    if (r.message_id == "MSG_CAROM_POINT") return msg("MSG_CAROM_POINT", {num(shooter)}, "info");
    if (r.message_id == "MSG_TIMEOUT_PASS") return msg("MSG_TIMEOUT_PASS", {num(next)}, "info");
    if (r.message_id == "MSG_GROUPS_ASSIGNED")
        return msg("MSG_GROUPS_ASSIGNED", {num(shooter), text(std::string(TR_PREFIX) + std::string(group_key(r.shooter_group)))},
                   "info");
    if (r.message_id == "MSG_EIGHT_RESPOTTED") return msg("MSG_EIGHT_RESPOTTED", {num(next)}, "info");
    if (r.message_id == "MSG_CALL_WRONG_POCKET") return msg("MSG_CALL_WRONG_POCKET", {num(next)}, "info");
    if (r.message_id == "MSG_CONTINUE") return msg("MSG_CONTINUE", {num(shooter)}, "info");
    return msg("MSG_YOUR_TURN", {num(next)}, "info");
}

int placeholder_count(std::string_view t) {
    int percents = int(std::count(t.begin(), t.end(), '%'));
    int pairs = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '%' && t[i + 1] == '%') {
            ++pairs;
            // Steps past the second sign of a pair so that it cannot begin another. "%d of 100%%"
            // has three signs and one pair, which leaves 3 - 2 = 1 placeholder.
            ++i;
        }
    return percents - 2 * pairs;
}

std::string format(std::string_view key, std::span<const FormatArg> args) {
    std::string t = TranslationService::tr(key);
    const int n = placeholder_count(t);
    if (args.empty() || n <= 0) return t;
    std::vector<FormatArg> filled;
    filled.reserve(std::min<size_t>(args.size(), size_t(n)));
    // Surplus arguments are dropped: three arguments for a text with two placeholders pass on the
    // first two.
    for (size_t i = 0; i < args.size() && int(i) < n; ++i) {
        const auto* s = std::get_if<std::string>(&args[i]);
        if (s && s->starts_with(TR_PREFIX))
            filled.emplace_back(TranslationService::tr(std::string_view(*s).substr(TR_PREFIX.size())));
        else
            filled.push_back(args[i]);
    }
    return TextFormat::fill(t, filled);
}

}  // namespace velk::PanelMessages
