#pragma once
// What one shot did, in the terms the rules need. Built from the simulation's
// logs by the shot report builder; the owner adds the call afterwards.
#include <map>
#include <string>
#include <vector>

#include "game/rules/kept_storage.h"

namespace velk {

enum class CueEventKind { BALL, CUSHION };

// One contact of the cue ball: for BALL the id of the ball touched, for
// CUSHION the index of the cushion segment or vertex in the table layout.
struct CueEvent {
    double t = 0.0;
    CueEventKind kind = CueEventKind::BALL;
    int id = 0;

    bool operator==(const CueEvent&) const = default;
};

struct ShotReport {
    std::vector<CueEvent> cue_events;  // time order, a ball before a cushion at equal times
    bool is_break = false;
    int first_contact = -1;                      // -1: the cue ball touched no ball
    std::vector<int> pocketed;                   // pocketing order, the cue ball included
    std::map<int, std::string> pocket_names;     // empty text: a hole tied to no pocket
    std::vector<int> cushion_ids_after_contact;  // distinct, in order of first touch
    std::vector<int> balls_off_table;            // distinct
    std::string called_pocket;
    int called_ball = -1;

    // The cue ball was pocketed or left the table.
    bool cue_lost() const;
    // The pocketed balls without the cue ball, order kept.
    std::vector<int> object_pocketed() const;
    void object_pocketed_into(std::vector<int>& out) const;  // refills `out`

    // The pocket a ball fell into, empty when it is not listed.
    std::string pocket_of(int id) const;

    bool operator==(const ShotReport&) const = default;

    // Map nodes of earlier fills, for the builder's refill without allocating.
    KeptStorage<std::vector<std::map<int, std::string>::node_type>> _spare_pocket_names;
};

}  // namespace velk
