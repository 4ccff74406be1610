// Sequences of match messages into one room. Each line: a sender digit
// ('0' host, '1' guest, '2' a stranger), an op code, seconds to wait before
// it, then the payload's JSON: "0 4 1.5 {\"v0\":1}".
#include "engine/core/clock.h"
#include "fuzz/fuzz_target.h"
#include "server/auth/crypto.h"
#include "server/game/match_room.h"

#include <cmath>
#include <set>
#include <sstream>

namespace velk::fuzz {

void init() {}

// Plays the lines against one room and checks what it sends after each. The room and clock are
// local, so inputs don't affect each other.
Outcome read(const std::uint8_t* data, std::size_t size) {
    using namespace server;
    ManualClock clock(1000000, 1800000000000);
    // The sender digit indexes sessions: 0 is the host, 1 the guest, 2 the stranger. The stranger
    // has no entry in ids because it is no member of the room.
    const std::string ids[2] = {"host-id", "guest-id"}, sessions[3] = {"s-host", "s-guest", "s-stranger"};
    MatchRoom room("room", {ids[0], "Host", "Host"}, {ids[1], "Guest", "Guest"}, MatchSettings{}, clock);
    room.join(ids[0], sessions[0]);
    room.join(ids[1], sessions[1]);
    check(room.join("stranger", sessions[2]) == MatchRoom::Join::not_member, "a stranger never joins");

    // Together the two sets list the op codes that may leave the room, split by who may originate
    // them. A new op code must be added to one of them or the checks below fail.
    static const std::set<int> from_server = {op::match_info, op::opponent_left, op::timeout, op::forfeit,
                                              op::rematch_request, op::rematch_answer, op::rematch_accepted};
    static const std::set<int> relayed = {op::shot, op::cue_place, op::state, op::loaded, op::loaded_ack, op::aim};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    size_t accepted = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        int who = 0, code = 0;
        double wait = 0;
        // "0 4 1.5 {}" reads as who 0, code 4, wait 1.5. A malformed line is skipped, not the
        // whole input; the limits on wait keep the clock finite and moving forwards only.
        if (!(l >> who >> code >> wait) || who < 0 || who > 2 || !std::isfinite(wait) || wait < 0 || wait > 1e5) continue;
        std::string rest;
        std::getline(l, rest);
        const auto payload = parse_json(rest);
        if (!payload.value || !payload.value->is_object()) continue;
        // Time moves only for lines with a usable payload. The room then handles what fell due
        // during the wait before it sees the message, and both steps add to the same list.
        clock.advance_seconds(wait);
        std::vector<MatchSend> out;
        room.advance(out);
        room.receive(sessions[who], code, base64_encode(rest), *payload.value, out);
        for (const MatchSend& m : out) {
            check(m.session_id == sessions[0] || m.session_id == sessions[1], "only players get messages");
            if (m.has_sender) {
                check(relayed.count(m.op) == 1, "only the relayed codes pass from a player");
                // A relay must name this line's sender and must not be sent back to it.
                check(m.sender_session_id == sessions[who] && m.session_id != sessions[who],
                      "a relay goes from its sender to the other player");
                check(who != 2, "nothing from a stranger is relayed");
            } else {
                check(from_server.count(m.op) == 1, "the server sends only its own codes");
                check(parse_json(*base64_decode(m.data)).value.has_value(), "the server's payloads are JSON");
            }
        }
        // Counts the server's own messages as well as relays, so an input that only lets a timer
        // run out also counts as passed.
        accepted += out.size();
    }
    return accepted ? ok() : refused("nothing passed");
}

}  // namespace velk::fuzz
