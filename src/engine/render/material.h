#pragma once
// Materials: the standard physically based one and shader materials that
// carry a fragment body of the project's own with named parameters.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "engine/render/texture.h"

namespace velk {

enum class CullMode { BACK, FRONT, DISABLED };
enum class BlendMode { MIX, ADD };

class Material {
public:
    enum class Kind { STANDARD, SHADER };
    virtual ~Material() = default;
    virtual Kind kind() const = 0;
    virtual std::shared_ptr<Material> duplicate() const = 0;

    std::string name;
    int render_priority = 0;   // lower draws first within its pass
    bool transparent = false;  // alpha blended, drawn after the opaque pass
    BlendMode blend = BlendMode::MIX;
    CullMode cull = CullMode::BACK;
    bool unshaded = false;
    bool no_depth_test = false;
    bool depth_write = true;  // transparent materials never write depth
};

using MaterialRef = std::shared_ptr<Material>;

class StandardMaterial : public Material {
public:
    Kind kind() const override { return Kind::STANDARD; }
    std::shared_ptr<Material> duplicate() const override { return std::make_shared<StandardMaterial>(*this); }
    std::shared_ptr<StandardMaterial> copy() const { return std::make_shared<StandardMaterial>(*this); }

    glm::vec4 albedo{1.0f};  // linear colour; alpha used when transparent
    TextureRef albedo_texture;
    bool vertex_color_use_as_albedo = false;
    float metallic = 0.0f;
    float roughness = 1.0f;
    float specular = 0.5f;  // strength of the specular lobe (0 = none)
    bool specular_disabled = false;
    bool clearcoat_enabled = false;
    float clearcoat = 1.0f;
    float clearcoat_roughness = 0.5f;
    bool emission_enabled = false;
    glm::vec3 emission{0.0f};
    float emission_energy = 1.0f;
    bool receive_shadows = true;
};

using ShaderParam = std::variant<float, int, glm::vec2, glm::vec3, glm::vec4, TextureRef>;

// A fragment body of the project's own. The source declares its parameters as
// GLSL uniforms and defines `void fragment()`, which may write ALBEDO, ALPHA,
// EMISSION, ROUGHNESS, METALLIC and SPECULAR and read UV, UV2, COLOR, NORMAL,
// LOCAL_POS, LOCAL_NORMAL, WORLD_POS, VIEW_DIR and TIME. With `unshaded` set
// on the material the result is ALBEDO + EMISSION, unlit.
struct ShaderSource {
    std::string code;
    std::string path;
    ResourceStamp stamp;
};

class ShaderMaterial : public Material {
public:
    Kind kind() const override { return Kind::SHADER; }
    std::shared_ptr<Material> duplicate() const override { return std::make_shared<ShaderMaterial>(*this); }

    std::shared_ptr<ShaderSource> shader;
    void set_shader_parameter(const std::string& key, ShaderParam value) { params[key] = std::move(value); }
    const ShaderParam* get_shader_parameter(const std::string& key) const {
        auto it = params.find(key);
        return it == params.end() ? nullptr : &it->second;
    }
    std::map<std::string, ShaderParam> params;
};

// Reads a shader body from a file; null with a text in error when it fails.
std::shared_ptr<ShaderSource> load_shader_source(const std::string& path, std::string* error = nullptr);

}  // namespace velk
