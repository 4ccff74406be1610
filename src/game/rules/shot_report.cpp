/*
 * Answers questions about a shot's ball lists, where id 0 is the cue ball and every other id an
 * object ball.
 */
#include "game/rules/shot_report.h"

#include <algorithm>

namespace velk {

bool ShotReport::cue_lost() const {
    auto has0 = [](const std::vector<int>& v) { return std::find(v.begin(), v.end(), 0) != v.end(); };
    return has0(pocketed) || has0(balls_off_table);
}

std::vector<int> ShotReport::object_pocketed() const {
    std::vector<int> out;
    out.reserve(pocketed.size());
    object_pocketed_into(out);
    return out;
}

void ShotReport::object_pocketed_into(std::vector<int>& out) const {
    // Clearing keeps the vector's capacity, so a reused list stops allocating once it is large
    // enough.
    out.clear();
    for (int id : pocketed)
        if (id != 0) out.push_back(id);
}

std::string ShotReport::pocket_of(int id) const {
    auto it = pocket_names.find(id);
    return it == pocket_names.end() ? std::string() : it->second;
}

}  // namespace velk
