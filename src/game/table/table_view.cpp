/*
 * Connects the physics simulation to the scene's ball nodes, blob shadows and pocket drops, and
 * runs a shot from strike to rest. setup_scene collects the nodes and build_sim fills a new
 * simulation from the start positions or a rack. A shot then passes through strike_cue,
 * apply_strike and finish_shot, driven by step_frame and the shared state field. Arrays for balls,
 * start positions, orientations and shadows are all indexed by ball id, so they have to be
 * replaced together whenever the ball set changes.
 */
#include "game/table/table_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/primitives.h"
#include "engine/scene/model_scene.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/rules/ball_placement.h"
#include "game/table/ball_look.h"

namespace velk {

namespace GC = game_constants;

namespace {

constexpr int POOL_BALLS = 16;
constexpr int SNOOKER_BALLS = 22;
constexpr double RESPOT_STEP = 0.1;
// With steps of 0.1 the search reaches 3.9 beyond the head spot, more than the length of the
// playing surface.
constexpr int RESPOT_TRIES = 40;
// Two radii plus 0.1 mm, so a respotted ball never starts in contact.
constexpr double RESPOT_CLEAR = 2.0 * C::R + 0.0001;
constexpr double DIAMOND_CENTRE_BEHIND_APEX = 2.0 * 0.0495;  // two rack rows, model units

const char* state_name(TableView::State s) {
    switch (s) {
        case TableView::State::AIMING:
            return "AIMING";
        case TableView::State::STRIKING:
            return "STRIKING";
        case TableView::State::SHOOTING:
            return "SHOOTING";
        case TableView::State::PLACING:
            return "PLACING";
        case TableView::State::GAME_OVER:
            return "GAME_OVER";
    }
    return "?";
}

Vec2 to_table(const glm::vec3& scene_point) { return Coords::dir_to_sim(scene_point); }

glm::vec3 to_scene(Vec2 p, double h) { return glm::vec3(Coords::vec_to_scene(p, h)); }

// First node of that name at any depth below root.
Node* find_below(Node* root, const std::string& name) {
    // Depth first: a child's whole subtree is searched before its next sibling.
    for (int i = 0; i < root->child_count(); ++i) {
        Node* c = root->child(i);
        if (c->name() == name) return c;
        if (Node* f = find_below(c, name)) return f;
    }
    return nullptr;
}

std::shared_ptr<StandardMaterial> plain_material(unsigned rgb) {
    auto m = std::make_shared<StandardMaterial>();
    // The colour becomes part of the name: 0xd51e28 gives MAT_Carom_d51e28.
    m->name = fmt::format("MAT_Carom_{:06x}", rgb);
    m->albedo = {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
                 1.0f};
    m->roughness = 0.12f;
    return m;
}

}  // namespace

TableView::TableView() : Node3D("TableView"), strike_start_gap(GC::CUE_GAP_BASE) {
    cue_ball_settings = CueBallSettings::load_or_default();
    _cue_materials = std::make_unique<CueBallMaterials>();
    set_blob_style(GC::BLOB_ALPHA, GC::BLOB_SOFT);
}

TableView::~TableView() = default;

void TableView::_ready() {
    // A failed setup leaves the flag false, so a later _ready tries again.
    if (!_set_up) _set_up = setup_scene();
}

// Checks all required nodes before it stores anything, so a scene with a missing ball leaves the
// view's ball arrays empty. The racks are optional.
bool TableView::setup_scene() {
    Node* root = parent();
    auto* balls = root ? root->get_node_or_null<Node3D>("Balls") : nullptr;
    if (!balls) {
        ErrorLog::error("TableView: the scene has no Balls node; the table is not built");
        return false;
    }
    std::vector<GeometryInstance3D*> nodes;
    for (int i = 0; i < POOL_BALLS; ++i) {
        const std::string name = fmt::format("Ball_{:02d}", i);
        auto* n = balls->get_node_or_null<GeometryInstance3D>(name);
        if (!n) {
            ErrorLog::error("TableView: Balls has no " + name + "; the table is not built");
            return false;
        }
        nodes.push_back(n);
    }
    layout = TableLayout::load_default();
    _balls_root = balls;
    BallLook::apply(balls);

    const double S = GC::BALL_VISUAL_SCALE;
    _balls = nodes;
    _start.clear();
    for (int i = 0; i < POOL_BALLS; ++i) {
        Vec2 p = to_table(nodes[std::size_t(i)]->position());
        // Object balls move away from the foot spot by the same factor as their drawn size, which
        // keeps the rack's proportions. At a scale of 1.2, a ball 0.10 from the spot would land at
        // 0.12. The cue ball keeps its modelled place.
        if (i != 0) p = GC::FOOT_SPOT + (p - GC::FOOT_SPOT) * S;
        _start.push_back(p);
    }
    _orient.assign(_balls.size(), BallOrientation{});

    const glm::vec3 foot = to_scene(GC::FOOT_SPOT, 0.0);
    _rack_triangle = root->get_node_or_null<Node3D>("Racks/Rack_Triangle");
    if (_rack_triangle) {
        _rack_triangle->set_position(foot + (_rack_triangle->position() - foot) * float(S));
        _rack_triangle->set_scale(_rack_triangle->scale() * float(S));
    }
    _rack_diamond = root->get_node_or_null<Node3D>("Racks/Rack_Diamond");
    if (_rack_diamond) {
        // The diamond's own modelled position is ignored: its centre is put two rows, 0.099,
        // behind the foot spot before scaling.
        const glm::vec3 c = to_scene({GC::FOOT_SPOT.x + DIAMOND_CENTRE_BEHIND_APEX, 0.0}, 0.0);
        _rack_diamond->set_position(foot + (c - foot) * float(S));
        _rack_diamond->set_scale(_rack_diamond->scale() * float(S));
        _rack_diamond->hide();
    }

    // Kept so that configure_snooker can switch back to the pool set.
    _pool_balls = _balls;
    _pool_start = _start;
    // Shadows come before setup_drops, which hands their pointers to the drop animator.
    make_shadows();
    setup_drops();

    apply_cue_ball_style();
    cue_ball_settings->changed.connect(this, [this] { apply_cue_ball_style(); });

    // _apply_carom_colors relies on this order: entries 0 and 1 are the two players' cue balls,
    // entry 2 is the third ball.
    _carom_materials = {plain_material(0xfff8e8), plain_material(0xffd524), plain_material(0xd51e28)};
    build_sim();
    return true;
}

// The constructor calls this first, so texture, material and mesh exist before make_shadows needs
// them. Later calls only swap the image in the shared texture, which restyles all blobs at once
// without new meshes.
void TableView::set_blob_style(double alpha, bool soft) {
    const float a = float(alpha);
    _blob_gradient.stops.clear();
    if (soft)
        _blob_gradient.stops = {{0.0f, {0, 0, 0, a}}, {0.45f, {0, 0, 0, a * 0.55f}}, {1.0f, {0, 0, 0, 0}}};
    else
        _blob_gradient.stops = {{0.0f, {0, 0, 0, a}}, {1.0f, {0, 0, 0, 0}}};
    Image img = radial_gradient_image(_blob_gradient, int(BLOB_GRADIENT_SIZE), int(BLOB_GRADIENT_SIZE));
    if (!_blob_texture) {
        _blob_texture = Texture::from_image(std::move(img), "blob_gradient");
        _blob_texture->set_filter(TextureFilter::LINEAR);
        _blob_texture->set_repeat(false);
        auto m = std::make_shared<StandardMaterial>();
        m->name = "MAT_Ball_Shadow";
        m->unshaded = true;
        m->transparent = true;
        m->cull = CullMode::DISABLED;
        m->albedo_texture = _blob_texture;
        const float side = float(GC::BLOB_DIAMETER_R * C::R);
        _blob_mesh = primitives::plane({side, side}, m);
    } else {
        _blob_texture->set_image(std::move(img));
    }
}

void TableView::make_shadows() {
    for (std::size_t i = 0; i < _balls.size(); ++i) {
        auto* blob = make_child<MeshInstance3D>(fmt::format("Blob_{:02d}", i));
        blob->set_mesh(_blob_mesh);
        blob->set_cast_shadow(false);
        _shadows.push_back(blob);
    }
}

// The drop animator still holds these raw pointers, so setup_drops must run again before the next
// poll or update.
void TableView::free_shadows() {
    for (auto* s : _shadows) remove_child(s);  // the returned owner frees it
    _shadows.clear();
}

// Needed after each change to _balls or _shadows, as the animator keeps its own copies of the
// pointer lists. It also ends running drops and rewinds the log cursor.
void TableView::setup_drops() { drops.setup(_balls, _shadows, &_orient, _pocket_centers()); }

// Snooker meshes get their size baked into the vertices by configure_snooker, so their nodes stay
// at scale 1.
double TableView::node_scale() const { return snooker_mode ? 1.0 : GC::BALL_VISUAL_SCALE; }

void TableView::build_sim() {
    // setup_scene calls this before _set_up becomes true; the filled _balls is what lets that
    // first build through.
    if (!_set_up && _balls.empty()) return;
    sim = std::make_unique<TableSim>();
    sim->table = &layout;
    // The rules read contacts from this log: without it every shot is "no contact".
    sim->log_collisions = true;
    Rack rack;
    if (rack_source) rack = rack_source();
    // An empty rack means the modelled start positions; any other result also makes get_rack
    // prefer the diamond frame.
    diamond_rack = !rack.empty();
    for (int i = 0; i < int(_balls.size()); ++i) {
        Vec2 p = _start[std::size_t(i)];
        auto it = rack.find(i);
        const bool racked = it != rack.end();
        // In pool the cue ball keeps its start position even if the rack lists it; carom and
        // snooker racks may place ball 0 too.
        if (!rack.empty() && (i != 0 || carom_mode || snooker_mode) && racked) p = it->second;
        SimBall& b = sim->add_ball_xy(i, p.x, p.y);
        // Balls the rack leaves out start as pocketed with no pocket. A rack of ids 1 to 9 thus
        // removes balls 10 to 15 from play.
        if (!rack.empty() && i != 0 && !racked) b.pocket(-1, 0.0);
        _orient[std::size_t(i)].reset();
        _balls[std::size_t(i)]->show();
    }
    if (_rack_triangle) _rack_triangle->hide();
    if (_rack_diamond) _rack_diamond->hide();
    _pending.reset();
    hide_cue_ball = false;
    drops.visual_scale = node_scale();
    // The new simulation has a new pocket log, so the cursor must go back to its start; poll by
    // itself notices only a log that became shorter.
    setup_drops();
    carom_player = 0;
    _apply_carom_colors();
    set_game_state(State::AIMING);
    // Nodes are in place before sim_rebuilt goes out, so listeners find the new layout on screen.
    _update_nodes();
    sim_rebuilt.emit();
}

void TableView::reset_game() {
    // The shot number in the log is the size of this list, so numbering starts again at 1.
    shots.clear();
    build_sim();
}

void TableView::set_game_state(State s) {
    // Listeners hear of real changes only. The field is set before the signal, so a handler reads
    // the new state.
    if (s == state) return;
    state = s;
    state_changed.emit(int(s));
}

// Only stores the shot and starts the cue's forward motion; the ball is hit by apply_strike when
// the timer in step_frame runs out. Outside AIMING the call is logged and dropped, so a running
// shot cannot be replaced.
void TableView::strike_cue(const glm::dvec3& direction_scene, double v0, Vec2 offset, double elevation,
                           double visual_elevation, std::optional<ChalkMeta> meta) {
    if (state != State::AIMING) {
        ErrorLog::print(fmt::format("strike_cue ignored: state {}", state_name(state)));
        return;
    }
    strike_offset = offset;
    strike_elevation = elevation;
    // A negative visual elevation means the cue is drawn at the physical one.
    strike_visual_elevation = visual_elevation >= 0.0 ? visual_elevation : elevation;
    Vec2 d = Coords::dir_to_sim(direction_scene);
    const double len = std::hypot(d.x, d.y);
    // A zero direction is passed on unscaled, which avoids a division by zero.
    if (len > 0.0) d = d / len;
    // In IEEE arithmetic -0.0 + 0.0 is +0.0, and other values stay the same.
    d = {d.x + 0.0, d.y + 0.0};  // no "-0.00000" in the shot line
    _pending = Pending{d, v0, offset, elevation, std::move(meta)};
    _strike_timer = GC::CUE_STRIKE_TIME;
    strike_progress = 0.0;
    set_game_state(State::STRIKING);
}

void TableView::apply_strike() {
    if (!_pending || !sim) {
        // With nothing to strike, the state must still leave STRIKING, or no new shot would be
        // accepted.
        set_game_state(State::AIMING);
        return;
    }
    Pending p = std::move(*_pending);
    _pending.reset();
    // A shot the simulation refuses is not recorded, and the player can aim again.
    if (sim->strike(0, p.dir, p.v0, p.offset, p.elevation) != SimError::OK) {
        ErrorLog::print("strike hatasi: " + sim->last_error);
        set_game_state(State::AIMING);
        return;
    }
    shots.push_back(ShotRecord{p.dir, p.v0, p.offset, p.elevation, sim->time, std::move(p.meta)});
    // Refers into shots, so it is valid only until that vector changes; a shot_fired handler has
    // to respect that.
    const ShotRecord& rec = shots.back();
    ErrorLog::print(fmt::format(
        "SHOT #{} dir=({:.5f}, {:.5f}) v0={:.3f} m/s offset=({:.4f}, {:.4f}) elevation={:.1f} derece sim_t={:.3f}",
        shots.size(), rec.dir.x, rec.dir.y, rec.v0, rec.offset.x, rec.offset.y, rec.elevation * 180.0 / M_PI,
        rec.t));
    // The state changes before shot_fired, so its handlers already see SHOOTING.
    set_game_state(State::SHOOTING);
    shot_fired.emit(rec);
}

void TableView::step_frame(double delta) {
    if (animating || !sim) return;
    // The cap limits simulated time after a long frame. The strike timer and the drops below use
    // the uncapped delta and follow real time.
    const double dt = std::min(delta, GC::MAX_FRAME_DT);
    if (state == State::STRIKING) {
        _strike_timer -= delta;
        strike_progress = std::clamp(1.0 - _strike_timer / GC::CUE_STRIKE_TIME, 0.0, 1.0);
        if (_strike_timer <= 0.0) apply_strike();
    }
    const double sdt = dt * time_scale;
    // Keeps each step within MAX_FRAME_DT when time runs faster: a full frame at time_scale 4
    // gives 4 steps. The 1e-9 stops rounding from adding a fifth, and slow motion still takes one
    // step.
    const int n = std::max(1, int(std::ceil(sdt / GC::MAX_FRAME_DT - 1e-9)));
    const double h = sdt / n;
    last_frame_steps = n;
    for (int k = 0; k < n; ++k) {
        sim->advance(h);
        for (int i = 0; i < int(_balls.size()); ++i) {
            const SimBall* b = sim->get_ball(i);
            if (!b || b->state == SimBall::POCKETED) continue;
            // Physics tracks spin but not orientation, so the visible rotation is integrated here
            // after each step. Doing it per step follows changes in spin within a frame.
            _orient[std::size_t(i)].advance(Coords::omega_to_scene(b->wx, b->wy, b->wz), h);
        }
    }
    // Order matters: poll claims newly pocketed balls first, so _update_nodes skips them instead
    // of hiding them, and update then moves them.
    if (drops_enabled) drops.poll(*sim);
    _update_nodes();
    if (drops_enabled) drops.update(delta);
    // Checked last, when nodes and drops already reflect the final step, so rule handlers see a
    // settled table.
    if (state == State::SHOOTING && !sim->balls_moving()) finish_shot();
}

void TableView::_update_nodes() {
    if (!sim) return;
    const double S = node_scale();
    for (int i = 0; i < int(_balls.size()); ++i) {
        // A falling ball's node belongs to the drop animator until its drop ends.
        if (drops.is_active(i)) continue;
        GeometryInstance3D* node = _balls[std::size_t(i)];
        GeometryInstance3D* blob = i < int(_shadows.size()) ? _shadows[std::size_t(i)] : nullptr;
        const SimBall* b = sim->get_ball(i);
        if (!b || b->state == SimBall::POCKETED || (i == 0 && hide_cue_ball)) {
            node->hide();
            if (blob) blob->hide();
            continue;
        }
        node->show();
        // The simulation is flat, so the ball's centre is placed one radius above the table.
        node->set_transform(Transform3D(glm::mat3(_orient[std::size_t(i)].basis * S), to_scene(b->pos(), C::R)));
        if (blob) {
            blob->set_visible(blob_shadows);
            blob->set_position(to_scene(b->pos(), GC::BLOB_HEIGHT));
        }
    }
}

void TableView::finish_shot() {
    if (rules_controlled) {
        shot_settled.emit();
        // A handler of shot_settled may have moved on to PLACING or GAME_OVER; only an untouched
        // state returns to aiming.
        if (state == State::SHOOTING) set_game_state(State::AIMING);
        return;
    }
    const SimBall* cue = sim->get_ball(0);
    // Without rules in control, a pocketed cue ball simply comes back and play goes on.
    if (cue && cue->state == SimBall::POCKETED) respot_cue_ball();
    set_game_state(State::AIMING);
}

// Puts the cue ball back in play at rest. Ball 0 must exist in the simulation, which finish_shot
// checks before calling.
void TableView::respot_cue_ball() {
    std::vector<Vec2> others;
    for (const SimBall& b : sim->balls)
        if (b.id != 0 && b.state != SimBall::POCKETED) others.push_back(b.pos());
    auto clear = [&](Vec2 p) {
        // Applied in addition to ball_placement's own test, so that the 0.1 mm margin holds for
        // every point of the walk.
        for (Vec2 o : others)
            if (std::hypot(o.x - p.x, o.y - p.y) < RESPOT_CLEAR) return false;
        return ball_placement::is_valid(p, layout, others, false);
    };
    // Toward the foot over points on the bed only; with none clear, the
    // free spot nearest the centre.
    std::optional<Vec2> spot;
    Vec2 p = GC::HEAD_SPOT;
    for (int k = 0; k < RESPOT_TRIES && !spot; ++k, p.x += RESPOT_STEP)
        if (clear(p)) spot = p;
    if (!spot) spot = ball_placement::free_spot({0.0, 0.0}, {1.0, 0.0}, layout, others);
    SimBall* cue = sim->get_ball(0);
    cue->px = spot->x;
    cue->py = spot->y;
    cue->set_motion(0, 0, 0, 0, 0);
    // State and pocket index are cleared along with the position, otherwise _update_nodes would go
    // on hiding the ball as pocketed.
    cue->state = SimBall::STATIONARY;
    cue->pocket_index = -1;
    _orient[0].reset();
    // The ball's fields were written from outside, so whatever the simulation has cached no longer
    // matches them.
    sim->invalidate_cache();
    ErrorLog::print(fmt::format("beyaz top yeniden konuldu: ({:.3f}, {:.3f})", spot->x, spot->y));
}

void TableView::revive_ball(int id, Vec2 pos) {
    if (!sim) return;
    // An active drop would make _update_nodes skip this ball, leaving its node in the pocket.
    if (snooker_mode) drops.cancel(id);
    SimBall* b = sim->get_ball(id);
    if (!b) return;
    b->px = pos.x;
    b->py = pos.y;
    b->set_motion(0, 0, 0, 0, 0);
    b->state = SimBall::STATIONARY;
    b->pocket_index = -1;
    if (id >= 0 && id < int(_orient.size())) _orient[std::size_t(id)].reset();
    sim->invalidate_cache();
    _update_nodes();
}

// Shots always strike ball 0, so a change of player swaps the positions and orientations of balls
// 0 and 1 instead of the ball to hit. _apply_carom_colors swaps their materials too, so on screen
// each coloured ball stays where it lay. Calling it with the current player does nothing, which
// matters because a second swap would undo the first.
void TableView::set_carom_player(int player) {
    if (!carom_mode || player == carom_player || !sim) return;
    SimBall* a = sim->get_ball(0);
    SimBall* b = sim->get_ball(1);
    if (a && b) {
        std::swap(a->px, b->px);
        std::swap(a->py, b->py);
        std::swap(_orient[0], _orient[1]);
    }
    // Set before the colours are applied, since they are chosen by this index; it must be 0 or 1.
    carom_player = player;
    sim->invalidate_cache();
    _apply_carom_colors();
    _update_nodes();
}

void TableView::_apply_carom_colors() {
    // Ball 3 is addressed below, so smaller sets are left alone.
    if (_balls.size() < 4) return;
    if (carom_mode) {
        _balls[0]->material_override = _carom_materials[std::size_t(carom_player)];
        // For player 1, ball 0 gets material 1 and ball 1 gets material 0.
        _balls[1]->material_override = _carom_materials[std::size_t(1 - carom_player)];
        _balls[3]->material_override = _carom_materials[2];
        return;
    }
    // Outside carom the object balls return to their model materials; ball 0 is left to the style
    // function, which does nothing in snooker.
    _balls[1]->material_override = nullptr;
    _balls[3]->material_override = nullptr;
    apply_cue_ball_style();
}

void TableView::apply_cue_ball_style() {
    if (carom_mode || snooker_mode || _balls.empty()) return;
    const CueBallStyle s = cue_ball_settings->style();
    // A null override lets the model's own material show, which is the plain ball.
    _balls[0]->material_override = s == CueBallStyle::PLAIN ? nullptr : _cue_materials->get_material(s);
}

// Swaps the whole ball set together with its start positions, orientations, shadows and drops. The
// simulation is not rebuilt here, so build_sim has to follow before the new set is played. Needs a
// finished setup_scene, because the pool set and the Balls node come from there.
void TableView::configure_snooker(bool on) {
    if (snooker_mode == on || !_set_up) return;
    snooker_mode = on;
    _balls_root->set_visible(!on);
    // The model is loaded on the first switch to snooker and then kept hidden for later use.
    if (on && _snooker_balls.empty()) {
        std::string error;
        auto model = model_scene::load_instance(Paths::res(SNOOKER_MODEL).string(), &error);
        if (!model) {
            ErrorLog::error("TableView: snooker balls: " + error);
        } else {
            model->set_name("SnookerBalls");
            _snooker_root = parent()->add_child(std::move(model));
            for (int i = 0; i < SNOOKER_BALLS; ++i) {
                const std::string name = fmt::format("Snooker_Ball_{:02d}", i);
                auto* n = dynamic_cast<MeshInstance3D*>(find_below(_snooker_root, name));
                if (!n) {
                    ErrorLog::error("TableView: " + std::string(SNOOKER_MODEL) + " has no " + name);
                    // Leaves the list either empty or with all 22 balls, which the test for a
                    // usable set below depends on.
                    _snooker_balls.clear();
                    break;
                }
                if (n->mesh()) {
                    // The scaling goes into a duplicate, so a mesh shared by several balls is not
                    // scaled more than once.
                    auto mesh = n->mesh()->duplicate();
                    mesh->scale_vertices(float(SNOOKER_SCALE));
                    n->set_mesh(mesh);
                }
                // Positions use the same factor as the vertices, which keeps the spacing in
                // proportion to the ball size.
                n->set_position(n->position() * float(SNOOKER_SCALE));
                _snooker_balls.push_back(n);
            }
        }
    }
    if (_snooker_root) _snooker_root->set_visible(on);
    if (on && !_snooker_balls.empty()) {
        _balls = _snooker_balls;
        _start.clear();
        for (auto* n : _balls) _start.push_back(to_table(n->position()));
    } else {
        _balls = _pool_balls;
        _start = _pool_start;
    }
    _orient.assign(_balls.size(), BallOrientation{});
    // The sets have 16 and 22 balls, so the blobs are made anew to keep one per ball id.
    free_shadows();
    make_shadows();
    drops.visual_scale = node_scale();
    setup_drops();
}

GeometryInstance3D* TableView::get_ball_node(int id) const {
    return id >= 0 && id < int(_balls.size()) ? _balls[std::size_t(id)] : nullptr;
}

GeometryInstance3D* TableView::get_blob_node(int id) const {
    return id >= 0 && id < int(_shadows.size()) ? _shadows[std::size_t(id)] : nullptr;
}

Node3D* TableView::get_rack() const {
    // Carom and snooker use no rack frame, so callers must expect null; it also comes back when
    // the scene has no triangle to fall back on.
    if (carom_mode || snooker_mode) return nullptr;
    if (diamond_rack && _rack_diamond) return _rack_diamond;
    return _rack_triangle;
}

// One centre per pocket, in pocket order, because the drop animator looks them up by a ball's
// pocket_index. The midpoint of the pocket's two points serves as a fallback; a hole with the same
// index replaces it with the middle of its bounds, so points at (0, 0) and (0.1, 0.1) alone give
// (0.05, 0.05).
std::vector<Vec2> TableView::_pocket_centers() const {
    std::vector<Vec2> out;
    for (std::size_t p = 0; p < layout.pockets.size(); ++p) {
        const Pocket& pk = layout.pockets[p];
        Vec2 c{(pk.ax + pk.bx) * 0.5, (pk.ay + pk.by) * 0.5};
        for (const Hole& h : layout.holes)
            if (h.pocket_index == int(p)) c = {(h.lo_x + h.hi_x) * 0.5, (h.lo_y + h.hi_y) * 0.5};
        out.push_back(c);
    }
    return out;
}

glm::dvec3 TableView::cue_ball_scene() const {
    const SimBall* b = sim ? sim->get_ball(0) : nullptr;
    // Before a simulation exists, the table's origin at ball height stands in, so callers always
    // get a usable point.
    return b ? Coords::vec_to_scene(b->px, b->py, C::R) : Coords::vec_to_scene(0.0, 0.0, C::R);
}

}  // namespace velk
