/*
 * Poses the cue every frame from two sources: aim_source for direction, power, offset and
 * elevation, and the sibling TableView for game state and ball position. update_pose settles
 * visibility and the gap, then pose turns the numbers into a transform whose origin is the tip.
 * During a strike the offset, elevation and gap come from the values TableView froze, while the
 * direction still comes from aim_source.
 */
#include "game/table/cue_view.h"

#include <algorithm>
#include <cmath>

#include "game/coords.h"
#include "game/game_constants.h"
#include "game/table/table_view.h"

namespace velk {

namespace GC = game_constants;

Transform3D CueView::pose(const glm::dvec3& ball, const glm::dvec3& dir_scene, Vec2 dir_sim, Vec2 offset,
                          double elevation, double gap) {
    const glm::dvec3 up{0.0, 1.0, 0.0};
    const glm::dvec3 right = Coords::vec_to_scene(dir_sim.y, -dir_sim.x);
    const double ce = std::cos(elevation), se = std::sin(elevation);
    const glm::dvec3 axis = dir_scene * ce - up * se;  // butt to tip, down into the ball
    const glm::dvec3 cue_up = dir_scene * se + up * ce;
    // Distance from the ball's centre plane back to its surface at this offset, so a zero gap puts
    // the tip on the sphere. An offset of 0.6 R gives 0.8 R; max keeps one beyond the edge from
    // yielding NaN.
    const double depth = std::sqrt(std::max(C::R * C::R - offset.x * offset.x - offset.y * offset.y, 0.0));
    const glm::dvec3 tip = ball + right * offset.x + cue_up * offset.y - axis * (depth + gap);
    // Local x runs from tip to butt, the way the cue mesh lies, hence the negated axis.
    const glm::dvec3 x = -axis, y = cue_up, z = glm::cross(x, y);
    return Transform3D(glm::mat3(glm::dmat3(x, y, z)), glm::vec3(tip));
}

void CueView::_ready() {
    if (auto* model = get_node_or_null<Node3D>("CueModel/Cue")) model->set_position({0.0f, 0.0f, 0.0f});
}

TableView* CueView::view() const { return get_node_or_null<TableView>("../TableView"); }

void CueView::update_pose() {
    TableView* v = view();
    const bool shown = v && v->sim && !intro_hidden &&
                       (v->state == TableView::State::AIMING || v->state == TableView::State::STRIKING);
    set_visible(shown);
    if (!shown) return;
    const CueAim aim = aim_source ? aim_source() : CueAim{};
    Vec2 offset = aim.spin_offset;
    double elevation = aim.elevation_rad;
    double gap = GC::CUE_GAP_BASE + aim.power * GC::CUE_GAP_PER_POWER;
    if (v->state == TableView::State::STRIKING) {
        offset = v->strike_offset;
        elevation = v->strike_visual_elevation;
        // Closes linearly: the full starting gap at progress 0, half at 0.5, contact at 1.
        gap = v->strike_start_gap * (1.0 - v->strike_progress);
    }
    gap += extra_back;
    Transform3D t = pose(v->cue_ball_scene(), aim.dir_scene, aim.dir_sim, offset, elevation, gap);
    if (chalk_blend > 0.0) t = t.interpolate_with(chalk_pose, float(std::min(chalk_blend, 1.0)));
    set_transform(t);
}

}  // namespace velk
