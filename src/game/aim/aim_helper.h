#pragma once
// The aiming guide: while a shot is aimed, the cue ball's path to the first
// thing it meets, a ring for the ghost ball there and, by the aid level,
// the short lines after a ball contact or the rebound after a cushion. An
// illegal first ball makes the end of the line and the ring pulse dark red.
// It also shows the computer's pretend aim and the online opponent's aim.
// The mesh is rebuilt every frame in table coordinates lifted just above
// the ball centres; unshaded, vertex-coloured, blended, drawn over the scene.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/node_3d.h"
#include "game/aim/aim_path.h"

namespace velk {

class GameScene;
class ImmediateMesh;
class ShotInput;
class StandardMaterial;
class TableView;

class AimHelper : public MeshInstance3D, public GameHost::AimGuide {
public:
    static constexpr bool SHOW_REFLECTION = true;
    static constexpr double REFLECTION_MAX = 0.5;
    static constexpr int REFLECTION_STEPS = 8;
    static constexpr double RING_STROKE_PX = 1.5;
    static constexpr int RING_SEGMENTS = 64;
    static constexpr glm::dvec4 LINE_COLOR{1, 1, 1, 0.5};

    AimHelper();
    ~AimHelper() override;

    bool help_enabled = true;
    bool remote_aim_visible = false;
    bool theatre_on = false;
    double theatre_alpha = 1.0;
    AimEvent last_event;  // the last probe from the cue ball
    PostContact last_post;
    struct Reflection {
        Vec2 dir;
        double length = 0.0;
    };
    std::optional<Reflection> last_reflection;
    bool first_contact_illegal = false;
    bool mobile_style = false;
    double core_px = 0.0;
    double ring_px = RING_STROKE_PX;
    double ring_alpha = 1.0;

    // The probe from the cue ball along the current aim, run only when the
    // table, the aim or the level changed since the last one.
    void compute_path() override;
    std::optional<AimEvent> last_path() const override { return last_event; }
    int aid_level() const;
    // One frame of the guide (what the frame callback runs); t: seconds since start.
    void update(double t);

    AimPath& probe() { return _probe; }
    ImmediateMesh& immediate() const { return *_imesh; }
    // What the last frame drew: line vertices, core and halo triangle vertices.
    int line_vertices() const { return int(_lines.size()); }
    int core_vertices() const { return int(_core.size()); }
    int halo_vertices() const { return int(_halo.size()); }
    struct Vertex {
        glm::dvec3 p;
        glm::dvec4 c;
    };
    const std::vector<Vertex>& lines() const { return _lines; }
    const std::vector<Vertex>& core() const { return _core; }
    const std::vector<Vertex>& halo() const { return _halo; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    struct Key {
        Vec2 cue, dir;
        int level = 0;
        const TableLayout* layout = nullptr;
        std::vector<std::pair<int, Vec2>> others;
        bool operator==(const Key&) const = default;
    };

    GameScene* scene() const;
    double px_per_m(Vec2 c) const;
    void line(Vec2 a, Vec2 b, glm::dvec4 ca, glm::dvec4 cb);
    void faded_line(Vec2 a, Vec2 b, double m);
    void ring(Vec2 c, glm::dvec4 q, bool warn);
    void band(std::vector<Vertex>& out, Vec2 c, double r0, double r1, glm::dvec4 col);
    void slash(std::vector<Vertex>& out, Vec2 c, double half_thick, double half_len, glm::dvec4 col);
    void emit();

    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    AimPath _probe;
    std::optional<Key> _key;
    Key _scratch;
    double _clock = 0.0;
    std::shared_ptr<ImmediateMesh> _imesh;
    std::shared_ptr<StandardMaterial> _mat;
    std::vector<Vertex> _lines, _core, _halo;
};

}  // namespace velk
