/*
 * Writes match messages as JSON and reads them back against the local table and rules. A reader
 * gives a value only if its checks pass, else nothing and a reason in why. read_state() builds a
 * checked copy and leaves the simulation and rules untouched; apply_state() then writes that copy
 * into them, so a refused state changes nothing. sender_allowed() is separate and settles who may
 * send which code.
 */
#include "online/match_message.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "game/game_constants.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk::match_message {

using nlohmann::json;

namespace {

constexpr double PI = 3.14159265358979323846;
// The table's own tolerance on the tip offset.
constexpr double OFFSET_LIMIT = C::MAX_OFFSET_FACTOR * C::R * (1.0 + 1e-6);
// A shot carries its elevation in radians, while an aim carries degrees.
constexpr double ELEVATION_LIMIT = GC::ELEVATION_MAX_DEG * PI / 180.0;

// Callers write "return fail(...), std::nullopt": the comma runs this for its text and returns the
// empty optional.
bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// out is also written when the number is not finite, so callers must go by the result.
bool finite_number(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

bool read_pair(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2) return false;
    return finite_number(v[0], out.x) && finite_number(v[1], out.y);
}

// An absent member and an explicit null look the same to the caller. The reference points into obj
// and lives no longer than it.
const json& member(const json& obj, const char* key) {
    static const json none;
    if (!obj.is_object()) return none;
    const auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

}  // namespace

// The numbers are the op codes of match_client.h and must change together with them. The opponent
// must be known, or an empty sender would equal an empty opponent and pass as a relayed message.
// Code 2 goes out to the room and is refused when it comes in.
bool sender_allowed(int code, const std::string& sender, const std::string& opponent) {
    switch (code) {
        case 3: case 9: case 11: case 12: case 20: case 21: case 22:  // the room's own
            return sender.empty();
        case 4: case 5: case 6: case 7: case 8: case 10:  // relayed from the other player
            return !opponent.empty() && sender == opponent;
        default:
            return false;
    }
}

json write_shot(const Shot& s) {
    return {{"dir", {s.dir.x, s.dir.y}}, {"offset", {s.offset.x, s.offset.y}}, {"v0", s.v0}, {"elevation", s.elevation}};
}

json write_cue_place(Vec2 pos, bool break_drag) { return {{"x", pos.x}, {"y", pos.y}, {"break", break_drag}}; }

json write_aim(const Aim& a) { return {{"angle", a.angle}, {"elevation", a.elevation_deg}, {"time_left", a.time_left}}; }

// Speeds are not sent, since the reader puts each ball at rest.
json write_state(const TableSim& sim, const Ruleset& rules, const ShotResult& result, const std::string& turn_user) {
    json balls = json::array();
    for (const SimBall& b : sim.balls)
        balls.push_back({{"id", b.id}, {"x", b.px}, {"y", b.py}, {"state", static_cast<int>(b.state)}});
    return {{"balls", std::move(balls)}, {"rules", rules.fields()}, {"result", result.to_fields()}, {"turn", turn_user}};
}

std::optional<Shot> read_shot(const json& p, std::string* why) {
    Shot s;
    if (!read_pair(member(p, "dir"), s.dir)) return fail(why, "shot: no finite direction"), std::nullopt;
    const double len = s.dir.length();
    // Written as !(len > 1e-9) so that NaN fails too. Two finite but huge components can still
    // give an infinite length.
    if (!(len > 1e-9) || !std::isfinite(len)) return fail(why, "shot: zero direction"), std::nullopt;
    // Only the direction counts, the speed being v0: (3, 4) becomes (0.6, 0.8).
    s.dir = s.dir / len;
    if (!read_pair(member(p, "offset"), s.offset)) return fail(why, "shot: no finite offset"), std::nullopt;
    // The limit allows one part in a million extra, so rounding does not refuse a strike at the
    // very edge.
    if (s.offset.length() > OFFSET_LIMIT) return fail(why, "shot: offset beyond the strike limit"), std::nullopt;
    if (!finite_number(member(p, "v0"), s.v0) || !(s.v0 > 0.0) || s.v0 > GC::MAX_CUE_SPEED)
        return fail(why, "shot: cue speed out of range"), std::nullopt;
    if (!finite_number(member(p, "elevation"), s.elevation) || s.elevation < 0.0 || s.elevation > ELEVATION_LIMIT)
        return fail(why, "shot: elevation out of range"), std::nullopt;
    return s;
}

std::optional<CuePlace> read_cue_place(const json& p, const TableLayout* table, std::string* why) {
    CuePlace c;
    if (!finite_number(member(p, "x"), c.pos.x) || !finite_number(member(p, "y"), c.pos.y))
        return fail(why, "cue place: no finite point"), std::nullopt;
    // Without a table, the point is only checked for being finite.
    if (table && !table->in_bounds(c.pos)) return fail(why, "cue place: point off the table"), std::nullopt;
    return c;
}

std::optional<Aim> read_aim(const json& p, double time_limit, std::string* why) {
    Aim a;
    if (!finite_number(member(p, "angle"), a.angle)) return fail(why, "aim: no finite angle"), std::nullopt;
    // Brings the angle into -PI to PI: 4.0 becomes about -2.283.
    a.angle = std::remainder(a.angle, 2.0 * PI);
    // Elevation may be left out, and the default of Aim then stands; a value that is present must
    // be a finite number.
    const json& e = member(p, "elevation");
    if (!e.is_null() && !finite_number(e, a.elevation_deg)) return fail(why, "aim: elevation not finite"), std::nullopt;
    a.elevation_deg = std::clamp(a.elevation_deg, 0.0, GC::ELEVATION_MAX_DEG);
    if (!finite_number(member(p, "time_left"), a.time_left)) return fail(why, "aim: time not finite"), std::nullopt;
    // An aim is clamped where a shot would be refused: a time of -3 becomes 0. time_limit must not
    // be negative, as std::clamp needs ordered bounds.
    a.time_left = std::clamp(a.time_left, 0.0, time_limit);
    return a;
}

std::optional<State> read_state(const json& p, const TableSim& sim, const Ruleset& rules, std::string* why) {
    State st;
    const json& balls = member(p, "balls");
    if (!balls.is_array()) return fail(why, "state: no ball list"), std::nullopt;
    // Equal counts, known ids and no repeats together mean that no ball of the table is left out.
    if (balls.size() != sim.balls.size()) return fail(why, "state: the ball list does not match the table"), std::nullopt;
    std::set<int> seen;
    for (const json& b : balls) {
        BallEntry e;
        double id = 0.0, state = 0.0;
        // The bound comes before the cast to int, which is undefined for values out of range.
        if (!finite_number(member(b, "id"), id) || id != std::floor(id) || std::fabs(id) > 1e6)
            return fail(why, "state: a ball without an id"), std::nullopt;
        e.id = static_cast<int>(id);
        if (!sim.get_ball(e.id)) return fail(why, "state: unknown ball " + std::to_string(e.id)), std::nullopt;
        if (!seen.insert(e.id).second) return fail(why, "state: ball listed twice"), std::nullopt;
        if (!finite_number(member(b, "x"), e.x) || !finite_number(member(b, "y"), e.y))
            return fail(why, "state: a ball without a finite position"), std::nullopt;
        if (!finite_number(member(b, "state"), state) || state != std::floor(state) || state < 0 || state > 4)
            return fail(why, "state: a bad motion state"), std::nullopt;
        e.state = static_cast<int>(state);
        // Every ball stops: the sender's moving balls are at rest here.
        if (e.state != SimBall::POCKETED) e.state = SimBall::STATIONARY;
        // Only balls still on the table must lie within it; a pocketed one may carry any finite
        // position.
        if (e.state != SimBall::POCKETED && sim.table && !sim.table->in_bounds(e.x, e.y))
            return fail(why, "state: ball " + std::to_string(e.id) + " off the table"), std::nullopt;
        st.balls.push_back(e);
    }
    // Restoring may fail partway, so it works on a clone and the live rules stay whole.
    st.rules = rules.clone();
    std::string err;
    if (!st.rules->restore_fields(member(p, "rules"), &err)) return fail(why, "state: rules refused: " + err), std::nullopt;
    if (!st.result.restore_fields(member(p, "result"), &err))
        return fail(why, "state: result refused: " + err), std::nullopt;
    // Places come from the ball list alone; respots named by the sender are not kept.
    st.result.respot.clear();
    const Ruleset& r = *st.rules;
    const bool over = r.phase == Phase::GAME_OVER;
    // Result and rules were restored separately, so they are compared here. Winners are compared
    // only once the game is over, the next player only while it runs.
    if (st.result.game_over != over) return fail(why, "state: the result and the phase disagree"), std::nullopt;
    if (over && st.result.winner != r.winner) return fail(why, "state: the result and the rules name other winners"), std::nullopt;
    if (!over && st.result.next_player != r.current_player)
        return fail(why, "state: the result and the rules name other players"), std::nullopt;
    // Each ball the rules count as down must be pocketed in the list. The reverse is not asked: a
    // pocketed ball may be missing from down.
    for (int id : r.down) {
        bool pocketed = false;
        for (const BallEntry& e : st.balls)
            if (e.id == id) pocketed = e.state == SimBall::POCKETED;
        if (!pocketed) return fail(why, "state: a ball down stands on the table"), std::nullopt;
    }
    return st;
}

// Expects a state that read_state() accepted for this same simulation. st.result is not used here
// and remains for the caller.
void apply_state(const State& st, TableSim& sim, Ruleset& rules) {
    for (const BallEntry& e : st.balls) {
        SimBall* b = sim.get_ball(e.id);
        if (!b) continue;
        b->px = e.x;
        b->py = e.y;
        b->set_motion(0.0, 0.0, 0.0, 0.0, 0.0);
        // Set after set_motion(), so the state from the list is the one that stands.
        b->state = static_cast<SimBall::State>(e.state);
        // A ball back on the table must not keep the pocket it once fell into.
        if (e.state != SimBall::POCKETED) b->pocket_index = -1;
    }
    // Positions were written straight into the balls, so anything cached from the old ones has to
    // go.
    sim.invalidate_cache();
    // Copies into the caller's object rather than replacing it, so references to the rules stay
    // valid.
    st.rules->copy_into(rules);
}

}  // namespace velk::match_message
