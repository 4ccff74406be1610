#pragma once
// The ruleset base: the state of one game (phase, whose turn, ball in hand,
// balls down) and the operations every game's rules answer. A ruleset turns
// the report of a finished shot into a ShotResult while it updates its state.
// Rulesets are plain logic: no scene, no clock, no threads.
//
// To add a game: derive from Ruleset, override the virtual operations it
// answers differently, `_make_blank` (a new ruleset of the same kind),
// `_copy_extra` (its own state into a clone), `_on_new_game`, and
// `_describe_fields` / `_check_fields` (its own plain fields by name, calling
// the base's first).
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/rules/ball_set.h"
#include "game/rules/field_table.h"
#include "game/rules/shot_report.h"
#include "game/rules/shot_result.h"
#include "game/rules/target_description.h"
#include "physics/vec2.h"

namespace velk {

// The integers travel in the online state.
enum class Phase : int { BREAK = 0, PLAYING = 1, GAME_OVER = 2 };

class Ruleset {
public:
    // Rule keys: each text is its own name; the display translates them.
    static constexpr std::string_view FOUL_SCRATCH = "FOUL_SCRATCH";
    static constexpr std::string_view FOUL_NO_CONTACT = "FOUL_NO_CONTACT";
    static constexpr std::string_view FOUL_WRONG_FIRST_CONTACT = "FOUL_WRONG_FIRST_CONTACT";
    static constexpr std::string_view FOUL_NO_CUSHION = "FOUL_NO_CUSHION";
    static constexpr std::string_view FOUL_BALL_OFF_TABLE = "FOUL_BALL_OFF_TABLE";
    static constexpr std::string_view FOUL_TIMEOUT = "FOUL_TIMEOUT";
    static constexpr std::string_view FOUL_ILLEGAL_BREAK = "FOUL_ILLEGAL_BREAK";
    static constexpr std::string_view REASON_TIMEOUT_FORFEIT = "REASON_TIMEOUT_FORFEIT";
    static constexpr std::string_view MSG_NEW_GAME = "MSG_NEW_GAME";
    static constexpr std::string_view MSG_CONTINUE = "MSG_CONTINUE";
    static constexpr std::string_view MSG_TURN_PASSES = "MSG_TURN_PASSES";
    static constexpr std::string_view MSG_FOUL = "MSG_FOUL";
    static constexpr std::string_view MSG_WIN = "MSG_WIN";
    static constexpr std::string_view MSG_LOSS = "MSG_LOSS";
    static constexpr std::string_view MSG_GAME_ALREADY_OVER = "MSG_GAME_ALREADY_OVER";
    static constexpr std::string_view MSG_TIMEOUT_PASS = "MSG_TIMEOUT_PASS";
    static constexpr std::string_view MSG_TIMEOUT_FOUL = "MSG_TIMEOUT_FOUL";
    static constexpr std::string_view MSG_TIMEOUT_FORFEIT = "MSG_TIMEOUT_FORFEIT";
    static constexpr std::string_view MSG_CALL_WRONG_POCKET = "MSG_CALL_WRONG_POCKET";

    // Answers of call_kind.
    static constexpr std::string_view CALL_NONE = "none";
    static constexpr std::string_view CALL_POCKET = "pocket";
    static constexpr std::string_view CALL_BALL = "ball";

    // Common state. Besides the ruleset, only its owners write it (the match
    // controller: ball in hand and call_level; the online match: every field).
    Phase phase = Phase::BREAK;
    int current_player = 0;
    bool ball_in_hand = true;
    bool ball_in_hand_behind_head_string = true;  // behind the head string, or inside the D
    int winner = -1;
    std::string game_over_reason;
    int call_level = 0;  // 8-ball called shots: 0 none, 1 the pocket of the 8, 2 every shot
    BallSet down;        // object balls off the table for good

    Ruleset() = default;
    virtual ~Ruleset() = default;
    Ruleset(const Ruleset&) = delete;
    Ruleset& operator=(const Ruleset&) = delete;

    bool is_break_shot() const { return phase == Phase::BREAK; }
    static int opponent(int player) { return 1 - player; }

    // Overridable operations, with the base's answers.
    virtual std::string game_mode() const { return {}; }
    virtual std::vector<int> ball_ids() const { return {}; }
    // Ball id -> table position. Empty: the table keeps its own triangle rack;
    // otherwise every ball in play, any object ball missing starts pocketed.
    virtual std::map<int, Vec2> initial_rack(int64_t seed) const { return {}; }
    // Judges a finished shot and updates the state.
    ShotResult apply_shot(const ShotReport& report);
    // The same into `out`, which is refilled with its storage kept: a judge of
    // many trial shots allocates nothing once warm.
    virtual void apply_shot_into(const ShotReport& report, ShotResult& out);
    virtual std::vector<int> legal_first_contacts(int player) const { return {}; }
    // The same as a set; a game may answer it without allocating.
    virtual BallSet legal_first_set(int player) const {
        BallSet set;
        for (int id : legal_first_contacts(player)) set.insert(id);
        return set;
    }
    virtual TargetDescription target_description(int player) const { return {}; }
    // Above 0 a pot counts for the player, below 0 it helps the opponent.
    virtual int scoring_class(int ball, int player) const { return 1; }
    virtual bool call_required(int player) const { return false; }
    virtual std::string_view call_kind(int player) const { return CALL_NONE; }
    virtual int group_of(int player) const { return 0; }
    virtual bool table_open() const { return true; }
    virtual ShotResult apply_timeout(bool foul);

    bool is_legal_first_contact(int ball, int player) const;

    // Resets the common state (call_level is the owner's and stays), then the
    // game's own reset.
    void new_game(int breaker = 0);
    // A deep copy of the same kind: judging a shot on it leaves this one as it was.
    std::unique_ptr<Ruleset> clone() const;
    // Makes `to`, a ruleset of the same kind (a clone of this one), this
    // one's state again, reusing its storage: a judge for many trial shots.
    void copy_into(Ruleset& to) const;
    // Ends the game against the player; never overridden.
    ShotResult forfeit(int player, std::string_view reason = REASON_TIMEOUT_FORFEIT);

    // Every plain field by name ("down" as a list of ids, "is_break_shot"
    // derived and not read back), as the online state carries them.
    nlohmann::json fields() const;
    // Takes every field from the record when all are present, in range and
    // consistent; otherwise returns false with the error and changes nothing.
    bool restore_fields(const nlohmann::json& record, std::string* error = nullptr);

    // Hooks and helpers; named so because subclasses and owners call them.
    virtual void _on_new_game(int breaker) {}
    virtual void _copy_extra(Ruleset& copy) const {}
    // A result for the player to shoot: shooter and next player set.
    ShotResult _fresh_result() const;
    void _fresh_into(ShotResult& result) const;
    ShotResult& _loss(ShotResult& result, int loser, std::string_view reason) const;
    ShotResult& _already_over(ShotResult& result) const;
    // Game over with the result's winner and reason; both ball-in-hand flags
    // of the ruleset are cleared.
    void _end_game(const ShotResult& result);

protected:
    // A new ruleset of the same kind in its default state.
    virtual std::unique_ptr<Ruleset> _make_blank() const { return std::make_unique<Ruleset>(); }
    // The plain fields by name; overrides call the base first.
    virtual void _describe_fields(FieldTable& table);
    // A check across fields after a read; returns an error text, empty when sound.
    virtual std::string _check_fields() const;

private:
    void copy_common_to(Ruleset& to) const;
};

}  // namespace velk
