#pragma once
// Where a shot becomes a verdict. The controller sits on the table view and
// holds the match's ruleset: at every strike it snapshots the simulation's
// logs and the call in force; once the balls rest it builds the shot report,
// has the ruleset judge it and applies the result to the table (re-spots,
// ball in hand, next play state, game over), then announces it with
// `result_applied`. It also picks the game kind, draws the rack's seed,
// sets every new game up, applies timeouts and forfeits, and runs the cue
// ball in hand and the break drag (ball_in_hand.cpp).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/game_host.h"
#include "game/rules/ruleset.h"
#include "game/rules/shot_report_builder.h"
#include "game/rules/shot_result.h"
#include "game/table/table_view.h"
#include "physics/vec2.h"

namespace velk {

class Label;
class MeshInstance3D;
class ShotInput;
class SpinSelector;
class StandardMaterial;
struct ShotRecord;

class MatchController : public Node, public GameHost::MatchCtl {
public:
    using Tap = GameHost::MatchCtl::Tap;

    MatchController();
    ~MatchController() override;

    // --- what the other match parts read (and some write) ---
    std::string game_mode = "8ball";
    std::unique_ptr<Ruleset> rules;  // replaced only when the game kind changes
    bool online_remote = false;      // the online match: the peer judges its own shots
    int64_t match_seed = 1;
    std::optional<ShotResult> last_result;
    // Ball in hand: where the cue ball would go (`ghost_pos()` reads it; the
    // computer and the online match may write it directly).
    Vec2 ghost;
    bool placing = false;
    bool placing_valid = false;
    bool break_dragging = false;
    bool ball_touched = false;
    bool hand_dragging = false;
    bool ai_hand_active = false;
    bool ai_hand_grab = false;
    Vec2 ai_hand_hover;  // the computer's hand drift from the ghost, in ball radii on the screen
    int layout_version = 0;  // counts the view's layout swaps (a game-kind switch)

    Signal<const ShotResult&> result_applied;
    Signal<> new_game_started;
    Signal<> placement_confirmed;

    // Keeps the references and, unless rules are switched off, takes the
    // view over and sets the first game up.
    void setup(Node* game, TableView* view, ShotInput* input, SpinSelector* spin);
    void set_game_mode(std::string_view mode, bool rebuild = true);
    void refresh_call_level();
    TableView::Rack _make_rack();
    ShotResult apply_report(ShotReport report);
    ShotResult apply_timeout(bool foul);
    ShotResult forfeit(int player);
    // Applies a verdict to the table. A record that cannot be this table's
    // (a player out of range, a re-spot of a ball the table lacks) is refused
    // with an error line and changes nothing: none is returned.
    std::optional<ShotResult> _apply_result(const ShotResult& result);
    void nominate_aimed_snooker(int id);
    void toggle_debug_label();
    bool debug_label_visible() const;
    std::string debug_text() const;
    static std::string group_name(int group);
    // The ball whose drop wins or loses the game now; -1 for none.
    int _match_ball() const;

    // --- ball in hand (GameHost::MatchCtl) ---
    bool enabled() const override { return _enabled; }
    Vec2 ghost_pos() const override { return ghost; }
    bool confirm_placement();
    bool auto_place();
    void set_ghost_pos(Vec2 table_point) override;
    void place_ghost_at_hit(const glm::dvec3& scene_point) override;
    void set_ghost_clamped(Vec2 table_point);
    Tap tap_confirm() override;
    bool point_on_ball_or_hand(Vec2f screen_pos) const override;
    void begin_hand_drag() override;
    void end_hand_drag() override;
    void set_ai_hand(bool on, bool grab = true);
    bool hand_visible() const;
    bool break_drag_possible() const override;
    void begin_break_drag() override;
    void end_break_drag() override;
    void break_drag_to(const glm::dvec3& scene_point) override;
    void break_drag_to_sim(Vec2 table_point) override;
    // The placement is restricted to the kitchen (pool) or the D (snooker).
    bool restricted() const;
    bool valid_spot(Vec2 p) const;
    void _refresh_ghost();

    MeshInstance3D* ghost_node() const { return _ghost; }
    MeshInstance3D* ghost_overlay_node() const { return _ghost_overlay; }
    Node3D* ghost_blob_node() const { return _blob; }
    Label* debug_label() const { return _debug_label; }

protected:
    void _process(double delta) override;
    void _unhandled_input(const InputEvent& event) override;

private:
    void _on_new_game();
    void _start_break();
    void _aim_default();
    void _begin_placement(bool behind);
    Vec2 _free_d(const std::vector<Vec2>& others) const;
    Vec2 _snooker_respot(int id, const std::vector<Vec2>& others) const;
    std::vector<Vec2> _alive_positions(int except) const;
    void _on_shot_fired(const ShotRecord& shot);
    void _on_shot_settled();
    void _on_drop_started(int id, const std::string& pocket_name, double entry_speed);
    void _refresh_debug_label();
    void _reset_hand();
    void _end_placement_unplaced();
    void _hide_ghost();
    void _make_ghost();
    void _make_debug_label();
    void _connect_drops();
    bool _intro_playing() const;
    bool _ai_locked() const;
    std::string _check_result(const ShotResult& result) const;
    GameHost* host() const;

    bool _enabled = false;
    Node* _game = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    SpinSelector* _spin = nullptr;
    Label* _debug_label = nullptr;
    MeshInstance3D* _ghost = nullptr;
    MeshInstance3D* _ghost_overlay = nullptr;
    Node3D* _blob = nullptr;
    std::shared_ptr<StandardMaterial> _red;
    LogSnapshot _snap;
    std::string _shot_pocket;
    int _shot_ball = -1;
    std::optional<std::vector<Vec2>> _frozen;  // the other balls while a break drag runs
    bool _drops_connected = false;
};

}  // namespace velk
