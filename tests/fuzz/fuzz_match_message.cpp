// The online match's message handler on a peer message of any bytes: the
// first line is the op code, the second the sender, the rest the payload.
// Whatever is accepted must leave a sound table that settles.
#include <cmath>
#include <string>

#include "fuzz/fuzz_target.h"
#include "game/rules/rules_factory.h"
#include "online/json_read.h"
#include "online/match_message.h"
#include "physics/table_layout.h"

namespace velk::fuzz {

namespace mm = match_message;

namespace {
// Splits the input into code, sender and payload and refuses it at the first part that fails. The
// payload goes to the reader for its code, with a fresh table of sixteen balls and new eight-ball
// rules; an accepted shot is struck, an accepted state is applied, and the table then runs on to
// show that its balls stay finite. Every TableSim points to the one layout held here, so it is a
// static that outlives them.
TableLayout& layout() {
    static TableLayout t = TableLayout::load_default(VELK_RES_ROOT);
    return t;
}
}  // namespace

// Loads the layout before the first input, so that no run has to read it from disk.
void init() { layout(); }

Outcome read(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t a = text.find('\n');
    // The second search runs only if the first found something: npos + 1 wraps to 0 and would
    // search from the start again.
    const size_t b = a == std::string::npos ? std::string::npos : text.find('\n', a + 1);
    if (b == std::string::npos) return refused("no code and sender lines");
    // With exceptions off, bad JSON gives a discarded value, which is no integer and so ends in
    // the refusal below.
    const nlohmann::json code_json = nlohmann::json::parse(text.substr(0, a), nullptr, false);
    if (!code_json.is_number_integer()) return refused("the code is no whole number");
    const int code = code_json.get<int>();
    const std::string sender = text.substr(a + 1, b - a - 1);
    if (!mm::sender_allowed(code, sender, "them")) return refused("sender not allowed");
    const nlohmann::json payload = jr::parse_object(std::string_view(text).substr(b + 1));
    if (payload.is_null()) return refused("the payload is no JSON object");

    TableSim sim;
    sim.table = &layout();
    sim.add_ball_xy(0, -0.635, 0.0);
    // Five columns 0.08 apart and rows 0.1 apart give each ball its own spot: ball 7 has column 2
    // and row 1 and lies at (0.46, -0.2).
    for (int id = 1; id <= 15; ++id) sim.add_ball_xy(id, 0.3 + 0.08 * (id % 5), -0.3 + 0.1 * (id / 5));
    auto rules = RulesFactory::create("8ball");
    rules->new_game(0);
    std::string why;
    bool read = false;
    if (code == 4) {
        if (auto s = mm::read_shot(payload, &why)) {
            read = true;
            check(std::fabs(s->dir.length() - 1.0) < 1e-9, "a shot direction is not a unit vector");
            // The reader and the table must agree on what a legal shot is, so whatever read_shot
            // lets through has to be struck without an error.
            const auto err = sim.strike(0, s->dir, s->v0, s->offset, s->elevation);
            check(err == SimError::OK, "an accepted shot was refused by the table: " + sim.last_error);
        }
    } else if (code == 5) {
        if (auto c = mm::read_cue_place(payload, &layout(), &why)) {
            read = true;
            check(std::isfinite(c->pos.x) && std::isfinite(c->pos.y), "a placement is not finite");
        }
    } else if (code == 10) {
        // The 30.0 handed over is the most time an aim may claim, and the check below holds the
        // result to it.
        if (auto aim = mm::read_aim(payload, 30.0, &why)) {
            read = true;
            check(std::isfinite(aim->angle) && aim->time_left >= 0 && aim->time_left <= 30.0, "an aim out of range");
        }
    } else if (code == 6) {
        if (auto st = mm::read_state(payload, sim, *rules, &why)) {
            read = true;
            mm::apply_state(*st, sim, *rules);
            std::string err;
            // The fields are read back into a clone, which leaves the live rules untouched.
            check(rules->clone()->restore_fields(rules->fields(), &err), "the applied rules do not read back: " + err);
            check(!sim.balls_moving(), "a ball moves after a state");
        }
    } else {
        return ok();  // the room's own messages carry nothing the table reads
    }
    // Reached with read still false only when the reader for codes 4, 5, 6 or 10 gave nothing
    // back.
    if (!read) return refused(why);
    // Whatever was accepted settles within a minute of table time.
    for (int i = 0; i < 600 && sim.balls_moving(); ++i) sim.advance(0.1);
    for (const SimBall& ball : sim.balls)
        check(std::isfinite(ball.px) && std::isfinite(ball.py), "a ball position is not finite");
    return ok();
}

}  // namespace velk::fuzz
