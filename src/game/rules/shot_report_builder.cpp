/*
 * Turns the simulation's growing logs into the report of one shot. The caller takes a snapshot of
 * the log lengths before the shot and passes it to build or build_into afterwards, and only
 * entries past those lengths are read. The first contact is found first, because the cushion list
 * depends on its time. The cue-ball events are gathered from two logs and merged into time order
 * at the end.
 */
#include "game/rules/shot_report_builder.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace velk::shot_report_builder {

namespace {

// Where to start reading a log: past the snapshot, never past its end.
size_t from(size_t snap, size_t size) { return std::min(snap, size); }

// Keeps the order of first appearance; the linear search suits the handful of balls on a table.
void add_once(std::vector<int>& ids, int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

LogSnapshot snapshot(const TableSim& sim) {
    return {sim.collision_log.size(), sim.cushion_log.size(), sim.pocketed.size(), sim.errors.size()};
}

// Reads the ball id out of an error text, or gives -1 for other errors. "Ball 7 left the table"
// gives 7.
int ball_off_table(const std::string& text) {
    if (text.find("left the table") == std::string::npos) return -1;
    // The second word split at single spaces; it must be a whole number.
    size_t first_space = text.find(' ');
    if (first_space == std::string::npos) return -1;
    size_t begin = first_space + 1;
    size_t end = text.find(' ', begin);
    std::string_view word(text.data() + begin, (end == std::string::npos ? text.size() : end) - begin);
    int id = -1;
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
    // The whole word must be digits: "7," stops before its end and is refused, and so is the empty
    // word left by a double space.
    if (ec != std::errc() || ptr != word.data() + word.size() || word.empty() || id < 0) return -1;
    return id;
}

ShotReport build(const TableSim& sim, const LogSnapshot& snap, bool is_break) {
    ShotReport rep;
    build_into(sim, snap, is_break, rep);
    return rep;
}

void build_into(const TableSim& sim, const LogSnapshot& snap, bool is_break, ShotReport& rep) {
    rep.cue_events.clear();
    rep.is_break = is_break;
    rep.first_contact = -1;
    rep.pocketed.clear();
    // Old map nodes are moved to the spare list instead of being freed, and the pocket loop below
    // takes them back.
    auto& spare = rep._spare_pocket_names.items;
    while (!rep.pocket_names.empty()) spare.push_back(rep.pocket_names.extract(rep.pocket_names.begin()));
    rep.cushion_ids_after_contact.clear();
    rep.balls_off_table.clear();
    rep.called_pocket.clear();
    rep.called_ball = -1;

    const auto& coll = sim.collision_log;
    const auto& cush = sim.cushion_log;

    // First contact: the earliest collision of the cue ball; of two at one
    // time the one logged first.
    double best_t = std::numeric_limits<double>::infinity();
    for (size_t i = from(snap.coll, coll.size()); i < coll.size(); ++i) {
        const CollisionEntry& e = coll[i];
        if (e.a != 0 && e.b != 0) continue;
        // The strict comparison keeps the entry logged first among equal times, and the scan does
        // not need the log to be in time order.
        if (e.t < best_t) {
            best_t = e.t;
            rep.first_contact = e.a == 0 ? e.b : e.a;
        }
    }

    // Without a contact there is no time to measure from, so the list stays empty even if the cue
    // ball met a cushion. The tolerance also admits a cushion hit logged marginally before the
    // contact.
    if (rep.first_contact >= 0) {
        for (size_t i = from(snap.cush, cush.size()); i < cush.size(); ++i)
            if (cush[i].t >= best_t - CUSHION_TIME_TOLERANCE)
                add_once(rep.cushion_ids_after_contact, cush[i].id);
    }

    for (size_t i = from(snap.pock, sim.pocketed.size()); i < sim.pocketed.size(); ++i) {
        const PocketEntry& e = sim.pocketed[i];
        rep.pocketed.push_back(e.id);
        // An id logged twice keeps its latest pocket here, while the pocketed list holds both
        // entries.
        if (auto it = rep.pocket_names.find(e.id); it != rep.pocket_names.end()) {
            it->second = e.pocket;
        } else if (!spare.empty()) {
            auto node = std::move(spare.back());
            spare.pop_back();
            // A map key may be changed only while its node is outside the map, so this comes
            // before the insert.
            node.key() = e.id;
            node.mapped() = e.pocket;
            rep.pocket_names.insert(std::move(node));
        } else {
            rep.pocket_names.emplace(e.id, e.pocket);
        }
    }

    for (size_t i = from(snap.err, sim.errors.size()); i < sim.errors.size(); ++i) {
        int id = ball_off_table(sim.errors[i]);
        if (id >= 0) add_once(rep.balls_off_table, id);
    }

    for (size_t i = from(snap.coll, coll.size()); i < coll.size(); ++i) {
        const CollisionEntry& e = coll[i];
        if (e.a == 0 || e.b == 0) rep.cue_events.push_back({e.t, CueEventKind::BALL, e.a == 0 ? e.b : e.a});
    }
    for (size_t i = from(snap.cush, cush.size()); i < cush.size(); ++i)
        if (cush[i].id == 0) rep.cue_events.push_back({cush[i].t, CueEventKind::CUSHION, cush[i].idx});
    // A stable insertion sort: a shot has few cue-ball events, and it needs
    // no buffer.
    auto before = [](const CueEvent& x, const CueEvent& y) {
        if (x.t != y.t) return x.t < y.t;
        return x.kind == CueEventKind::BALL && y.kind == CueEventKind::CUSHION;
    };
    auto& ev = rep.cue_events;
    for (size_t i = 1; i < ev.size(); ++i) {
        // A copy, because the shifting below overwrites ev[i].
        const CueEvent e = ev[i];
        size_t j = i;
        // The strict order stops at equal events and so keeps their log order. Balls at times 1
        // and 3 followed by a cushion at 1 end as ball 1, cushion 1, ball 3.
        for (; j > 0 && before(e, ev[j - 1]); --j) ev[j] = ev[j - 1];
        ev[j] = e;
    }
}

}  // namespace velk::shot_report_builder
