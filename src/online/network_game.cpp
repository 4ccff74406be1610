/*
 * Plays one side of a two-player match on top of the local game scene. Table messages from the
 * peer wait in a queue that step() empties once both sides have loaded; local signals for a
 * stroke, a placement and a result leave through send(). The applying flag joins the two paths: it
 * is set while a received message is carried out, so signals raised by that are not sent back. In
 * a frame the queue comes first, then the input lock is worked out from the turn, then aim and cue
 * ball position go out if the input is free.
 */
#include "online/network_game.h"

#include <algorithm>
#include <cmath>

#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "game/aim/aim_helper.h"
#include "game/coords.h"
#include "game/hud/top_panel.h"
#include "game/hud/turn_timer.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_scene.h"
#include "game/table/table_view.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "online/json_read.h"
#include "online/match_client.h"
#include "online/match_message.h"
#include "online/online_client.h"
#include "online/presence_client.h"

namespace velk {

using nlohmann::json;
namespace mm = match_message;

namespace {
// No real position equals this, so the first cue ball position that step() compares with it counts
// as changed and is sent.
constexpr double INF = std::numeric_limits<double>::infinity();
}

OnlineGame::OnlineGame() : Node("OnlineGame") { set_process_mode(ProcessMode::ALWAYS); }

OnlineGame::~OnlineGame() = default;

std::string OnlineGame::own_id() const {
    return matches && matches->client ? matches->client->user_id() : std::string();
}
std::string OnlineGame::host_id() const { return jr::text(info, "host"); }
std::string OnlineGame::guest_id() const { return jr::text(info, "guest"); }

void OnlineGame::_ready() {
    if (!game) game = parent();
    _scene = dynamic_cast<GameScene*>(game);
    if (!_scene || !matches) {
        // With this early return the scene pointers stay null and step() stops at its first test,
        // so the node stays idle.
        ErrorLog::error("OnlineGame: no game scene or no match client");
        return;
    }
    view = _scene->table_view();
    ctl = _scene->match_controller();
    input = _scene->shot_input();
    _timer = dynamic_cast<TurnTimer*>(game->get_node_or_null("TurnTimer"));
    _panel = dynamic_cast<TopPanel*>(_scene->top_panel());
    _guide = dynamic_cast<AimHelper*>(_scene->aim_helper());
    // The host has slot 0 and anyone else slot 1. The turn test, the timeout counts and the loser
    // of a forfeit rest on this same mapping, so both clients must hold the same invitation.
    slot = own_id() == host_id() ? 0 : 1;
    if (_panel) {
        _panel->local_player = slot;
        _panel->relayout();
    }
    if (ctl) {
        ctl->online_remote = true;
        ctl->result_applied.connect(this, [this](const ShotResult& r) { on_result_applied(r); });
        ctl->placement_confirmed.connect(this, [this] { on_placement_confirmed(); });
        // Other parts free the input on a new game; it stays locked until the handshake.
        ctl->new_game_started.connect(this, [this] { refresh_lock(); });
    }
    if (view) view->shot_fired.connect(this, [this](const ShotRecord& s) { on_shot_fired(s); });
    matches->game_data.connect(this, [this](int code, const json& payload, const std::string& sender) {
        on_game_data(code, payload, sender);
    });
    if (Node* hud = game->get_node_or_null("HUD")) {
        auto label = std::make_unique<Label>();
        label->set_name("OnlineNotice");
        label->set_auto_translate(false);
        label->set_anchor(Side::LEFT, 0.0f);
        label->set_anchor(Side::RIGHT, 1.0f);
        label->set_offset(Side::TOP, NOTICE_TOP_PX);
        label->set_offset(Side::BOTTOM, NOTICE_TOP_PX + 40.0f);
        label->set_align(TextAlign::CENTER);
        label->set_font(UITheme::stack());
        label->set_font_size(26.0f);
        label->set_color({1.0f, 1.0f, 1.0f, 0.95f});
        label->set_outline(5.0f, {0.0f, 0.0f, 0.0f, 0.8f});
        label->mouse_filter = MouseFilter::IGNORE;
        // The HUD owns the label from here on; notice is a borrowed pointer and stays null if
        // there is no HUD.
        notice = hud->add_child(std::move(label));
    }
    // The timer's own counting stays off during the match: step() lowers time_left itself and lets
    // the mover's aim messages overwrite it.
    if (_timer) _timer->enabled = false;
    lock(true);
}

void OnlineGame::reset_for_rematch() {
    timeout_ended = false;
    ready_local = false;
    ready_remote = false;
    shooting_local = false;
    applying = false;
    // Messages left from the finished game must not reach the new table.
    _pending.clear();
    // Without this, a cue ball resting where it was last sent in the old game would not be sent
    // again in the new one.
    _hand = {INF, INF};
    _preview_elapsed = 0.0;
    lock(true);
    if (_timer) _timer->enabled = false;
    if (_guide) _guide->remote_aim_visible = false;
}

// A missing match client, online client or presence counts as disconnected, as does an error the
// match client has recorded.
bool OnlineGame::disconnected() const {
    if (!matches) return true;
    PresenceClient* p = matches->client ? matches->client->presence : nullptr;
    return !p || !p->connected || !matches->error_key.empty();
}

bool OnlineGame::my_turn() const { return ctl && ctl->rules && ctl->rules->current_player == slot; }

bool OnlineGame::input_locked() const { return !input || input->ai_locked; }

void OnlineGame::lock(bool on) {
    if (input) input->set_ai_turn(on);
}

// Works the lock out afresh from the present state rather than toggling it, so it may be called at
// any point and any number of times. One reason to lock is enough.
void OnlineGame::refresh_lock() {
    const bool paused = tree() && tree()->is_paused();
    // Nobody is to move once the game is over.
    const bool over = ctl && ctl->rules && ctl->rules->phase == Phase::GAME_OVER;
    lock(!both_ready() || paused || over || disconnected() || !my_turn());
}

void OnlineGame::send(int code, const json& payload) {
    // Nothing is kept for later: before the room is joined the message is dropped and message_sent
    // stays silent, so a listener sees just what was handed to the match client.
    if (!matches || !matches->joined) return;
    matches->send(code, payload);
    message_sent.emit(code, payload);
}

void OnlineGame::_process(double delta) { step(delta); }

void OnlineGame::step(double dt) {
    if (!_scene || !ctl || !view || !input || !ctl->rules) return;
    // Runs once per game: ready_local stays set until reset_for_rematch(), so LOADED goes out in
    // the first frame after the intro.
    if (!ready_local && !_scene->intro_busy()) {
        ready_local = true;
        send(op::LOADED, {{"loaded", true}});
    }
    if (_guide) _guide->remote_aim_visible = false;
    if (!both_ready()) {
        lock(true);
        if (notice) notice->set_text(TranslationService::tr("INV_LOADING"));
        return;
    }
    // Messages are applied in the order they arrived, since a state must follow the shot it
    // belongs to. Doing this before refresh_lock() lets the lock below see the turn as the
    // messages left it.
    while (!_pending.empty()) {
        auto [code, payload] = std::move(_pending.front());
        _pending.pop_front();
        apply(code, payload);
    }
    const bool down = disconnected();
    refresh_lock();
    if (_timer) {
        _timer->enabled = false;
        // The clock runs down while someone aims or places the cue ball, for either player's turn,
        // and stands still while the balls roll or the connection is down. At 0 it just stops; the
        // turn is ended by the server's TIMEOUT message.
        const bool counting = !down && ctl->rules->phase != Phase::GAME_OVER &&
                              (view->state == TableView::State::AIMING || view->state == TableView::State::PLACING);
        if (counting) _timer->time_left = std::max(0.0, _timer->time_left - dt);
        if (_panel) _panel->set_time_left(_timer->time_left, _timer->limit, counting);
    }
    if (_guide) _guide->remote_aim_visible = !down && !my_turn();
    if (notice) notice->set_text(down ? TranslationService::tr("INV_DISCONNECTED") : std::string());

    _preview_elapsed += dt;
    const bool unlocked = !input->ai_locked;
    // The small tolerance catches rounding: six frames of 1/60 s should make 0.1 s, and if their
    // sum falls a hair short the message would otherwise slip to the seventh frame.
    if (unlocked && _preview_elapsed >= AIM_INTERVAL_S - 1e-9) {
        _preview_elapsed = 0.0;
        send(op::AIM, mm::write_aim({input->aim_angle, input->elevation_deg, _timer ? _timer->time_left : 0.0}));
    }
    // Sends the cue ball's position when it differs from the last one sent from here, so a resting
    // ball costs one message and a dragged one at most one per frame.
    if (unlocked && view->is_aiming() && view->sim) {
        if (const SimBall* cue = view->sim->get_ball(0)) {
            const Vec2 p = cue->pos();
            if (p.x != _hand.x || p.y != _hand.y) {
                _hand = p;
                send(op::CUE_PLACE, mm::write_cue_place(p, true));
            }
        }
    }
}

// ---- messages of the peer and the server ----------------------------------------

void OnlineGame::on_game_data(int code, const json& payload, const std::string& sender) {
    // The test for an empty sender matters: a message without one comes from the server, and it
    // would be thrown away here whenever own_id() is empty too.
    if (!sender.empty() && sender == own_id()) return;  // our own message coming back
    switch (code) {
        case op::LOADED:
            ready_remote = true;
            // The acknowledgement covers a peer that started listening after our LOADED had gone
            // out. Its own LOADED then brings this reply, which sets its ready_remote.
            if (ready_local) send(op::LOADED_ACK, {{"loaded", true}});
            return;
        case op::LOADED_ACK:
            ready_remote = true;
            return;
        case op::SHOT:
        case op::CUE_PLACE:
        case op::STATE:
        case op::AIM:
        case op::TIMEOUT:
        case op::FORFEIT:
            // Queued rather than applied, because it may arrive while the scene still loads;
            // step() takes it up when both sides are ready.
            _pending.emplace_back(code, payload);
            return;
        default:
            return;
    }
}

void OnlineGame::apply(int code, const json& payload) {
    applying = true;
    std::string why;
    switch (code) {
        case op::TIMEOUT: {
            input->abort_aim();
            // The time-out ends the turn; a shot of ours the server dropped with it is over.
            shooting_local = false;
            ctl->apply_timeout(false);
            if (_timer) {
                const json& counts = jr::at(payload, "timeouts");
                // Clamped while still 64 bits wide, so the narrowing cannot wrap: 5000 becomes
                // 1000 and -3 becomes 0. The counts are keyed by user id, host first to match the
                // slots.
                _timer->timeouts[0] = int32_t(std::clamp<int64_t>(jr::integer(counts, host_id(), 0), 0, 1000));
                _timer->timeouts[1] = int32_t(std::clamp<int64_t>(jr::integer(counts, guest_id(), 0), 0, 1000));
            }
            break;
        }
        case op::FORFEIT:
            timeout_ended = true;
            shooting_local = false;
            input->abort_aim();
            ctl->forfeit(jr::text(payload, "loser") == host_id() ? 0 : 1);
            break;
        case op::SHOT:
            if (auto s = mm::read_shot(payload, &why)) {
                // Turns the direction back into the angle the aim uses: (0, 1) gives pi/2, about
                // 1.571.
                input->aim_angle = std::atan2(s->dir.y, s->dir.x);
                // The stroke carries the shooter's chalk and miscue already.
                view->strike_cue(Coords::vec_to_scene(s->dir.x, s->dir.y, 0.0), s->v0, s->offset, s->elevation);
            }
            break;
        case op::CUE_PLACE:
            if (auto c = mm::read_cue_place(payload, &view->layout, &why)) {
                // While a placement is open the position has to go through the controller so that
                // it ends the placement; otherwise the cue ball is put straight onto the spot.
                if (ctl->placing) {
                    ctl->set_ghost_pos(c->pos);
                    ctl->confirm_placement();
                } else {
                    view->revive_ball(0, c->pos);
                }
            }
            break;
        case op::AIM:
            if (auto a = mm::read_aim(payload, _timer ? _timer->limit : 30.0, &why)) {
                input->aim_angle = a->angle;
                input->elevation_deg = a->elevation_deg;
                if (_timer) _timer->time_left = a->time_left;
            }
            break;
        case op::STATE:
            apply_state(payload);
            break;
        default:
            break;
    }
    if (!why.empty()) ErrorLog::warning("online: a match message " + std::to_string(code) + " was dropped: " + why);
    applying = false;
}

void OnlineGame::apply_state(const json& payload) {
    // Keeps its own reason and logs it here, so the one in apply() stays empty and a dropped state
    // gives a single console line.
    if (!view->sim) return;
    std::string why;
    std::optional<mm::State> st = mm::read_state(payload, *view->sim, *ctl->rules, &why);
    if (!st) {
        ErrorLog::warning("online: a table state was dropped: " + why);
        return;
    }
    // The order matters: balls and rules are replaced first, so the result is applied on top of
    // the shooter's state, and the scene nodes are synced last, when the positions are final. A
    // message that fails the reading has changed nothing by this point.
    mm::apply_state(*st, *view->sim, *ctl->rules);
    ctl->_apply_result(st->result);
    view->sync_nodes();
}

// ---- local events ---------------------------------------------------------------

void OnlineGame::on_shot_fired(const ShotRecord& shot) {
    if (applying || !my_turn()) return;
    // Remembers that the coming result is ours to send, since the turn may have passed on by the
    // time it is applied.
    shooting_local = true;
    send(op::SHOT, mm::write_shot({shot.dir, shot.offset, shot.v0, shot.elevation}));
}

void OnlineGame::on_placement_confirmed() {
    if (applying || !my_turn() || !view || !view->sim) return;
    if (const SimBall* cue = view->sim->get_ball(0)) send(op::CUE_PLACE, mm::write_cue_place(cue->pos(), false));
}

void OnlineGame::on_result_applied(const ShotResult& result) {
    // The computer's driver frees the input at every result; the turn decides here.
    refresh_lock();
    // The test goes by who shot, not by whose turn it is: after a miss the current player may
    // already be the opponent, yet this side still owes the state.
    if (applying || (!shooting_local && result.shooter != slot)) return;
    shooting_local = false;
    if (!view || !view->sim || !ctl || !ctl->rules) return;
    // The turn travels as a user id, taken from the current player at this moment.
    const std::string turn = ctl->rules->current_player == 0 ? host_id() : guest_id();
    send(op::STATE, mm::write_state(*view->sim, *ctl->rules, result, turn));
}

}  // namespace velk
