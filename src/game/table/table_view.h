#pragma once
// The live table: owns the simulation, builds it for every rack, steps it
// each frame, turns the simulated balls into ball and shadow nodes, feeds
// the pocket drops, runs the play states and performs every strike.
//
// Scene contract: siblings `Balls` (Ball_00 .. Ball_15 at their racked
// places in model units) and optionally `Racks` (Rack_Triangle,
// Rack_Diamond); the parent is the game scene root, where the snooker set
// is added. The shadow discs are the view's own children.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/render/gradient.h"
#include "engine/scene/node_3d.h"
#include "game/chalk/chalk_state.h"
#include "game/table/ball_orientation.h"
#include "game/table/cue_ball_style.h"
#include "game/table/pocket_drop.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"
#include "physics/vec2.h"

namespace velk {

// One fired shot, in table axes.
struct ShotRecord {
    Vec2 dir;              // unit stroke direction
    double v0 = 0.0;       // m/s
    Vec2 offset;           // tip offset on the ball face, m (x right of the stroke, y up)
    double elevation = 0;  // rad, as the physics used it
    double t = 0;          // simulation time of the strike
    std::optional<ChalkMeta> meta;  // the chalk evaluation handed in, if any
};

class TableView : public Node3D {
public:
    enum class State : int { AIMING = 0, STRIKING = 1, SHOOTING = 2, PLACING = 3, GAME_OVER = 4 };
    // A rack: ball id to table position.
    using Rack = std::map<int, Vec2>;

    static constexpr float BLOB_GRADIENT_SIZE = 128;
    static constexpr double SNOOKER_SCALE = C::R / 0.02625;
    static constexpr const char* SNOOKER_MODEL = "models/balls_snooker.glb";

    TableView();
    ~TableView() override;

    // --- what other parts read and set ---
    std::unique_ptr<TableSim> sim;  // a new object after every build
    TableLayout layout;
    State state = State::AIMING;
    std::deque<ShotRecord> shots;  // since the last reset_game; records keep their address
    double time_scale = 1.0;
    double strike_start_gap;
    double strike_progress = 0.0;
    Vec2 strike_offset;
    double strike_elevation = 0.0;
    double strike_visual_elevation = 0.0;
    bool rules_controlled = false;
    bool hide_cue_ball = false;
    bool drops_enabled = true;
    PocketDrop drops;
    bool animating = false;
    bool blob_shadows = true;
    std::shared_ptr<CueBallSettings> cue_ball_settings;
    std::function<Rack()> rack_source;
    bool snooker_mode = false;
    bool carom_mode = false;
    int carom_player = 0;
    bool diamond_rack = false;
    int last_frame_steps = 0;  // simulation steps of the last frame step

    Signal<int> state_changed;
    Signal<const ShotRecord&> shot_fired;
    Signal<> shot_settled;
    Signal<> sim_rebuilt;

    // Only in AIMING (otherwise ignored with a console line naming the
    // state); the strike is applied CUE_STRIKE_TIME later by the frame step.
    // A visual elevation below 0 means the physics one.
    void strike_cue(const glm::dvec3& direction_scene, double v0, Vec2 offset, double elevation = 0.0,
                    double visual_elevation = -1.0, std::optional<ChalkMeta> meta = std::nullopt);
    void revive_ball(int id, Vec2 pos);
    void set_game_state(State s);
    void reset_game();
    void build_sim();
    void set_carom_player(int player);
    void configure_snooker(bool on);
    void _apply_carom_colors();
    GeometryInstance3D* get_ball_node(int id) const;
    GeometryInstance3D* get_blob_node(int id) const;
    // The rack frame to animate, or null (carom, snooker, none in the scene).
    Node3D* get_rack() const;
    void sync_nodes() { _update_nodes(); }
    void _update_nodes();
    std::vector<Vec2> _pocket_centers() const;
    bool is_aiming() const { return state == State::AIMING; }
    glm::dvec3 cue_ball_scene() const;
    void set_blob_style(double alpha, bool soft);
    // One frame of the view (what its frame callback runs).
    void step_frame(double delta);

    // Whether the scene contract held and the view was set up.
    bool is_set_up() const { return _set_up; }
    int ball_count() const { return int(_balls.size()); }
    const std::vector<BallOrientation>& orientations() const { return _orient; }
    const std::vector<Vec2>& start_positions() const { return _start; }

protected:
    void _ready() override;
    void _process(double delta) override { step_frame(delta); }

private:
    struct Pending {
        Vec2 dir;
        double v0 = 0.0;
        Vec2 offset;
        double elevation = 0.0;
        std::optional<ChalkMeta> meta;
    };

    bool setup_scene();
    void make_shadows();
    void free_shadows();
    void setup_drops();
    void apply_strike();
    void finish_shot();
    void respot_cue_ball();
    void apply_cue_ball_style();
    double node_scale() const;

    bool _set_up = false;
    std::vector<GeometryInstance3D*> _balls;
    std::vector<GeometryInstance3D*> _shadows;
    std::vector<BallOrientation> _orient;
    std::vector<Vec2> _start;
    std::optional<Pending> _pending;
    double _strike_timer = 0.0;
    Node3D* _rack_triangle = nullptr;
    Node3D* _rack_diamond = nullptr;
    Node3D* _balls_root = nullptr;
    std::vector<GeometryInstance3D*> _pool_balls;
    std::vector<Vec2> _pool_start;
    Node3D* _snooker_root = nullptr;
    std::vector<GeometryInstance3D*> _snooker_balls;
    std::unique_ptr<CueBallMaterials> _cue_materials;
    std::array<MaterialRef, 3> _carom_materials{};
    Gradient _blob_gradient;
    MeshRef _blob_mesh;
    TextureRef _blob_texture;
};

}  // namespace velk
