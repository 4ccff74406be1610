// Realtime envelopes (any bytes as one text frame) into the hub, for a
// session that is the host of a live match room.
#include "engine/core/clock.h"
#include "fuzz/fuzz_target.h"
#include "server/game/rooms.h"
#include "server/realtime/hub.h"

#include <memory>

namespace velk::fuzz {

namespace {

// Stands in for a socket: what the hub sends to a session is kept in order, to be checked after
// the input has run.
struct Sink : server::RealtimeConnection {
    std::vector<std::string> frames;
    void send_text(std::string text) override { frames.push_back(std::move(text)); }
};

ManualClock clock(1000000, 1800000000000);
std::unique_ptr<server::Rooms> rooms;
std::unique_ptr<server::Hub> hub;
std::shared_ptr<Sink> host_sink, guest_sink;
std::string host_session, guest_session;

}  // namespace

void init() {}

Outcome read(const std::uint8_t* data, std::size_t size) {
    // A fresh hub each input: what one input did never leaks into the next.
    rooms = std::make_unique<server::Rooms>(server::MatchSettings{}, clock);
    hub = std::make_unique<server::Hub>(*rooms, clock);
    host_sink = std::make_shared<Sink>();
    guest_sink = std::make_shared<Sink>();
    const std::string host = "00000000-0000-4000-8000-000000000001", guest = "00000000-0000-4000-8000-000000000002";
    server::MatchRoom& room = rooms->create({host, "Host", "Host"}, {guest, "Guest", "Guest"});
    // The session ids returned here are what later calls to receive use to say who is speaking.
    host_session = hub->connect(host_sink, host, "Host", true);
    guest_session = hub->connect(guest_sink, guest, "Guest", true);
    // Both players join through ordinary envelopes, so the input meets a room in the state that
    // real clients would bring about.
    for (const std::string& s : {host_session, guest_session})
        hub->receive(s, "{\"match_join\":{\"match_id\":\"" + room.id() + "\"}}");
    // With the guest following the host, a status change by the host can also produce frames for
    // the second session.
    hub->receive(guest_session, "{\"status_follow\":{\"user_ids\":[\"" + host + "\"]}}");
    // Drops the frames caused by the setup, so that the counts below cover the input alone.
    host_sink->frames.clear();

    // "@" stands for the room's id, so mutations address the live room.
    std::string text(reinterpret_cast<const char*>(data), size);
    // The search goes on after the inserted id, so inserted text is not scanned again. With the id
    // "ab", "@@" becomes "ab@" and then "abab".
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + room.id().size()))
        text.replace(at, 1, room.id());
    hub->receive(host_session, text);

    // Parsed after the replacement, so the expected cid is taken from the same text the hub
    // received. A cid that is not a string counts as none.
    const auto in = server::parse_json(text);
    std::optional<std::string> cid;
    if (in.value && in.value->is_object() && in.value->contains("cid") && (*in.value)["cid"].is_string())
        cid = (*in.value)["cid"].get<std::string>();
    size_t replies = 0;
    bool error = false;
    for (const std::string& f : host_sink->frames) {
        const auto out = server::parse_json(f);
        check(out.value && out.value->is_object(), "every frame sent is a JSON object");
        if (out.value->contains("cid")) {
            // A frame with a cid is taken as a reply; one without is an event or an error that
            // can't be tied to a request, and is not counted.
            check(cid && (*out.value)["cid"] == *cid, "a reply carries the request's cid");
            ++replies;
        }
        error = error || out.value->contains("error");
    }
    // Requests without a cid, or with one longer than 64 bytes, are exempt from the count. For the
    // rest, both silence and a second reply fail.
    check(!cid || cid->size() > 64 || replies == 1, "a request with a cid gets exactly one reply");
    for (const std::string& f : guest_sink->frames) {
        const auto out = server::parse_json(f);
        check(out.value && out.value->is_object() && !out.value->contains("cid"), "the other session gets no reply");
    }
    return error ? refused("error envelope") : ok();
}

}  // namespace velk::fuzz
