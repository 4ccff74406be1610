/*
 * Keeps the match rooms in a map and lends out references to them, which stay valid until
 * advance() erases a closed room.
 */
#include "server/game/rooms.h"

#include "server/auth/crypto.h"

namespace velk::server {

namespace {
// A room whose invitation was accepted but that nobody entered is dropped.
constexpr uint64_t k_unjoined_room_usec = 10ull * 60 * 1000000;
}  // namespace

MatchRoom& Rooms::create(RoomPlayer host, RoomPlayer guest) {
    std::string id = new_uuid();
    auto room = std::make_unique<MatchRoom>(id, std::move(host), std::move(guest), _settings, _clock);
    MatchRoom& ref = *room;
    _rooms.emplace(std::move(id), std::move(room));
    return ref;
}

MatchRoom* Rooms::find(const std::string& match_id) {
    const auto it = _rooms.find(match_id);
    // A closed room counts as missing even before the next advance() erases it.
    return it == _rooms.end() || it->second->closed() ? nullptr : it->second.get();
}

void Rooms::advance(std::vector<MatchSend>& out) {
    const uint64_t now = _clock.monotonic_usec();
    for (auto it = _rooms.begin(); it != _rooms.end();) {
        MatchRoom& room = *it->second;
        // Runs first, so a room that closes during its own step leaves the map in this same pass.
        room.advance(out);
        if (!room.anyone_joined() && now - room.created_usec() > k_unjoined_room_usec) room.close();
        it = room.closed() ? _rooms.erase(it) : std::next(it);
    }
}

}  // namespace velk::server
