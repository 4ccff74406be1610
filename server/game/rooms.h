#pragma once

#include "server/game/match_room.h"

#include <map>
#include <memory>

namespace velk::server {

// The live match rooms, by match id. Rooms live in memory only.
class Rooms {
public:
    Rooms(MatchSettings settings, const Clock& clock) : _settings(settings), _clock(clock) {}

    MatchRoom& create(RoomPlayer host, RoomPlayer guest);
    MatchRoom* find(const std::string& match_id);
    // Time-outs and expiries; drops closed rooms and rooms nobody joined in time.
    void advance(std::vector<MatchSend>& out);
    size_t size() const { return _rooms.size(); }

private:
    MatchSettings _settings;
    const Clock& _clock;
    std::map<std::string, std::unique_ptr<MatchRoom>> _rooms;
};

}  // namespace velk::server
