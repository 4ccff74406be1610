/*
 * Holds the GLSL text of the GL passes as string pieces that are joined into programs before
 * compiling, so a piece can use only what an earlier piece declares. A scene program pairs
 * SCENE_VERTEX with SCENE_FRAGMENT_COMMON followed by one of two main functions, which fill a
 * SurfaceData and hand it to shade(). Lighting is worked out in linear colour and written gamma
 * encoded, so the blur and post pieces work on encoded values. The far blur stores colour
 * multiplied by its amount, and the post pass divides by that amount again; both get it from
 * far_amount(), so they agree on which pixels blur.
 */
#include "engine/render/gl_shaders.h"

namespace velk::gl_shaders {

// The attribute locations 0 to 4 are the contract with the vertex buffers. View space looks down
// negative Z, so v_view_depth is -view.z and grows away from the camera; shadow_factor() compares
// it with the split ends. A vertex at view z -12 has depth 12, and with several splits ending at
// 10, 30 and beyond it falls in split 1. The normal has a matrix of its own because a model matrix
// with uneven scale would tilt it. Interpolation shortens unit vectors, so the fragment mains
// normalise v_normal again. The local position and normal pass through untransformed for shader
// materials.
const char* const SCENE_VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec2 a_uv2;
layout(location = 4) in vec4 a_color;

uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view;
uniform mat4 u_projection;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec2 v_uv2;
out vec4 v_color;
out vec3 v_local_pos;
out vec3 v_local_normal;
out float v_view_depth;

void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    vec4 view = u_view * world;
    v_world = world.xyz;
    v_normal = normalize(u_normal_matrix * a_normal);
    v_uv = a_uv;
    v_uv2 = a_uv2;
    v_color = a_color;
    v_local_pos = a_position;
    v_local_normal = a_normal;
    v_view_depth = -view.z;
    gl_Position = u_projection * view;
}
)";

// Compiled per variant with DIR_COUNT, OMNI_COUNT, SHADOWS, ENV_MODE and the
// material's M_TEXTURE, M_VERTEX_COLOR, M_CLEARCOAT, M_SPECULAR, M_UNSHADED
// defined: a software rasteriser runs every branch, taken or not, so what a
// draw does not use is left out of its program.
const char* const SCENE_FRAGMENT_COMMON = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec2 v_uv2;
in vec4 v_color;
in vec3 v_local_pos;
in vec3 v_local_normal;
in float v_view_depth;

layout(location = 0) out vec4 frag_color;

const float PI = 3.14159265;
const int MAX_DIR = 4;
const int MAX_OMNI = 8;

uniform vec3 u_camera_pos;
uniform float u_time;
// Only the lights that reach the draw (see DrawLights in the backend).
uniform int u_dir_count;
uniform vec3 u_dir_direction[MAX_DIR];
uniform vec3 u_dir_color[MAX_DIR];
uniform float u_dir_specular[MAX_DIR];
uniform int u_shadow_light;       // directional index with the shadow map, -1 none
uniform int u_omni_count;
uniform vec3 u_omni_position[MAX_OMNI];
uniform vec3 u_omni_color[MAX_OMNI];
uniform float u_omni_range[MAX_OMNI];
uniform float u_omni_attenuation[MAX_OMNI];
uniform float u_omni_specular[MAX_OMNI];

uniform highp sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_matrix[4];
uniform vec4 u_shadow_split_far;
uniform int u_shadow_splits;
uniform vec4 u_shadow_texel;      // texel size, normal offset per split in world units
uniform int u_receive_shadows;
uniform float u_opacity;          // 1 - the instance's transparency

uniform vec3 u_ambient;
uniform vec3 u_env_color;
uniform sampler2D u_env_map;
uniform float u_env_max_lod;
uniform float u_env_energy;
uniform vec3 u_env_fit[9];   // ENV_MODE 3: the blurred panorama as a function of the direction, energy in

vec3 to_linear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 to_srgb(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }

vec2 equirect_uv(vec3 d) {
    d = normalize(d);
    return vec2(atan(d.x, -d.z) / (2.0 * PI) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / PI);
}

float shadow_factor(vec3 n, vec3 l) {
    if (u_shadow_light < 0 || u_receive_shadows == 0) return 1.0;
    int split = 0;
    if (u_shadow_splits > 1) {
        if (v_view_depth > u_shadow_split_far.x) split = 1;
        if (v_view_depth > u_shadow_split_far.y) split = 2;
        if (v_view_depth > u_shadow_split_far.z) split = 3;
    }
    float far_end = u_shadow_splits > 1 ? u_shadow_split_far[split] : u_shadow_split_far.x;
    if (v_view_depth > far_end) return 1.0;
    float slope = clamp(1.0 - dot(n, l), 0.0, 1.0);
    vec3 p = v_world + n * u_shadow_texel[split] * (0.5 + 1.5 * slope);
    vec4 sc = u_shadow_matrix[split] * vec4(p, 1.0);
    vec3 c = sc.xyz / sc.w;
    if (c.z >= 1.0) return 1.0;
    vec4 bounds = vec4(0.0, 0.0, 1.0, 1.0);
    if (u_shadow_splits > 1) {
        vec2 cell = vec2(float(split - (split / 2) * 2), float(split / 2)) * 0.5;
        bounds = vec4(cell, cell + vec2(0.5));
    }
    if (c.x <= bounds.x || c.y <= bounds.y || c.x >= bounds.z || c.y >= bounds.w) return 1.0;
    vec2 texel = vec2(1.0) / vec2(textureSize(u_shadow_map, 0));
    float s = 0.0;
    s += texture(u_shadow_map, vec3(c.xy + vec2(-0.5, -0.5) * texel, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2( 0.5, -0.5) * texel, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2(-0.5,  0.5) * texel, c.z));
    s += texture(u_shadow_map, vec3(c.xy + vec2( 0.5,  0.5) * texel, c.z));
    return s * 0.25;
}

float d_ggx(float ndh, float a) {
    float a2 = a * a;
    float d = ndh * ndh * (a2 - 1.0) + 1.0;
    return a2 / (PI * d * d + 1e-7);
}

float v_smith(float ndv, float ndl, float a) {
    float k = a * 0.5;
    return 0.25 / ((ndv * (1.0 - k) + k) * (ndl * (1.0 - k) + k) + 1e-6);
}

vec3 f_schlick(vec3 f0, float vdh) {
    return f0 + (vec3(1.0) - f0) * pow(1.0 - vdh, 5.0);
}

// Split-sum approximation of the environment BRDF.
vec2 env_brdf(float ndv, float roughness) {
    const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
    const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
    vec4 r = roughness * c0 + c1;
    float a004 = min(r.x * r.x, exp2(-9.28 * ndv)) * r.x + r.y;
    return vec2(-1.04, 1.04) * a004 + r.zw;
}

vec3 environment(vec3 dir, float roughness) {
#if ENV_MODE == 1
    return u_env_color;
#elif ENV_MODE == 2
    return textureLod(u_env_map, equirect_uv(dir), roughness * u_env_max_lod).rgb * u_env_energy;
#elif ENV_MODE == 3
    vec3 d = normalize(dir);
    return u_env_fit[0] + u_env_fit[1] * d.x + u_env_fit[2] * d.y + u_env_fit[3] * d.z +
           u_env_fit[4] * (d.x * d.y) + u_env_fit[5] * (d.y * d.z) + u_env_fit[6] * (d.x * d.z) +
           u_env_fit[7] * (d.x * d.x - d.z * d.z) + u_env_fit[8] * (3.0 * d.y * d.y - 1.0);
#else
    return vec3(0.0);
#endif
}

struct SurfaceData {
    vec3 albedo;      // linear
    float alpha;
    float metallic;
    float roughness;
    float specular;
    float clearcoat;  // 0: none
    float clearcoat_roughness;
    vec3 emission;    // linear
};

// with_specular is a constant at every call: false where no light of the kind
// has a specular share, so its terms are compiled out.
void light_contribution(SurfaceData s, vec3 n, vec3 v, vec3 l, vec3 radiance, float specular_scale,
                        bool with_specular, inout vec3 diffuse, inout vec3 specular) {
    float ndl = max(dot(n, l), 0.0);
    if (ndl <= 0.0) return;
    float ndv = max(dot(n, v), 1e-4);
    vec3 h = normalize(l + v);
    float ndh = max(dot(n, h), 0.0);
    float vdh = max(dot(v, h), 0.0);
    diffuse += radiance * ndl;
#if !M_SPECULAR
    return;
#endif
    if (!with_specular) return;
    vec3 f0 = mix(vec3(0.16 * s.specular * s.specular), s.albedo, s.metallic);
    float a = max(s.roughness * s.roughness, 0.002);
    vec3 brdf = d_ggx(ndh, a) * v_smith(ndv, ndl, a) * f_schlick(f0, vdh);
#if M_CLEARCOAT
    if (s.clearcoat > 0.0) {
        float ac = max(s.clearcoat_roughness * s.clearcoat_roughness, 0.002);
        float fc = 0.04 + 0.96 * pow(1.0 - vdh, 5.0);
        brdf = brdf * (1.0 - fc * s.clearcoat) + vec3(d_ggx(ndh, ac) * v_smith(ndv, ndl, ac) * fc * s.clearcoat);
    }
#endif
    specular += brdf * radiance * ndl * PI * specular_scale;
}

vec3 shade(SurfaceData s, vec3 n) {
    vec3 v = normalize(u_camera_pos - v_world);
    if (dot(n, v) < 0.0 && !gl_FrontFacing) n = -n;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
#if DIR_COUNT > 0
#if SHADOWS
    float shadow = shadow_factor(n, -u_dir_direction[u_shadow_light]);
#endif
    for (int i = 0; i < DIR_COUNT; ++i) {
        vec3 l = -u_dir_direction[i];
#if SHADOWS
        float sh = (i == u_shadow_light) ? shadow : 1.0;
#else
        float sh = 1.0;
#endif
        light_contribution(s, n, v, l, u_dir_color[i] * sh, u_dir_specular[i] * 2.0, DIR_SPECULAR != 0,
                           diffuse, specular);
    }
#endif
#if OMNI_COUNT > 0
    for (int i = 0; i < OMNI_COUNT; ++i) {
        vec3 d = u_omni_position[i] - v_world;
        float dist = length(d);
        if (dist >= u_omni_range[i]) continue;
        float att = pow(max(1.0 - dist / u_omni_range[i], 0.0), u_omni_attenuation[i]);
        light_contribution(s, n, v, d / max(dist, 1e-5), u_omni_color[i] * att, u_omni_specular[i] * 2.0,
                           OMNI_SPECULAR != 0, diffuse, specular);
    }
#endif
    vec3 reflection = vec3(0.0);
#if ENV_MODE != 0
    float ndv = max(dot(n, v), 1e-4);
    vec3 f0 = mix(vec3(0.16 * s.specular * s.specular), s.albedo, s.metallic);
    vec3 r = reflect(-v, n);
    vec2 ab = env_brdf(ndv, s.roughness);
    reflection = environment(r, s.roughness) * (f0 * ab.x + ab.y);
#if M_CLEARCOAT
    if (s.clearcoat > 0.0) {
        float fc = 0.04 + 0.96 * pow(1.0 - ndv, 5.0);
        reflection = reflection * (1.0 - fc * s.clearcoat) +
                     environment(r, s.clearcoat_roughness) * fc * s.clearcoat;
    }
#endif
#endif
    vec3 base = s.albedo * (1.0 - s.metallic);
    return base * (diffuse + u_ambient) + specular + reflection + s.emission;
}
)";

// Goes after SCENE_FRAGMENT_COMMON, which supplies the inputs, shade() and the gamma helpers.
// Factors are multiplied while still gamma encoded and converted once: an albedo of 0.5 over a
// texel of 0.8 gives 0.4, about 0.133 linear. The plain branch takes its colour from
// u_albedo_linear but its alpha from u_albedo, so both uniforms have to be set from the same
// colour. Alpha is never gamma converted and the colour is not multiplied by it, so blending must
// expect straight alpha. There is no tone mapping: to_srgb() clips linear values above 1.
const char* const STANDARD_FRAGMENT_MAIN = R"(
uniform vec4 u_albedo;
uniform vec3 u_albedo_linear;  // u_albedo's colour made linear
uniform sampler2D u_albedo_texture;
uniform float u_metallic;
uniform float u_roughness;
uniform float u_specular;
uniform float u_clearcoat;
uniform float u_clearcoat_roughness;
uniform vec3 u_emission;       // linear

void main() {
    // Colours, vertex colours and 8-bit textures are all sRGB: mixed, then made
    // linear. A plain colour comes linear already: a software rasteriser would
    // work out the same powers again for every pixel.
#if M_VERTEX_COLOR || M_TEXTURE
    vec4 c0 = u_albedo;
#if M_VERTEX_COLOR
    c0 *= v_color;
#endif
#if M_TEXTURE
    c0 *= texture(u_albedo_texture, v_uv);
#endif
    vec4 base = vec4(to_linear(c0.rgb), c0.a);
#else
    vec4 base = vec4(u_albedo_linear, u_albedo.a);
#endif
    SurfaceData s;
    s.albedo = base.rgb;
    s.alpha = base.a;
    s.metallic = u_metallic;
    s.roughness = clamp(u_roughness, 0.0, 1.0);
    s.specular = u_specular;
    s.clearcoat = u_clearcoat;
    s.clearcoat_roughness = u_clearcoat_roughness;
    s.emission = u_emission;
#if M_UNSHADED
    vec3 c = s.albedo + s.emission;
#else
    vec3 c = shade(s, normalize(v_normal));
#endif
    frag_color = vec4(to_srgb(c), s.alpha * u_opacity);
}
)";

// These are plain globals through which a material's fragment() body and SHADER_MATERIAL_MAIN
// exchange values. The order in the program is this piece, then the body, then the main that calls
// it. The globals have no initial values, so a new built-in needs a declaration here and an
// assignment in main before fragment() runs. Only ALBEDO, ALPHA, EMISSION, ROUGHNESS, METALLIC,
// SPECULAR and NORMAL are read back; a write to UV, COLOR, VIEW_DIR or TIME changes nothing beyond
// the body itself. A body cannot declare another global under one of these names.
const char* const SHADER_MATERIAL_PRELUDE = R"(
vec3 ALBEDO;
float ALPHA;
vec3 EMISSION;
float ROUGHNESS;
float METALLIC;
float SPECULAR;
vec2 UV;
vec2 UV2;
vec4 COLOR;
vec3 NORMAL;
vec3 LOCAL_POS;
vec3 LOCAL_NORMAL;
vec3 WORLD_POS;
vec3 VIEW_DIR;
float TIME;
)";

// Defaults are set before fragment(), so a body that assigns nothing gives a rough, opaque white
// surface. ALBEDO and EMISSION are taken as gamma encoded, unlike the standard material's
// u_emission, which is linear already: an ALBEDO of 0.5 becomes about 0.218. EMISSION may exceed 1
// and is clipped only on output. NORMAL goes to shade() exactly as the body leaves it, so a body
// that changes it must keep it at unit length. The clearcoat fields are zeroed because SurfaceData
// has no defaults and shade() may read them. With M_UNSHADED the roughness, metallic, specular and
// normal results have no effect.
const char* const SHADER_MATERIAL_MAIN = R"(
void main() {
    ALBEDO = vec3(1.0);
    ALPHA = 1.0;
    EMISSION = vec3(0.0);
    ROUGHNESS = 1.0;
    METALLIC = 0.0;
    SPECULAR = 0.5;
    UV = v_uv;
    UV2 = v_uv2;
    COLOR = v_color;
    NORMAL = normalize(v_normal);
    LOCAL_POS = v_local_pos;
    LOCAL_NORMAL = normalize(v_local_normal);
    WORLD_POS = v_world;
    VIEW_DIR = normalize(u_camera_pos - v_world);
    TIME = u_time;
    fragment();
    SurfaceData s;
    s.albedo = to_linear(ALBEDO);
    s.alpha = clamp(ALPHA, 0.0, 1.0);
    s.metallic = METALLIC;
    s.roughness = clamp(ROUGHNESS, 0.0, 1.0);
    s.specular = SPECULAR;
    s.clearcoat = 0.0;
    s.clearcoat_roughness = 0.0;
    s.emission = to_linear(EMISSION);
#if M_UNSHADED
    vec3 c = s.albedo + s.emission;
#else
    vec3 c = shade(s, NORMAL);
#endif
    frag_color = vec4(to_srgb(c), s.alpha * u_opacity);
}
)";

// Applies the model matrix first, as SCENE_VERTEX does, so a caster lands where the scene pass
// draws it; a change to how one shader places vertices has to be made in the other too, or shadows
// come away from their objects. Only attribute 0 is read, so the scene's vertex layout can be
// reused. u_shadow_matrix must lead to the same spot in 0 to 1 texture coordinates. With several
// splits that includes a quarter of the map: shadow_factor() looks for split 3 in the cell from
// (0.5, 0.5) to (1, 1).
const char* const DEPTH_VERTEX = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_light_view_proj;
void main() { gl_Position = u_light_view_proj * (u_model * vec4(a_position, 1.0)); }
)";

// The colour is a constant because the shadow lookup compares depth alone, and the rasteriser
// writes depth by itself as long as gl_FragDepth is left untouched. Nothing is discarded and no
// texture is read, so a caster drawn with this shader shadows with its full geometry, whatever its
// albedo texture's alpha or its material's ALPHA says.
const char* const DEPTH_FRAGMENT = R"(
layout(location = 0) out vec4 frag_color;
void main() { frag_color = vec4(1.0); }
)";

// Builds one oversized triangle from gl_VertexID, with no vertex attributes. Vertices 0, 1 and 2
// get p = (0,0), (2,0) and (0,2), which become clip positions (-1,-1), (3,-1) and (-1,3); clipping
// leaves the whole screen, with v_uv running from 0 to 1 from the bottom left. The draw must
// therefore be three vertices starting at index 0, and a core profile still wants a vertex array
// bound. One triangle also avoids the diagonal where two would meet. Its clip z is 0, halfway into
// the depth range, so depth testing and writing have to be set to suit each pass.
const char* const FULLSCREEN_VERTEX = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each pixel is unprojected at the near and far clip planes, and the difference is the view ray,
// which also holds for an orthographic camera. The mapping to the panorama repeats equirect_uv()
// from SCENE_FRAGMENT_COMMON; if only one changes, reflections no longer line up with the sky.
// Direction (0, 0, -1) reads the centre, (0.5, 0.5), and straight up reads v = 0. The level is
// fixed at 0 because u jumps from 1 to 0 behind, at +Z, where automatic level selection would pick
// a very small mip and show a seam. The result is gamma encoded like the scene shaders' output.
const char* const SKY_FRAGMENT = R"(
in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
uniform mat4 u_inv_view_proj;
uniform sampler2D u_env_map;
uniform float u_env_energy;
const float PI = 3.14159265;
void main() {
    vec4 far_p = u_inv_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec4 near_p = u_inv_view_proj * vec4(v_uv * 2.0 - 1.0, -1.0, 1.0);
    vec3 d = normalize(far_p.xyz / far_p.w - near_p.xyz / near_p.w);
    vec2 uv = vec2(atan(d.x, -d.z) / (2.0 * PI) + 0.5, acos(clamp(d.y, -1.0, 1.0)) / PI);
    vec3 c = textureLod(u_env_map, uv, 0.0).rgb * u_env_energy;
    frag_color = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
)";

// The far blur's amount at a pixel, from the depth buffer: shared by the blur
// and the post pass that blends it in.
const char* const FAR_DEPTH_COMMON = R"(
uniform sampler2D u_depth;
uniform int u_ortho;
uniform vec2 u_clip;        // near, far
uniform vec2 u_dof_range;   // where the far blur begins, its transition

float view_distance(vec2 uv) {
    float d = texture(u_depth, uv).r;
    float n = u_clip.x, f = u_clip.y;
    if (u_ortho != 0) return n + d * (f - n);
    float z = d * 2.0 - 1.0;
    return 2.0 * n * f / (f + n - z * (f - n));
}

// 0 up to where the blur begins, 1 past its transition.
float far_amount(vec2 uv) { return clamp((view_distance(uv) - u_dof_range.x) / u_dof_range.y, 0.0, 1.0); }
)";

// Far depth of field, one texel per 2x2 scene texels: a disc blur whose
// width grows over the transition, its taps read from the full-size scene.
// Near samples are left out, so a sharp object in front does not bleed into
// the blurred background. Near texels run no taps at all: a software
// rasteriser ends a loop at once when no pixel of its block needs a turn,
// where both sides of a branch would cost.
const char* const FAR_BLUR_FRAGMENT = R"(
in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
uniform sampler2D u_source;
uniform vec2 u_source_texel;
uniform float u_dof_radius; // widest blur, source texels
const int TAPS = 8;
uniform vec2 u_taps[TAPS];  // a golden angle spiral over the unit disc

void main() {
    float amount = far_amount(v_uv);
    vec4 sum = texture(u_source, v_uv);
    float weight = 1.0;
    int taps = amount > 0.0 && u_dof_radius >= 0.5 ? TAPS : 0;
    vec2 reach = u_dof_radius * amount * u_source_texel;
    for (int i = 0; i < taps; ++i) {
        vec2 q = v_uv + u_taps[i] * reach;
        float w = far_amount(q);
        sum += texture(u_source, q) * w;
        weight += w;
    }
    frag_color = vec4(sum.rgb / weight * amount, amount);
}
)";

// FXAA after the usual luma-edge formulation: find the local contrast, pick
// the edge direction, blend along it. Works on the scaled image; the output
// is upscaled bilinearly by sampling with normalised coordinates.
const char* const POST_FRAGMENT = R"(
in vec2 v_uv;
layout(location = 0) out vec4 frag_color;
uniform sampler2D u_source;
uniform vec2 u_source_texel;
uniform sampler2D u_blur;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec4 fxaa(vec2 uv) {
    vec2 t = u_source_texel;
    vec4 m = texture(u_source, uv);
    float lm = luma(m.rgb);
    float lnw = luma(texture(u_source, uv + vec2(-1.0, -1.0) * t).rgb);
    float lne = luma(texture(u_source, uv + vec2( 1.0, -1.0) * t).rgb);
    float lsw = luma(texture(u_source, uv + vec2(-1.0,  1.0) * t).rgb);
    float lse = luma(texture(u_source, uv + vec2( 1.0,  1.0) * t).rgb);
    float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (lmax - lmin < max(0.0312, lmax * 0.125)) return m;
    vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.25 * 0.125, 1.0 / 128.0);
    float rcp = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcp, vec2(-8.0), vec2(8.0)) * t;
    vec4 a = 0.5 * (texture(u_source, uv + dir * (1.0 / 3.0 - 0.5)) + texture(u_source, uv + dir * (2.0 / 3.0 - 0.5)));
    vec4 b = a * 0.5 + 0.25 * (texture(u_source, uv - dir * 0.5) + texture(u_source, uv + dir * 0.5));
    float lb = luma(b.rgb);
    return (lb < lmin || lb > lmax) ? a : b;
}

// The far blur, computed into a texture of half the scene's size (see
// FAR_BLUR_FRAGMENT), is blended over the sharp picture by each pixel's own
// depth. Its colour comes weighted by the blur's amount, alpha the amount,
// so texels of near objects (amount 0) drop out of the bilinear fetch and do
// not bleed into the blurred background beside them.
vec4 far_composite(vec2 uv, vec4 sharp) {
    float amount = far_amount(uv);
    vec4 b = texture(u_blur, uv);
    vec3 blurred = b.a > 0.0 ? b.rgb / b.a : sharp.rgb;
    return vec4(mix(sharp.rgb, blurred, amount), sharp.a);
}

// POST_FXAA and POST_DOF are defined 0 or 1 per program: a software
// rasteriser runs every branch of a shader, taken or not.
void main() {
#if POST_FXAA
    vec4 c = fxaa(v_uv);
#else
    vec4 c = texture(u_source, v_uv);
#endif
#if POST_DOF
    c = far_composite(v_uv, c);
#endif
    frag_color = c;
}
)";

// Positions are in target pixels with the origin at the top left and y downwards, hence the flip
// of y. On an 800 by 600 target, (200, 150) gives ndc (-0.5, -0.5) and ends at (-0.5, 0.5), in the
// upper left quarter. u_target_size must not be zero in either axis. v_pos carries the unscaled
// pixel position because CANVAS_FRAGMENT measures its distance to the rounded mask in the same
// units as u_mask. a_color has to arrive multiplied by its alpha: the fragment shader scales it by
// texture or coverage but never multiplies it by its own alpha.
const char* const CANVAS_VERTEX = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_target_size;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_pos;
void main() {
    v_uv = a_uv;
    v_pos = a_pos;
    v_color = a_color;
    vec2 ndc = a_pos / u_target_size * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Compiled once per variant (CANVAS_MODE 0 colour, 1 straight-alpha texture,
// 2 coverage in alpha; CANVAS_MASKED): a software renderer runs every branch.
const char* const CANVAS_FRAGMENT = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_pos;
layout(location = 0) out vec4 frag_color;
uniform sampler2D u_texture;
uniform vec4 u_mask;          // rounded-corner mask: x, y, w, h in target pixels
uniform float u_mask_radius;
uniform int u_additive;  // adds colour, keeps the coverage below
void main() {
#if CANVAS_MODE == 1
    vec4 t = texture(u_texture, v_uv);
    vec4 c = vec4(t.rgb * t.a, t.a) * v_color;
#elif CANVAS_MODE == 2
    vec4 c = v_color * texture(u_texture, v_uv).a;
#else
    vec4 c = v_color;
#endif
#if CANVAS_MASKED
    vec2 half_size = u_mask.zw * 0.5;
    vec2 q = abs(v_pos - (u_mask.xy + half_size)) - half_size + u_mask_radius;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - u_mask_radius;
    c *= 1.0 - smoothstep(-1.0, 0.5, d);
#endif
    if (u_additive != 0) c.a = 0.0;
    frag_color = c;
}
)";

}  // namespace velk::gl_shaders
