#pragma once
// The pocket call's markers on the table: a neon ring in each pocket while a
// pocket must be called, a ring under each callable ball while a ball must
// be called, and a beam of light over the called pocket. They fade, follow
// the hovered and the called pocket, flash once on a call and pulse harder
// during the warning after a refused shot. The nodes are the pocket call's
// children, made when first needed; each frame only their shader parameters,
// visibilities and the ball rings' places change.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk {

class MeshInstance3D;
class PocketCall;
class ShaderMaterial;
struct ShaderSource;

class CallMarkers {
public:
    static constexpr const char* NEON_SHADER = "shaders/pocket_neon.glsl";
    static constexpr const char* BEAM_SHADER = "shaders/pocket_beam.glsl";

    struct PocketMark {
        std::string name;
        MeshInstance3D* node = nullptr;
        std::shared_ptr<ShaderMaterial> material;
        double vis = 0.0, mode = 0.0, hov = 0.0, burst = -1.0;
    };
    struct BallMark {
        MeshInstance3D* node = nullptr;
        std::shared_ptr<ShaderMaterial> material;
        double vis = 0.0;
    };

    // Counters of the last step, for inspection.
    int last_drawn = 0;        // pocket squares with vis > 0.02
    int ball_marks_drawn = 0;  // visible ball rings
    double beam_on = 0.0;
    double t = 0.0;

    // The pocket call's frame step continued (delta already capped).
    void step(PocketCall& call, double delta);
    // Forgets the last called pocket seen and a burst waiting to start.
    void forget();

    const std::vector<PocketMark>& pocket_marks() const { return _pockets; }
    const std::map<int, BallMark>& ball_marks() const { return _balls; }
    MeshInstance3D* beam() const { return _beam; }
    std::shared_ptr<ShaderMaterial> beam_material() const { return _beam_material; }
    // The per-pocket phase offset's hash (any stable text hash).
    static unsigned stable_hash(const std::string& text);

private:
    void make_pockets(PocketCall& call);
    void step_balls(PocketCall& call, double delta);
    void step_beam(PocketCall& call, double delta);
    std::shared_ptr<ShaderMaterial> neon_material();

    std::vector<PocketMark> _pockets;
    int _pockets_version = -1;
    std::map<int, BallMark> _balls;
    MeshInstance3D* _beam = nullptr;
    std::shared_ptr<ShaderMaterial> _beam_material;
    std::shared_ptr<ShaderSource> _neon_source;
    std::string _last_called;
    std::string _burst_waiting;
};

}  // namespace velk
