/*
 * Connects the rules of the chosen game to the table: it listens to the view, has the rules judge
 * each shot and turns the verdict into table state. A shot passes through _on_shot_fired(), which
 * records the table, then _on_shot_settled() and apply_report(), and ends in _apply_result(),
 * which re-spots balls, picks the next state and emits the signal. Timeouts and forfeits join the
 * same path at _apply_result(). setup() makes the connections, and set_game_mode() swaps the rules
 * and the layout before it asks the view for a new game.
 */
#include "game/match/match_controller.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/switches.h"
#include "engine/ui/label.h"
#include "game/audio/ui_sounds.h"
#include "game/game_constants.h"
#include "game/input/shot_input.h"
#include "game/rules/ball_placement.h"
#include "game/rules/eight_ball_rules.h"
#include "game/rules/rules_factory.h"
#include "game/rules/snooker_rules.h"
#include "game/snooker_geometry.h"

namespace velk {

namespace GC = game_constants;
namespace SN = Snooker;

namespace {

constexpr const char* CAROM_LAYOUT = "scripts/game/carom_layout.json";
constexpr const char* SNOOKER_LAYOUT = "scripts/game/snooker_layout.json";

// Puts sep between items and not after the last; an empty list gives an empty string.
std::string join(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

bool is_player(int p) { return p == 0 || p == 1; }

}  // namespace

// The rules exist from the start, so methods can use them before set_game_mode() has been called.
MatchController::MatchController() : Node("MatchController"), rules(RulesFactory::create(GC::GAME_MODE_DEFAULT)) {}
MatchController::~MatchController() = default;

GameHost* MatchController::host() const { return dynamic_cast<GameHost*>(_game); }

bool MatchController::_intro_playing() const {
    GameHost* h = host();
    GameHost::Intro* intro = h ? h->intro() : nullptr;
    return intro && intro->is_playing();
}

bool MatchController::_ai_locked() const { return _input && _input->ai_locked; }

// ---- set-up and game kind ------------------------------------------------------

void MatchController::setup(Node* game, TableView* view, ShotInput* input, SpinSelector* spin) {
    _game = game;
    _view = view;
    _input = input;
    _spin = spin;
    _enabled = !Switches::has("rules_disabled");
    // With the rules switched off the pointers are kept but nothing is connected, and the view
    // goes on without this controller.
    if (!_enabled || !_view) return;
    _view->rules_controlled = true;
    // The view keeps this function, possibly longer than the controller lives. The weak reference
    // then yields null and the view gets an empty rack instead of a call through a dead pointer.
    WeakRef<MatchController> self(this);
    _view->rack_source = [self]() -> TableView::Rack {
        MatchController* c = self.get();
        return c ? c->_make_rack() : TableView::Rack{};
    };
    _view->sim_rebuilt.connect(this, [this] { _on_new_game(); });
    _view->shot_fired.connect(this, [this](const ShotRecord& shot) { _on_shot_fired(shot); });
    _view->shot_settled.connect(this, [this] { _on_shot_settled(); });
    _connect_drops();
    _make_debug_label();
    _make_ghost();
    // Covers a simulation that was built before the connection above existed. Without one the call
    // returns at once.
    _on_new_game();
}

void MatchController::_connect_drops() {
    // A second connection would run the drop handler twice for each ball, and the applause with
    // it.
    if (_drops_connected || !_view) return;
    _view->drops.drop_started.connect(
        this, [this](int id, std::string pocket, double speed) { _on_drop_started(id, pocket, speed); });
    _drops_connected = true;
}

// Switches the game; an unknown mode becomes the default one. The rules object is replaced just
// when the mode changes, while the layout is loaded anew on each call. With rebuild set, the same
// mode also gets a fresh game.
void MatchController::set_game_mode(std::string_view mode, bool rebuild) {
    const std::string m = RulesFactory::is_valid(mode) ? std::string(mode) : std::string(GC::GAME_MODE_DEFAULT);
    const bool changed = m != game_mode;
    game_mode = m;
    if (changed) rules = RulesFactory::create(m);
    refresh_call_level();
    const bool carom = RulesFactory::is_carom(m);
    const bool snooker = m == GC::GAME_MODE_SNOOKER;
    if (_view) {
        _view->configure_snooker(snooker);
        _view->carom_mode = carom;
        // Assigned in place: the live simulation keeps pointing at the view's layout.
        _view->layout = TableLayout::load_default();
        // Loaded on top of the default layout, which is why the default is restored first: values
        // from the previous game must not remain.
        if (carom) _view->layout.load_json(Paths::res(CAROM_LAYOUT).string());
        if (snooker) _view->layout.load_json(Paths::res(SNOOKER_LAYOUT).string());
        if (_view->sim) _view->sim->table = &_view->layout;
        ++layout_version;
    }
    if (GameHost* h = host(); h && h->configure_carom_table(carom)) h->configure_snooker_table(snooker);
    // Comes last, so that the new game is built with the rules, flags and layout set above.
    if (_enabled && _view && (changed || rebuild)) _view->reset_game();
}

// Pocket calling exists in eight-ball alone, at the level the host's aim aid gives. Other games, a
// missing host or an empty value mean no calling.
void MatchController::refresh_call_level() {
    int level = GC::CALL_LEVEL_NONE;
    if (game_mode == GC::GAME_MODE_8BALL)
        if (GameHost* h = host())
            if (std::optional<int> aid = h->aim_aid_level()) level = *aid;
    rules->call_level = level;
}

TableView::Rack MatchController::_make_rack() {
    // The wall clock mixed with the monotonic clock makes two racks within one millisecond differ.
    // The mask keeps 31 bits, so the seed lies between 0 and 2147483647 and is not negative.
    const uint64_t mixed = uint64_t(unix_msec()) ^ monotonic_usec();
    match_seed = int64_t(mixed & 0x7FFFFFFFull);
    return rules->initial_rack(match_seed);
}

// ---- new games -----------------------------------------------------------------

void MatchController::_on_new_game() {
    if (!_enabled || !_view || !_view->sim) return;
    refresh_call_level();
    rules->new_game(0);
    last_result.reset();
    // Snooker opens with the cue ball in hand, carom with neither placement nor ghost, and the
    // other games with the cue ball on the head spot.
    if (game_mode == GC::GAME_MODE_SNOOKER) {
        break_dragging = false;
        _begin_placement(true);
        _aim_default();
    } else if (RulesFactory::is_carom(game_mode)) {
        placing = false;
        _reset_hand();
        break_dragging = false;
        _hide_ghost();
        _view->set_carom_player(rules->current_player);
        _aim_default();
    } else {
        _start_break();
    }
    _refresh_debug_label();
    new_game_started.emit();
}

void MatchController::_start_break() {
    placing = false;
    break_dragging = false;
    _reset_hand();
    _view->hide_cue_ball = false;
    const SimBall* cue = _view->sim->get_ball(0);
    // The cue ball is moved just when it is off the table or off the spot; the tolerance absorbs
    // rounding.
    if (cue && (cue->state == SimBall::POCKETED || (cue->pos() - GC::HEAD_SPOT).length() > 1e-6))
        _view->revive_ball(0, GC::HEAD_SPOT);
    // The break is played from the head spot, so a ball in hand left by new_game() is dropped
    // here.
    rules->ball_in_hand = false;
    _view->set_game_state(TableView::State::AIMING);
    _hide_ghost();
    _aim_default();
}

// Turns the aim towards the nearest ball that may be hit first. An empty list of legal contacts
// means that any ball will do, and at equal distance the lower id wins. With no candidate the aim
// stays as it was.
void MatchController::_aim_default() {
    if (!_view || !_view->sim || !_input) return;
    const SimBall* cue = _view->sim->get_ball(0);
    if (!cue) return;
    const std::vector<int> legal = rules->legal_first_contacts(rules->current_player);
    const int n = int(_view->sim->balls.size());
    int best = -1;
    double best_d = 0.0;
    for (int id = 1; id < n; ++id) {
        const SimBall* b = _view->sim->get_ball(id);
        if (!b || b->state == SimBall::POCKETED) continue;
        if (!legal.empty() && std::find(legal.begin(), legal.end(), id) == legal.end()) continue;
        const double d = (b->pos() - cue->pos()).length();
        if (best < 0 || d < best_d) {
            best = id;
            best_d = d;
        }
    }
    if (best < 0) return;
    const SimBall* b = _view->sim->get_ball(best);
    // Angle in radians from the x axis: a target one unit along both x and y from the cue ball
    // gives pi / 4.
    _input->aim_angle = std::atan2(b->py - cue->py, b->px - cue->px);
}

std::vector<Vec2> MatchController::_alive_positions(int except) const {
    std::vector<Vec2> out;
    if (!_view || !_view->sim) return out;
    // While the cue ball is in hand its place in the simulation is not a real obstacle, so it is
    // left out.
    const bool skip_cue = _view->hide_cue_ball || placing;
    for (const SimBall& b : _view->sim->balls) {
        if (b.state == SimBall::POCKETED || b.id == except) continue;
        if (b.id == 0 && skip_cue) continue;
        out.push_back(b.pos());
    }
    return out;
}

// Puts the cue ball in hand and finds a first place for the ghost. With behind set the search
// begins at the head position; otherwise it begins where the cue ball lies, if it is still on the
// table. Snooker replaces either with a free place in the D.
void MatchController::_begin_placement(bool behind) {
    placing = true;
    _reset_hand();
    _view->hide_cue_ball = true;
    const bool snooker = game_mode == GC::GAME_MODE_SNOOKER;
    Vec2 start = snooker ? SN::HEAD : GC::HEAD_SPOT;
    const SimBall* cue = _view->sim->get_ball(0);
    const bool pocketed = !cue || cue->state == SimBall::POCKETED;
    if (!pocketed && !behind) start = cue->pos();
    // A pocketed cue ball has to be back in the simulation before it can be placed; hide_cue_ball
    // keeps it out of sight meanwhile.
    if (pocketed) _view->revive_ball(0, start);
    const std::vector<Vec2> others = _alive_positions(0);
    if (snooker) start = _free_d(others);
    // Also catches a full D, where _free_d() returns the head position although it is taken.
    if (!Placement::is_valid(start, _view->layout, others, behind))
        start = Placement::free_spot(start, {-1.0, 0.0}, _view->layout, others);
    ghost = start;
    _view->set_game_state(TableView::State::PLACING);
    _refresh_ghost();
}

Vec2 MatchController::_free_d(const std::vector<Vec2>& others) const {
    if (Placement::is_valid(SN::HEAD, _view->layout, others, true)) return SN::HEAD;
    for (int i = 0; i <= 24; ++i)
        for (int j = 0; j <= 32; ++j) {
            // The grid goes back from the baulk line in 24 steps and across the full width in 32:
            // j = 0 is -D_RADIUS, 16 the middle, 32 +D_RADIUS. is_valid() decides which of these
            // points count.
            const Vec2 p{SN::BAULK - SN::D_RADIUS * i / 24.0, SN::D_RADIUS * (j / 16.0 - 1.0)};
            if (Placement::is_valid(p, _view->layout, others, true)) return p;
        }
    return SN::HEAD;
}

// Tries the ball's own spot, then the highest colour spot that is free, from 21 down to 16. If all
// are taken it searches along the line through its own spot. A ball without a spot skips that
// search and goes near the foot spot.
Vec2 MatchController::_snooker_respot(int id, const std::vector<Vec2>& others) const {
    auto valid = [&](Vec2 p) { return Placement::is_valid(p, _view->layout, others, false); };
    const std::optional<Vec2> own = SN::spot(id);
    if (own && valid(*own)) return *own;
    for (int colour : {21, 20, 19, 18, 17, 16})
        if (std::optional<Vec2> s = SN::spot(colour); s && valid(*s)) return *s;
    if (own) {
        for (double dir : {1.0, -1.0})
            for (int k = 0; k < 6000; ++k) {
                // Moves in steps of 0.001, so k = 50 is 0.05 from the spot. The whole +x side is
                // tried before the -x side, even if a place on the other side is nearer.
                const Vec2 p{own->x + dir * 0.001 * k, own->y};
                if (valid(p)) return p;
            }
        return *own;
    }
    return Placement::free_spot(GC::FOOT_SPOT, {1.0, 0.0}, _view->layout, others);
}

// ---- the shot --------------------------------------------------------------------

void MatchController::_on_shot_fired(const ShotRecord&) {
    if (!_view || !_view->sim) return;
    // Taken now because the shot changes the simulation; the report is later built by setting the
    // settled table against this snapshot.
    _snap = Builder::snapshot(*_view->sim);
    // Cleared first, so a call made for an earlier shot cannot count for this one.
    _shot_pocket.clear();
    _shot_ball = -1;
    GameHost* h = host();
    if (GameHost::PocketCall* call = h ? h->pocket_call() : nullptr) {
        _shot_pocket = call->call_pocket();
        _shot_ball = call->call_ball();
    }
    if (auto* sn = dynamic_cast<SnookerRules*>(rules.get())) {
        // When the rules need a named colour, the first ball on the aim line is taken as the
        // choice. The path is computed anew so that it matches this shot. A locked input skips
        // this, since its aim line is not the shooter's choice.
        if (sn->needs_color() && !_ai_locked()) {
            if (GameHost::AimGuide* aim = h ? h->aim_helper() : nullptr) {
                aim->compute_path();
                if (std::optional<AimEvent> ev = aim->last_path(); ev && ev->kind == "ball")
                    sn->nominate_color(ev->ball_id);
            }
        }
        // In snooker the selected colour replaces the ball taken from the pocket call.
        _shot_ball = sn->selected_color;
    }
}

void MatchController::_on_shot_settled() {
    // A shot from the locked side of an online game is not judged here, so the rules and the table
    // wait for a result applied by another call.
    if (online_remote && _ai_locked()) return;
    if (!_view || !_view->sim) return;
    // The phase is read before apply_shot() below can move the rules on from the break.
    ShotReport report = Builder::build(*_view->sim, _snap, rules->phase == Phase::BREAK);
    report.called_pocket = _shot_pocket;
    report.called_ball = _shot_ball;
    apply_report(std::move(report));
}

ShotResult MatchController::apply_report(ShotReport report) {
    // A report can name its colour itself; 16 and up are the colours. The rules must know it
    // before they judge the shot.
    if (auto* sn = dynamic_cast<SnookerRules*>(rules.get()); sn && sn->needs_color() && report.called_ball >= 16)
        sn->nominate_color(report.called_ball);
    ShotResult result = rules->apply_shot(report);
    GameHost* h = host();
    // Cleared here as well, because _apply_result() returns before its own clear when it refuses a
    // result.
    if (GameHost::PocketCall* call = h ? h->pocket_call() : nullptr) call->clear();
    _apply_result(result);
    return result;
}

// Returns the reason for a refusal, or an empty string if the result fits. A winner of -1 means
// none yet; a winner of 2 is refused. The caller must have checked that the simulation exists.
std::string MatchController::_check_result(const ShotResult& result) const {
    if (!is_player(result.shooter)) return fmt::format("shooter {} is no player", result.shooter);
    if (!is_player(result.next_player)) return fmt::format("next player {} is no player", result.next_player);
    if (result.winner != -1 && !is_player(result.winner))
        return fmt::format("winner {} is no player", result.winner);
    for (int id : result.respot)
        if (!_view->sim->get_ball(id)) return fmt::format("re-spot of ball {}, which the table lacks", id);
    return {};
}

std::optional<ShotResult> MatchController::_apply_result(const ShotResult& result) {
    if (!_enabled || !_view || !_view->sim) return std::nullopt;
    // Checked before anything changes, so a refused result leaves the table and last_result as
    // they were.
    if (std::string why = _check_result(result); !why.empty()) {
        ErrorLog::error("MatchController: result refused: " + why);
        return std::nullopt;
    }
    last_result = result;
    GameHost* h = host();
    if (GameHost::PocketCall* call = h ? h->pocket_call() : nullptr) call->clear();
    const bool snooker = game_mode == GC::GAME_MODE_SNOOKER;
    std::vector<int> respot = result.respot;
    // Highest colour first, so {16, 21, 20} becomes 21, 20, 16 and the higher ball gets first
    // choice when spots are taken.
    if (snooker) std::sort(respot.begin(), respot.end(), std::greater<int>());
    for (int id : respot) {
        // Read again for each ball, so one that has just been put back blocks its place for the
        // next.
        const std::vector<Vec2> others = _alive_positions(id);
        const Vec2 p = snooker ? _snooker_respot(id, others)
                               : Placement::free_spot(GC::FOOT_SPOT, {1.0, 0.0}, _view->layout, others);
        _view->revive_ball(id, p);
    }
    if (RulesFactory::is_carom(game_mode)) {
        _view->set_carom_player(rules->current_player);
        if (result.points > 0 && result.game_over) UiSounds::play("applause");
        _aim_default();
    }
    // After the re-spots, because the nearest legal ball depends on where they went.
    if (snooker) _aim_default();
    // The end of the game comes before ball in hand, so a final foul does not open another
    // placement.
    if (result.game_over) {
        _view->hide_cue_ball = false;
        _view->set_game_state(TableView::State::GAME_OVER);
        placing = false;
        _reset_hand();
        _hide_ghost();
    } else if (result.ball_in_hand) {
        _begin_placement(result.ball_in_hand_behind_head_string);
    } else {
        _view->set_game_state(TableView::State::AIMING);
    }
    _refresh_debug_label();
    const std::string over =
        result.game_over ? fmt::format("OYUN BITTI kazanan={} {}", result.winner + 1, result.reason) : std::string();
    ErrorLog::print(fmt::format("KURAL: oyuncu {} hamle -> yasal={} faul=[{}] sira={} elde={} mesaj={} {}",
                                result.shooter + 1, result.legal ? "true" : "false", join(result.fouls, ", "),
                                result.next_player + 1, result.ball_in_hand ? "true" : "false", result.message_id,
                                over));
    // Sent last, so listeners find the table already in its new state.
    result_applied.emit(result);
    return result;
}

// A placement the timeout or forfeit cannot finish: the cue ball shows where
// the placement revived it, the hand is put away.
void MatchController::_end_placement_unplaced() {
    placing = false;
    _reset_hand();
    _view->hide_cue_ball = false;
    _hide_ghost();
    _view->sync_nodes();
}

ShotResult MatchController::apply_timeout(bool foul) {
    if (!_enabled || !_view || !_view->sim) return ShotResult{};
    // The open placement is settled before the rules act, since their result may start a new one
    // for the next player.
    if (placing && !auto_place()) _end_placement_unplaced();
    ShotResult result = rules->apply_timeout(foul);
    _apply_result(result);
    return result;
}

// Unlike a timeout, a forfeit does not try to place the ball first.
ShotResult MatchController::forfeit(int player) {
    if (!_enabled || !_view || !_view->sim) return ShotResult{};
    if (placing) _end_placement_unplaced();
    ShotResult result = rules->forfeit(player);
    _apply_result(result);
    return result;
}

void MatchController::_on_drop_started(int id, const std::string&, double) {
    // The cue ball is id 0 and does not count, nor do drops during the break. The applause starts
    // with the drop, before the shot has settled.
    if (id <= 0 || !rules || rules->phase != Phase::PLAYING) return;
    if (id == _match_ball()) UiSounds::play("applause");
}

// The ball whose drop earns applause. In snooker that is 21, and just when the reds are gone, no
// colour is due after a red and the clearance has reached 21. Otherwise -1 matches no ball, as the
// caller has already dropped ids of 0 and below.
int MatchController::_match_ball() const {
    if (auto* sn = dynamic_cast<const SnookerRules*>(rules.get()))
        return sn->reds_left() == 0 && !sn->color_turn && sn->clearance == 21 ? 21 : -1;
    return game_mode == GC::GAME_MODE_9BALL ? 9 : 8;
}

void MatchController::nominate_aimed_snooker(int id) {
    if (game_mode != GC::GAME_MODE_SNOOKER || !_view || _view->state != TableView::State::AIMING) return;
    if (_ai_locked() || placing) return;
    auto* sn = dynamic_cast<SnookerRules*>(rules.get());
    // nominate_color() stands last in the chain, so it runs just for a new choice, and the panel
    // is refreshed only if the rules accept it. Aiming on at the same ball costs nothing.
    if (!sn || !sn->needs_color() || sn->selected_color == id || !sn->nominate_color(id)) return;
    GameHost* h = host();
    if (GameHost::TopPanel* panel = h ? h->top_panel() : nullptr) panel->_apply_targets();
}

// ---- debug label -----------------------------------------------------------------

std::string MatchController::group_name(int group) {
    switch (group) {
        case 1: return "SOLIDS";
        case 2: return "STRIPES";
        default: return "OPEN";
    }
}

std::string MatchController::debug_text() const {
    const int cur = rules->current_player;
    std::string s;
    if (game_mode == GC::GAME_MODE_8BALL) {
        s = fmt::format("P{} to play  [{}]   P1:{}  P2:{}", cur + 1, group_name(rules->group_of(cur)),
                        group_name(rules->group_of(0)), group_name(rules->group_of(1)));
    } else {
        const int ball = rules->target_description(cur).ball;
        s = fmt::format("P{} to play  [{}]   next ball: {}", cur + 1, game_mode,
                        ball >= 0 ? std::to_string(ball) : std::string("-"));
    }
    if (rules->phase == Phase::BREAK) s += "   BREAK";
    // Without a last result the ball in hand belongs to the opening break, not to a foul, which
    // decides the wording.
    if (rules->ball_in_hand) {
        if (rules->ball_in_hand_behind_head_string)
            s += last_result ? "   Break foul - place behind head string" : "   Break - place cue ball behind head string";
        else
            s += "   Foul - ball in hand";
    }
    if (last_result)
        s += fmt::format("\nlast: P{} {} {}", last_result->shooter + 1, last_result->message_id,
                         join(last_result->fouls, ","));
    if (rules->phase == Phase::GAME_OVER)
        s += fmt::format("\nGAME OVER  winner: P{}  ({})   [R: new game]", rules->winner + 1, rules->game_over_reason);
    return s;
}

void MatchController::_make_debug_label() {
    Node* hud = _game ? _game->get_node_or_null("HUD") : nullptr;
    // Needs the HUD node and is made once. The HUD owns the label; the member is a plain pointer
    // to it.
    if (!hud || _debug_label) return;
    auto label = std::make_unique<Label>();
    label->set_name("RulesDebugLabel");
    label->set_auto_translate(false);
    label->set_position({10.0f, 130.0f});
    label->set_font_size(14.0f);
    label->set_color({1.0f, 1.0f, 1.0f, 0.9f});
    label->set_outline(4.0f, {0.0f, 0.0f, 0.0f, 0.8f});
    label->mouse_filter = MouseFilter::IGNORE;
    label->hide();
    _debug_label = hud->add_child(std::move(label));
}

void MatchController::_refresh_debug_label() {
    // The text is kept current while the label is hidden too, so toggling it shows the present
    // state at once.
    if (_debug_label) _debug_label->set_text(debug_text());
}

void MatchController::toggle_debug_label() {
    if (_debug_label) _debug_label->set_visible(!_debug_label->is_visible());
}

bool MatchController::debug_label_visible() const { return _debug_label && _debug_label->is_visible(); }

}  // namespace velk
