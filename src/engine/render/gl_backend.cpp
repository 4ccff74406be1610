/*
 * Draws 3D scenes and 2D canvas batches with OpenGL 3.3 or OpenGL ES 3.0, into framebuffers kept
 * per view or straight onto the window. A scene goes through shadow cascades, a scene pass with
 * optional multisampling, a resolve, an optional far blur at half size and a post pass that writes
 * the final picture; a canvas batch can then be blended over that same picture. Meshes, textures
 * and program variants are built on first use and kept in maps, and a version number tells when a
 * mesh, a texture or a shader material's program is out of date. The frame counter ages GPU copies
 * for eviction, while the pass counter stops a program from getting the same uniforms twice in one
 * view. The context that create() checked has to be current for every call, destruction included.
 */
#include "engine/render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_set>

#include "engine/render/env_fit.h"
#include "engine/render/gl_shaders.h"

namespace velk {

namespace {

// Lights per view; further ones in the scene's list are dropped. Both limits are tied to packed
// bits: DrawLights::set puts the omni lights from bit 8 up, and variant_key gives directional
// lights three bits (up to 7) and omni lights four (up to 15). A larger limit has to fit both.
constexpr int MAX_DIR = 4;
constexpr int MAX_OMNI = 8;
// Units the scene programs' samplers are tied to in link(). Textures of shader materials start at
// 3 and set_param stops at 16, so one material can bind at most thirteen. The blur, post and
// canvas passes put textures of their own on units 0 to 2, which is why render() binds the shared
// ones again for each view.
constexpr int UNIT_ALBEDO = 0;
constexpr int UNIT_ENV = 1;
constexpr int UNIT_SHADOW = 2;
constexpr int UNIT_SHADER_FIRST = 3;
// Position 3, normal 3, two texture coordinates of 2 each and colour 4 make 14 floats, or 56 bytes
// a vertex. The vals and sizes arrays in upload_surface have to add up to the same number.
constexpr int VERTEX_FLOATS = 14;
// GPU copies unused for this many frames are freed.
constexpr std::uint64_t EVICT_FRAMES = 120;

// The far blur's taps: a golden angle spiral evenly over the unit disc. At
// half size the widest blur spans a few texels, which eight taps cover.
constexpr int FAR_TAPS = 8;
const std::array<glm::vec2, FAR_TAPS> far_taps = [] {
    std::array<glm::vec2, FAR_TAPS> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The square root gives each tap an equal share of the disc's area: the radius runs from
        // sqrt(0.5 / 8) = 0.25 for the first tap to about 0.97 for the last. Without it the taps
        // would crowd round the middle.
        const float a = float(i) * 2.39996f, r = std::sqrt((float(i) + 0.5f) / float(t.size()));
        t[i] = glm::vec2(std::cos(a), std::sin(a)) * r;
    }
    return t;
}();

// A linked program with its uniform locations and a note of what its uniforms hold at the moment.
// GL keeps uniform values inside the program object, so they survive a switch to another program
// and need sending again only when these marks differ. An id of 0 means the program was not built.
struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    // Starts at 0, which matches no pass: render() raises the counter to 1 before its first draw.
    std::uint64_t frame_uniforms_for = 0;  // view pass that last set its frame uniforms
    std::uint64_t lights_for = 0;          // view pass and light set its light arrays hold
    int lights_set = -1;
    // Version of the shader material's source this was built from; built-in programs leave it at
    // 0.
    std::uint64_t source_version = 0;
    // Asks GL once per name and keeps the answer, -1 included, so a uniform that a variant lacks
    // is not looked up on every draw. GL ignores a glUniform call at location -1, which lets
    // callers set uniforms without knowing the variant. Locations belong to one linked program, so
    // link() empties the map.
    GLint loc(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name.c_str());
        locations.emplace(name, l);
        return l;
    }
};

// count holds indices when indexed is set and vertices otherwise, as draw_surface needs it. A vao
// of 0 means nothing has been uploaded, and upload_surface takes that as the sign to create the
// buffers and the vertex layout.
struct GpuSurface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    GLenum mode = GL_TRIANGLES;
};

// The surfaces stand in the same order as the mesh's own, so a draw item's surface number indexes
// both.
struct GpuMesh {
    std::uint64_t version = 0;
    std::vector<GpuSurface> surfaces;
    std::uint64_t last_used = 0;
};

struct GpuTexture {
    GLuint id = 0;
    std::uint64_t version = 0;
    int levels = 1;
    std::uint64_t last_used = 0;
};

// The scene is drawn into the msaa set when samples is above 0 and otherwise straight into the
// scene set; the post pass then writes the final one. size is the output size, internal the size
// the scene is rendered at. A view drawn only in 2D has just the final pair and internal at zero,
// so its first 3D pass finds a mismatch and builds everything.
struct ViewBuffers {
    glm::ivec2 size{0, 0};
    glm::ivec2 internal{0, 0};
    int samples = 0;
    GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
    GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
    GLuint final_fbo = 0, final_color = 0;
    GLuint blur_fbo = 0, blur_color = 0;  // the far blur at half the internal size, made when first used
    // Whether final_color holds a finished picture. texture_id and read_view check it before using
    // the texture.
    bool has_picture = false;
    bool premultiplied = false;  // the last pass was the 2D one: read back as straight alpha
};

struct Cascade {
    glm::mat4 matrix{1.0f};     // world to shadow texture coordinates
    glm::mat4 view_proj{1.0f};  // world to the cascade's clip space
    glm::ivec4 viewport{0};
    // End of the slice as a distance in front of the camera; the next slice starts there.
    float far = 0.0f;
    // Width of one shadow texel in world units.
    float texel = 0.0f;
};

// link() puts this in front of each source, because the version line has to come first. Fragment
// shaders in ES have no default precision for floats, and sampler2DShadow has none either, so both
// are declared here; desktop GL needs neither.
std::string version_header(bool gles) {
    if (gles)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\n";
    return "#version 330 core\n";
}

// Frees what exists and resets the struct, so a second call does nothing and a later
// upload_surface starts from scratch.
void delete_surface(GpuSurface& s) {
    if (s.vao) glDeleteVertexArrays(1, &s.vao);
    if (s.vbo) glDeleteBuffers(1, &s.vbo);
    if (s.ibo) glDeleteBuffers(1, &s.ibo);
    s = {};
}

// The reset at the end also clears the sizes, has_picture and premultiplied. Whoever rebuilds a
// view has to set its size fields after this call, as view_buffers and render_canvas do.
void delete_view(ViewBuffers& v) {
    GLuint fbos[] = {v.msaa_fbo, v.scene_fbo, v.final_fbo, v.blur_fbo};
    GLuint rbs[] = {v.msaa_color, v.msaa_depth};
    GLuint texs[] = {v.scene_color, v.scene_depth, v.final_color, v.blur_color};
    for (GLuint f : fbos)
        if (f) glDeleteFramebuffers(1, &f);
    for (GLuint r : rbs)
        if (r) glDeleteRenderbuffers(1, &r);
    for (GLuint t : texs)
        if (t) glDeleteTextures(1, &t);
    v = {};
}

}  // namespace

// Holds the GL objects that outlive a single call, and the caches over them. Functions that take a
// Program set uniforms on whichever program is in use, so glUseProgram has to come before them.
struct GlBackend::Impl {
    GlBackend* owner = nullptr;
    bool gles = false;
    // Counts calls of render(), so two views drawn per screen refresh raise it by two, and
    // EVICT_FRAMES is measured in view draws. Canvas calls leave it alone, though they do stamp
    // the textures they use with it.
    std::uint64_t frame = 0;
    std::uint64_t pass = 0;
    Program depth, sky, far_blur;
    // 2D programs by variant: mode (colour, texture, coverage) × rounded mask.
    std::array<Program, 6> canvas;
    GLuint canvas_vao = 0, canvas_vbo = 0, canvas_ibo = 0;
    // Scene programs by variant (see variant_key): standard ones, and shader
    // materials' by (source id, variant).
    std::unordered_map<std::uint32_t, Program> standard_programs;
    std::array<Program, 4> post;  // by (FXAA ? 1 : 0) + (far blur ? 2 : 0)
    // An ordered map, because std::pair comes without a standard hash.
    std::map<std::pair<std::uint64_t, std::uint32_t>, Program> shader_programs;
    // Source id mixed with the version shifted up by 40 bits, so an edited source gets a new try
    // while a broken one is not compiled again on every draw. The variant is not part of the key:
    // after a failure, only variants already built for that version are still handed out.
    std::unordered_set<std::uint64_t> failed_shaders;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::vector<float> vertex_scratch;  // reused by every upload
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    std::unordered_map<std::uint64_t, ViewBuffers> views;
    GLuint empty_vao = 0;
    GLuint white_texture = 0;
    GLuint black_env = 0;
    GLuint dummy_shadow = 0;
    GLuint shadow_fbo = 0, shadow_texture = 0;
    int shadow_size = 0;
    GLfloat max_aniso = 0.0f;
    bool has_aniso = false;

    // Returns the shader, which the caller then owns, or 0 with the driver's message in log. The
    // message is cut to the buffer's 4096 bytes; n is the length without the closing zero.
    GLuint compile(GLenum type, const std::string& src, std::string& log) {
        GLuint s = glCreateShader(type);
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buf[4096];
            GLsizei n = 0;
            glGetShaderInfoLog(s, sizeof buf, &n, buf);
            log = std::string(buf, std::size_t(n));
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Builds a program from two sources and leaves it in use. prog is written only on success, so
    // after a failure a new Program still has id 0 and the driver's message is in the owner's
    // _shader_error.
    bool link(Program& prog, const std::string& vs, const std::string& fs) {
        std::string log;
        std::string head = version_header(gles);
        GLuint v = compile(GL_VERTEX_SHADER, head + vs, log);
        GLuint f = v ? compile(GL_FRAGMENT_SHADER, head + fs, log) : 0;
        if (!v || !f) {
            if (v) glDeleteShader(v);
            owner->_shader_error = log;
            return false;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        // A deleted shader that is still attached is only marked; GL frees it together with the
        // program. Deleting here covers both the good and the failed link.
        glDeleteShader(v);
        glDeleteShader(f);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char buf[4096];
            GLsizei n = 0;
            glGetProgramInfoLog(p, sizeof buf, &n, buf);
            owner->_shader_error = std::string(buf, std::size_t(n));
            glDeleteProgram(p);
            return false;
        }
        prog.id = p;
        prog.locations.clear();
        // glUniform1i writes to the program in use, so this has to come before the sampler units
        // are set. They are set once, as the values stay with the program.
        glUseProgram(p);
        // Distinct units for every sampler, so no two sampler types ever share one.
        GLint l;
        if ((l = prog.loc("u_albedo_texture")) >= 0) glUniform1i(l, UNIT_ALBEDO);
        if ((l = prog.loc("u_env_map")) >= 0) glUniform1i(l, UNIT_ENV);
        if ((l = prog.loc("u_shadow_map")) >= 0) glUniform1i(l, UNIT_SHADOW);
        if ((l = prog.loc("u_source")) >= 0) glUniform1i(l, 0);
        return true;
    }

    // Leaves the new texture bound on the active unit. The minifying filter has to be set: GL's
    // default expects mipmaps, and a texture with only level 0 would count as incomplete.
    GLuint make_texture_rgba8(const std::uint8_t* px, int w, int h) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return t;
    }

    // Bit 0 of the index switches FXAA on and bit 1 the far blur, the same sum render() uses to
    // pick one: both together are 1 + 2, so post[3].
    bool link_post() {
        for (int v = 0; v < 4; ++v) {
            const std::string defs = std::string("#define POST_FXAA ") + ((v & 1) ? "1" : "0") +
                                     "\n#define POST_DOF " + ((v & 2) ? "1" : "0") + "\n";
            if (!link(post[std::size_t(v)], gl_shaders::FULLSCREEN_VERTEX,
                      defs + gl_shaders::FAR_DEPTH_COMMON + gl_shaders::POST_FRAGMENT))
                return false;
        }
        return link(far_blur, gl_shaders::FULLSCREEN_VERTEX,
                    std::string(gl_shaders::FAR_DEPTH_COMMON) + gl_shaders::FAR_BLUR_FRAGMENT);
    }

    // The index is mode * 2 + masked, which render_canvas computes again for each draw: 5 is mode
    // 2 with a mask.
    bool link_canvas() {
        for (int v = 0; v < 6; ++v) {
            const std::string defs = "#define CANVAS_MODE " + std::to_string(v / 2) + "\n#define CANVAS_MASKED " +
                                     std::to_string(v % 2) + "\n";
            if (!link(canvas[std::size_t(v)], gl_shaders::CANVAS_VERTEX, defs + gl_shaders::CANVAS_FRAGMENT))
                return false;
        }
        return true;
    }

    // Compiles the fixed programs and makes the shared objects. Two standard variants serve as a
    // test of the built-in source: one with both kinds of light, shadows, a panorama and the
    // material bits 1 + 2 + 4 + 8, and one that is only unshaded. An error there is reported at
    // start-up instead of showing up as draws left out.
    bool init(std::string* error) {
        if (!standard_program(variant_key(1, 1, true, 2, 15)) || !standard_program(variant_key(0, 0, false, 0, 16)) ||
            !link(depth, gl_shaders::DEPTH_VERTEX, gl_shaders::DEPTH_FRAGMENT) ||
            !link(sky, gl_shaders::FULLSCREEN_VERTEX, gl_shaders::SKY_FRAGMENT) ||
            !link_post() ||
            !link_canvas()) {
            if (error) *error = "built-in shader failed: " + owner->_shader_error;
            return false;
        }
        // The core profile refuses to draw without a vertex array bound, even when the vertex
        // shader makes its own vertices. The sky, blur and post passes bind this one, which has no
        // attributes.
        glGenVertexArrays(1, &empty_vao);
        glGenVertexArrays(1, &canvas_vao);
        glGenBuffers(1, &canvas_vbo);
        glGenBuffers(1, &canvas_ibo);
        // The vertex array remembers the index buffer, and each attribute pointer remembers the
        // vertex buffer bound when it was set. render_canvas can therefore refill both buffers for
        // every batch and draw without describing the layout again.
        glBindVertexArray(canvas_vao);
        glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ibo);
        const GLsizei stride = sizeof(CanvasVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(CanvasVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(CanvasVertex, color)));
        glBindVertexArray(0);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        white_texture = make_texture_rgba8(white, 1, 1);
        const std::uint8_t black[4] = {0, 0, 0, 255};
        black_env = make_texture_rgba8(black, 1, 1);
        // Stands in for the shadow map when no light casts shadows. Its single texel holds the
        // farthest depth, so each comparison with a depth up to 1 passes, and the sampler still
        // has a depth texture of the right kind to read.
        glGenTextures(1, &dummy_shadow);
        glBindTexture(GL_TEXTURE_2D, dummy_shadow);
        const std::uint16_t far_depth = 0xFFFF;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     &far_depth);
        set_shadow_params();
        // Anisotropic filtering is an extension in these GL versions. Without it the parameter's
        // name is unknown to GL, so apply_filter tests has_aniso before setting it.
        has_aniso = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
        if (has_aniso) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
        return true;
    }

    // Works on the texture bound to GL_TEXTURE_2D. With the compare mode on, a read compares the
    // given depth with the stored one and returns the result of the test instead of the depth;
    // linear filtering lets the driver blend the results of neighbouring texels.
    static void set_shadow_params() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }

    // Runs GL calls, so the context must still be current. The texture loop has no test for 0
    // because GL ignores the name 0 in its delete calls; the other tests merely save a call.
    ~Impl() {
        for (auto& [id, m] : meshes)
            for (auto& s : m.surfaces) delete_surface(s);
        for (auto& [id, t] : textures) glDeleteTextures(1, &t.id);
        for (auto& [id, v] : views) delete_view(v);
        if (canvas_vao) glDeleteVertexArrays(1, &canvas_vao);
        if (canvas_vbo) glDeleteBuffers(1, &canvas_vbo);
        if (canvas_ibo) glDeleteBuffers(1, &canvas_ibo);
        Program* progs[] = {&depth, &sky, &post[0], &post[1], &post[2], &post[3], &far_blur};
        for (Program* p : progs)
            if (p->id) glDeleteProgram(p->id);
        for (Program& p : canvas)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [key, p] : standard_programs)
            if (p.id) glDeleteProgram(p.id);
        for (auto& [id, p] : shader_programs)
            if (p.id) glDeleteProgram(p.id);
        GLuint texs[] = {white_texture, black_env, dummy_shadow, shadow_texture};
        for (GLuint t : texs)
            if (t) glDeleteTextures(1, &t);
        if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
        if (empty_vao) glDeleteVertexArrays(1, &empty_vao);
    }

    // --- meshes -----------------------------------------------------------

    // Fills g from s, reusing g's buffers when it has them (meshes rebuilt
    // every frame keep their buffer objects and the scratch array).
    void upload_surface(const Surface& s, GpuSurface& g) {
        std::size_t n = s.positions.size();
        std::vector<float>& data = vertex_scratch;
        data.resize(n * VERTEX_FLOATS);
        for (std::size_t i = 0; i < n; ++i) {
            float* v = &data[i * VERTEX_FLOATS];
            const glm::vec3& p = s.positions[i];
            // Each attribute array may be missing or shorter than the positions. Vertices past its
            // end get a normal pointing up, coordinates of zero and the colour white.
            glm::vec3 nn = i < s.normals.size() ? s.normals[i] : glm::vec3(0, 1, 0);
            glm::vec2 uv = i < s.uvs.size() ? s.uvs[i] : glm::vec2(0);
            glm::vec2 uv2 = i < s.uvs2.size() ? s.uvs2[i] : glm::vec2(0);
            glm::vec4 c = i < s.colors.size() ? s.colors[i] : glm::vec4(1);
            const float vals[VERTEX_FLOATS] = {p.x,  p.y,   p.z,   nn.x, nn.y, nn.z, uv.x,
                                               uv.y, uv2.x, uv2.y, c.r,  c.g,  c.b,  c.a};
            std::memcpy(v, vals, sizeof vals);
        }
        // First uploads are hinted as static. A surface that is filled a second time is taken for
        // one that changes often and gets the dynamic hint from then on.
        const bool fresh = g.vao == 0;
        if (fresh) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
                     fresh ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
        if (fresh) {
            const int sizes[5] = {3, 3, 2, 2, 4};
            // In floats the offsets run 0, 3, 6, 8, 10, for attributes 0 to 4. The layout is
            // described only once: later uploads replace the buffer's storage but keep its name,
            // so the pointers in the vertex array stay right even when the vertex count changes.
            std::size_t offset = 0;
            for (int a = 0; a < 5; ++a) {
                glEnableVertexAttribArray(GLuint(a));
                glVertexAttribPointer(GLuint(a), sizes[a], GL_FLOAT, GL_FALSE, VERTEX_FLOATS * sizeof(float),
                                      reinterpret_cast<const void*>(offset * sizeof(float)));
                offset += std::size_t(sizes[a]);
            }
        }
        if (!s.indices.empty()) {
            if (!g.ibo) glGenBuffers(1, &g.ibo);
            // This binding is stored in the vertex array bound above, so it has to happen before
            // the array is unbound. With another vertex array bound, the indices would go to the
            // wrong surface.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * sizeof(std::uint32_t)),
                         s.indices.data(), GL_STATIC_DRAW);
            g.indexed = true;
            g.count = GLsizei(s.indices.size());
        } else {
            // An index buffer from an earlier upload is kept for later; draw_surface does not look
            // at it while indexed is false.
            g.indexed = false;
            g.count = GLsizei(n);
        }
        g.mode = s.primitive == Primitive::LINES ? GL_LINES : GL_TRIANGLES;
        glBindVertexArray(0);
    }

    // Returns the GPU copy of a mesh and uploads all its surfaces when the version or their number
    // has changed. A new entry has no surfaces, so a mesh with at least one is uploaded even at
    // version 0. The reference stays good while other meshes are added, since unordered_map does
    // not move its elements; only the eviction at the end of render() removes entries.
    GpuMesh& gpu_mesh(const Mesh& m) {
        GpuMesh& g = meshes[m.stamp.id];
        if (g.version != m.stamp.version || g.surfaces.size() != m.surfaces.size()) {
            // Surplus surfaces are freed one by one before the resize, which by itself would drop
            // their GL names without deleting the objects. Those that remain keep their buffers
            // for the upload below.
            while (g.surfaces.size() > m.surfaces.size()) {
                delete_surface(g.surfaces.back());
                g.surfaces.pop_back();
            }
            g.surfaces.resize(m.surfaces.size());
            for (std::size_t i = 0; i < m.surfaces.size(); ++i) upload_surface(m.surfaces[i], g.surfaces[i]);
            g.version = m.stamp.version;
        }
        g.last_used = frame;
        return g;
    }

    // --- textures ---------------------------------------------------------

    void apply_filter(const Texture& t, int levels) {
        // Sets filtering and wrapping of the bound texture. A mipmap filter is used only when
        // there is more than one level; a picture with a single level falls back to plain linear.
        GLenum min = GL_LINEAR;
        switch (t.filter()) {
            case TextureFilter::NEAREST:
                min = GL_NEAREST;
                break;
            case TextureFilter::LINEAR:
                min = GL_LINEAR;
                break;
            default:
                min = levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
                break;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(min));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                        t.filter() == TextureFilter::NEAREST ? GL_NEAREST : GL_LINEAR);
        GLint wrap = t.repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        // A float picture is treated as a panorama: u may wrap across the seam at the back, but v
        // runs from pole to pole, and wrapping it would blend the two poles. env_fit::sample reads
        // the chain by the same rule, so a fit and the texture agree.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, t.is_float() ? GL_CLAMP_TO_EDGE : wrap);
        if (has_aniso)
            glTexParameterf(
                GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                t.filter() == TextureFilter::LINEAR_MIPMAP_ANISOTROPIC ? std::min(max_aniso, 8.0f) : 1.0f);
    }

    // The GL texture for a texture, uploading it when new or changed; levels gets its mip count.
    GLuint texture_id(const Texture* t, GLuint fallback, int* levels = nullptr) {
        // Set before the early returns, so a caller gets 1 for the fallback and for another view's
        // picture.
        if (levels) *levels = 1;
        if (!t) return fallback;
        // A view can show another view's picture, which is on the GPU already. Until that view has
        // a finished picture the fallback is used, for example before its first pass.
        if (t->is_view_target()) {
            auto it = views.find(t->view_target_id());
            return (it != views.end() && it->second.has_picture) ? it->second.final_color : fallback;
        }
        int w = t->width(), h = t->height();
        if (w <= 0 || h <= 0) return fallback;
        GpuTexture& g = textures[t->stamp.id];
        g.last_used = frame;
        // An unchanged texture returns here without being bound, while an upload leaves it bound
        // on the active unit. Callers therefore select the unit first and bind the result
        // themselves. Filter and wrapping are applied only with an upload, so a change to them
        // takes effect when the version moves.
        if (g.id && g.version == t->stamp.version) {
            if (levels) *levels = g.levels;
            return g.id;
        }
        if (!g.id) glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        bool mips = t->filter() == TextureFilter::LINEAR_MIPMAP ||
                    t->filter() == TextureFilter::LINEAR_MIPMAP_ANISOTROPIC;
        if (t->is_float()) {
            // Mips made here: ES 3.0 cannot render to half floats, so no glGenerateMipmap.
            const std::vector<FloatImage> chain =
                mips ? env_fit::mip_chain(t->float_image()) : std::vector<FloatImage>{t->float_image()};
            for (std::size_t n = 0; n < chain.size(); ++n)
                glTexImage2D(GL_TEXTURE_2D, GLint(n), GL_RGBA16F, chain[n].width, chain[n].height, 0, GL_RGBA,
                             GL_FLOAT, chain[n].pixels.data());
            g.levels = int(chain.size());
        } else {
            // Mips made here too: on the software renderer, drawing with a
            // picture whose levels glGenerateMipmap made (the 1024x434 table
            // logo) waited every frame until all drawing before it was done.
            const Image& top = t->image();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, top.pixels.data());
            g.levels = 1;
            Image level;
            // The loop reads from level and writes to it as well: halved() has finished with the
            // old picture before the assignment replaces it. g.levels serves as the number of the
            // next level and ends up as their count.
            for (const Image* above = &top; mips && (above->width > 1 || above->height > 1); above = &level) {
                level = above->halved();
                glTexImage2D(GL_TEXTURE_2D, g.levels++, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, level.pixels.data());
            }
        }
        // Keeps GL from looking for levels that were not uploaded, also when the new version of a
        // picture has fewer than the one it replaces.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, g.levels - 1);
        apply_filter(*t, g.levels);
        g.version = t->stamp.version;
        if (levels) *levels = g.levels;
        return g.id;
    }

    // --- views ------------------------------------------------------------

    static GLuint color_texture(glm::ivec2 size) {
        // Reserves storage without contents. Clamping keeps filtered reads at a border from
        // picking up the opposite edge.
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    // Returns the view's buffers and rebuilds the whole set when the output size, the internal
    // size or the sample count differs. A rebuild loses the old picture, so has_picture is false
    // until the post pass has run. The blur buffers are freed too and come back on demand, so
    // whenever they exist they fit the internal size.
    ViewBuffers& view_buffers(const ViewTarget& target, glm::ivec2 internal, int samples) {
        ViewBuffers& v = views[target.id];
        if (v.size == target.size && v.internal == internal && v.samples == samples && v.final_fbo) return v;
        delete_view(v);
        v.size = target.size;
        v.internal = internal;
        v.samples = samples;
        if (samples > 0) {
            glGenFramebuffers(1, &v.msaa_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, v.msaa_fbo);
            glGenRenderbuffers(1, &v.msaa_color);
            glBindRenderbuffer(GL_RENDERBUFFER, v.msaa_color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, internal.x, internal.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, v.msaa_color);
            glGenRenderbuffers(1, &v.msaa_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, v.msaa_depth);
            // Same sample count as the colour buffer, or the framebuffer would be incomplete, and
            // the same depth format as scene_depth below, which GL demands when render() resolves
            // depth by a blit.
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, internal.x,
                                             internal.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, v.msaa_depth);
        }
        glGenFramebuffers(1, &v.scene_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, v.scene_fbo);
        v.scene_color = color_texture(internal);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.scene_color, 0);
        // Depth as a texture: the post pass reads it for the far blur.
        glGenTextures(1, &v.scene_depth);
        glBindTexture(GL_TEXTURE_2D, v.scene_depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, internal.x, internal.y, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        // Nearest on purpose: ES 3.0 treats a depth texture without a compare mode as incomplete
        // under linear filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, v.scene_depth, 0);
        glGenFramebuffers(1, &v.final_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, v.final_fbo);
        v.final_color = color_texture(target.size);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.final_color, 0);
        return v;
    }

    // --- shadows ----------------------------------------------------------

    void ensure_shadow_map(int size) {
        // All views share this one map. Each render() call fills it and reads it before returning,
        // so nothing is lost when a view with another size setting replaces the storage.
        if (shadow_texture && shadow_size == size) return;
        if (!shadow_texture) glGenTextures(1, &shadow_texture);
        glBindTexture(GL_TEXTURE_2D, shadow_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        set_shadow_params();
        if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
        // No colour attachment: nothing is drawn to colour in this pass.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        shadow_size = size;
    }

    // Cuts the camera's view, from the near plane to the shadow distance, into one or four slices
    // and fits an orthographic light projection round each. A single slice uses the whole map;
    // four share it as a 2x2 grid with cells of half the size. The result carries both the matrix
    // to draw a cell with and the one to read it with.
    std::vector<Cascade> fit_cascades(const RenderScene& scene, const LightItem& light, float aspect,
                                      int size, const std::vector<const DrawItem*>& casters) {
        const CameraItem& cam = scene.camera;
        int splits = light.shadow_splits > 1 ? 4 : 1;
        float max_dist = std::min(light.shadow_max_distance, cam.far);
        float ends[4] = {max_dist, max_dist, max_dist, max_dist};
        // Shares of the shadow distance: for 100 units the slices end at 10, 20, 50 and 100, so
        // the cells nearest the camera cover the least ground and look sharpest.
        if (splits == 4) {
            ends[0] = max_dist * 0.1f;
            ends[1] = max_dist * 0.2f;
            ends[2] = max_dist * 0.5f;
        }
        glm::mat4 cam_world = glm::inverse(cam.view);
        glm::vec3 dir = glm::normalize(light.direction);
        // lookAt needs an up vector that is not parallel to the direction. For a light that shines
        // almost straight up or down, x takes the place of y.
        glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);

        std::vector<Cascade> out;
        float start = cam.near;
        int cell = splits == 4 ? size / 2 : size;
        for (int i = 0; i < splits; ++i) {
            // Keeps each slice a little deep even when the near plane lies behind its end: with
            // near at 15 and a distance of 100, the first slice runs from 15 to 15.001 and the
            // second goes on to 20.
            float end = std::max(ends[i], start + 1e-3f);
            // Corners of the slice in camera space.
            std::array<glm::vec3, 8> corners;
            int k = 0;
            for (float d : {start, end}) {
                // Half the height of the view at distance d. In perspective it grows with the
                // distance, so a field of view of 90 degrees gives 10 at d = 10; in an orthogonal
                // view it is the same everywhere.
                float hy =
                    cam.orthogonal ? cam.ortho_size * 0.5f : d * std::tan(glm::radians(cam.fov_y_deg) * 0.5f);
                float hx = hy * aspect;
                for (int sy : {-1, 1})
                    for (int sx : {-1, 1})
                        corners[std::size_t(k++)] =
                            glm::vec3(cam_world * glm::vec4(hx * sx, hy * sy, -d, 1.0f));
            }
            // The slice is wrapped in a sphere instead of a tight box. Its radius depends on the
            // lens and the slice's ends and not on where the camera looks, so the texel size stays
            // put while the camera turns, and the snapping below relies on that.
            glm::vec3 centre(0.0f);
            for (auto& c : corners) centre += c;
            centre /= 8.0f;
            float radius = 0.0f;
            for (auto& c : corners) radius = std::max(radius, glm::length(c - centre));
            radius = std::max(radius, 1e-3f);
            glm::mat4 lv = glm::lookAt(centre, centre + dir, up);
            // Snap the centre to whole texels so the map does not shimmer as the camera moves.
            float texel = 2.0f * radius / float(cell);
            // Finds where the world's origin lands in light space and shifts the view so that it
            // falls on a whole texel. With a texel of 0.5 and the origin at 3.2, the shift is 6 *
            // 0.5 - 3.2 = -0.2, which puts it at 3.0. Fixed points in the world then keep their
            // place within a texel as the camera moves.
            glm::vec4 origin = lv * glm::vec4(0, 0, 0, 1);
            glm::vec2 snap = glm::vec2(std::round(origin.x / texel) * texel - origin.x,
                                       std::round(origin.y / texel) * texel - origin.y);
            lv = glm::translate(glm::mat4(1.0f), glm::vec3(snap, 0.0f)) * lv;
            // Light space looks along -z, so a larger z is closer to the light. The volume is
            // stretched towards the light until it holds each caster's bounds, because something
            // in front of the slice can still throw a shadow into it. The three bits of c pick the
            // minimum or maximum on each axis to visit the eight corners.
            float zmax = radius;
            for (const DrawItem* it : casters) {
                Aabb b = it->mesh->surfaces[std::size_t(it->surface)].bounds();
                if (!b.valid) continue;
                for (int c = 0; c < 8; ++c) {
                    glm::vec3 p((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y,
                                (c & 4) ? b.max.z : b.min.z);
                    glm::vec4 q = lv * it->model * glm::vec4(p, 1.0f);
                    zmax = std::max(zmax, q.z);
                }
            }
            // ortho takes its planes as distances along -z, so what lies towards the light is
            // negative. With a radius of 10 and a caster reaching z = 25, the planes are at -25.01
            // and 10; the small margin keeps that caster from being clipped.
            glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, -zmax - 0.01f, radius);
            Cascade c;
            c.view_proj = proj * lv;
            glm::vec2 cell_origin(0.0f);
            float cell_scale = 1.0f;
            if (splits == 4) {
                // Column i % 2 and row i / 2, as in the viewport below. With a map of 2048, slice
                // 2 gets the origin (0, 0.5) here and the pixels from (0, 1024) there; if the two
                // disagreed, a slice would read another one's shadows.
                cell_origin = glm::vec2(float(i % 2), float(i / 2)) * 0.5f;
                cell_scale = 0.5f;
            }
            // The steps work on a point from the last to the first: clip space from -1 to 1 is
            // halved and moved to 0 to 1, then shrunk and moved into the slice's cell. In slice 3,
            // x = -1 ends at 0.5 and x = 1 at 1.0. Depth gets only the first two steps, as the
            // cells share one depth range.
            glm::mat4 bias(1.0f);
            bias = glm::translate(bias, glm::vec3(cell_origin, 0.0f));
            bias = glm::scale(bias, glm::vec3(cell_scale, cell_scale, 1.0f));
            bias = glm::translate(bias, glm::vec3(0.5f * 1.0f, 0.5f, 0.5f));
            bias = glm::scale(bias, glm::vec3(0.5f));
            c.matrix = bias * c.view_proj;
            c.viewport = splits == 4 ? glm::ivec4((i % 2) * cell, (i / 2) * cell, cell, cell)
                                     : glm::ivec4(0, 0, size, size);
            c.far = end;
            c.texel = texel;
            out.push_back(c);
            start = end;
        }
        return out;
    }

    void draw_surface(const GpuSurface& s) {
        glBindVertexArray(s.vao);
        if (s.indexed)
            glDrawElements(s.mode, s.count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(s.mode, 0, s.count);
    }

    // --- program variants ---------------------------------------------------
    // A software rasteriser runs every branch of a shader, taken or not, so each
    // draw gets a program compiled for its frame's lights, shadows and
    // environment and for what its material uses.

    enum MaterialBits : std::uint32_t { M_TEXTURE = 1, M_VERTEX_COLOR = 2, M_CLEARCOAT = 4, M_SPECULAR = 8, M_UNSHADED = 16 };

    // dir_specular / omni_specular: whether any directional / omni light of the
    // draw has a specular share; without one their specular terms are left out.
    static std::uint32_t variant_key(int dirs, int omnis, bool shadows, int env_mode, std::uint32_t material_bits,
                                     bool dir_specular = true, bool omni_specular = true) {
        // Bits 0 to 2 hold the directional lights, 3 to 6 the omni lights, 7 shadows, 8 and 9 the
        // environment mode, 10 to 14 the material bits. One directional and two omni lights with
        // shadows and mode 2 give 1 + 16 + 128 + 512 = 657. Bits 15 and 16 are set when specular
        // is left out, so the default arguments add nothing. render() adds the material bits later
        // with the same shift of 10.
        return std::uint32_t(dirs) | std::uint32_t(omnis) << 3 | std::uint32_t(shadows) << 7 |
               std::uint32_t(env_mode) << 8 | (material_bits & 31u) << 10 | std::uint32_t(!dir_specular) << 15 |
               std::uint32_t(!omni_specular) << 16;
    }

    // Unpacks a key into the defines a shader is compiled with, by the same shifts and masks as
    // variant_key: 657 becomes DIR_COUNT 1, OMNI_COUNT 2, SHADOWS 1 and ENV_MODE 2. A new field
    // has to be added in both places, or two different variants would share a program.
    static std::string variant_defines(std::uint32_t key) {
        auto bit = [&](std::uint32_t b) { return ((key >> 10) & b) ? "1" : "0"; };
        return "#define DIR_COUNT " + std::to_string(key & 7u) + "\n#define OMNI_COUNT " +
               std::to_string((key >> 3) & 15u) + "\n#define SHADOWS " + std::to_string((key >> 7) & 1u) +
               "\n#define ENV_MODE " + std::to_string((key >> 8) & 3u) + "\n#define M_TEXTURE " + bit(M_TEXTURE) +
               "\n#define M_VERTEX_COLOR " + bit(M_VERTEX_COLOR) + "\n#define M_CLEARCOAT " + bit(M_CLEARCOAT) +
               "\n#define M_SPECULAR " + bit(M_SPECULAR) + "\n#define M_UNSHADED " + bit(M_UNSHADED) +
               "\n#define DIR_SPECULAR " + std::to_string(1u - ((key >> 15) & 1u)) + "\n#define OMNI_SPECULAR " +
               std::to_string(1u - ((key >> 16) & 1u)) + "\n";
    }

    // Bits for what the material uses. A clear coat that is enabled at strength 0 does not count,
    // the same test render() makes before it looks for a fit.
    static std::uint32_t material_bits(const StandardMaterial& s) {
        std::uint32_t b = 0;
        if (s.albedo_texture) b |= M_TEXTURE;
        if (s.vertex_color_use_as_albedo) b |= M_VERTEX_COLOR;
        if (s.clearcoat_enabled && s.clearcoat > 0.0f) b |= M_CLEARCOAT;
        if (!s.specular_disabled) b |= M_SPECULAR;
        if (s.unshaded) b |= M_UNSHADED;
        return b;
    }

    // Compiles a variant on first use and hands out null for one that failed. The pointer stays
    // good when more variants are added, since the map does not move its elements.
    Program* standard_program(std::uint32_t key) {
        auto it = standard_programs.find(key);
        if (it != standard_programs.end()) return it->second.id ? &it->second : nullptr;
        Program p;
        const std::string fs =
            variant_defines(key) + gl_shaders::SCENE_FRAGMENT_COMMON + gl_shaders::STANDARD_FRAGMENT_MAIN;
        link(p, gl_shaders::SCENE_VERTEX, fs);  // a failure is kept (id 0), so it is not retried
        Program& kept = standard_programs[key] = std::move(p);
        return kept.id ? &kept : nullptr;
    }

    // Returns the program for a shader material in one variant, or null when it has no shader or
    // the source did not build; render() then leaves the draw out. A program from an older source
    // version is deleted and built again here, for each variant when it is next drawn.
    Program* shader_program(const ShaderMaterial& m, std::uint32_t key) {
        if (!m.shader) return nullptr;
        const std::uint64_t id = m.shader->stamp.id;
        auto it = shader_programs.find({id, key});
        if (it != shader_programs.end() && it->second.source_version == m.shader->stamp.version)
            return &it->second;
        if (it != shader_programs.end()) {
            if (it->second.id) glDeleteProgram(it->second.id);
            shader_programs.erase(it);
        }
        if (failed_shaders.count(id ^ (m.shader->stamp.version << 40))) return nullptr;
        Program p;
        // The defines come first so that all the code after them can test the variant. The
        // material's code sits between the prelude and the main part, so it can use what the first
        // declares and be used by the second.
        std::string fs = variant_defines(key) + gl_shaders::SCENE_FRAGMENT_COMMON +
                         gl_shaders::SHADER_MATERIAL_PRELUDE + "\n" + m.shader->code + "\n" +
                         gl_shaders::SHADER_MATERIAL_MAIN;
        if (!link(p, gl_shaders::SCENE_VERTEX, fs)) {
            failed_shaders.insert(id ^ (m.shader->stamp.version << 40));
            // link() has just put the driver's message there; the source's path goes in front so
            // the message names its origin.
            owner->_shader_error = (m.shader->path.empty() ? std::string("shader") : m.shader->path) + ": " +
                                   owner->_shader_error;
            return nullptr;
        }
        p.source_version = m.shader->stamp.version;
        return &(shader_programs[{id, key}] = std::move(p));
    }

    // Sets each state it handles on every call, on or off, so a draw does not depend on the one
    // before it. An item without a material gets back-face culling with depth test and depth
    // writes on.
    void set_render_state(const Material* m, bool blend_pass) {
        CullMode cull = m ? m->cull : CullMode::BACK;
        if (cull == CullMode::DISABLED) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == CullMode::BACK ? GL_BACK : GL_FRONT);
        }
        if (m && m->no_depth_test)
            glDisable(GL_DEPTH_TEST);
        else
            glEnable(GL_DEPTH_TEST);
        // Blended draws are tested against depth but do not write it: one that did would hide the
        // blended surfaces behind it that come later in the list.
        glDepthMask((blend_pass || (m && !m->depth_write)) ? GL_FALSE : GL_TRUE);
        if (blend_pass) {
            // Colour and alpha are blended by different factors. Alpha adds up as coverage: 0.5
            // drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour's factors would give
            // 0.5. Additive draws leave the target's alpha as it was, so a glow does not make a
            // transparent background opaque.
            glEnable(GL_BLEND);
            if (m && m->blend == BlendMode::ADD)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }

    // The lights of one view. The pointers lead into scene.lights, so they hold only during the
    // render() call. shadow_light is an index into dirs or -1, and cascades is filled only when it
    // is not -1.
    struct FrameLights {
        int dir_count = 0;
        int omni_count = 0;
        std::array<const LightItem*, MAX_DIR> dirs{};
        std::array<const LightItem*, MAX_OMNI> omnis{};
        int shadow_light = -1;
        std::vector<Cascade> cascades;
    };

    // Fits of a panorama's blurred levels (see env_fit), by level of detail in 1/64.
    struct EnvFits {
        std::uint64_t version = 0;
        // A copy of the levels in main memory, kept so that a roughness not seen before needs a
        // new fit but no new downsampling.
        std::vector<FloatImage> chain;
        std::map<int, env_fit::Fit> by_lod;
    };
    std::unordered_map<std::uint64_t, EnvFits> env_fits;

    // The fit of the panorama read at lod, or null where none matches it.
    const env_fit::Fit* env_fit_of(const Texture& t, int levels, float lod) {
        if (!t.is_float() || levels < 2) return nullptr;
        EnvFits& e = env_fits[t.stamp.id];
        if (e.chain.empty() || e.version != t.stamp.version) {
            e = EnvFits{};
            e.version = t.stamp.version;
            e.chain = env_fit::mip_chain(t.float_image());
        }
        // Rounding to 1/64 of a level lets materials of nearly equal roughness share a fit: 3.3
        // becomes the key 211 and is read at 3.296875. Fits that miss the tolerance are stored as
        // well, so the costly least squares run once per key, and such a draw goes on reading the
        // texture.
        const int key = int(std::lround(std::clamp(lod, 0.0f, float(levels - 1)) * 64.0f));
        auto it = e.by_lod.find(key);
        if (it == e.by_lod.end()) it = e.by_lod.emplace(key, env_fit::fit(e.chain, float(key) / 64.0f, t.repeat())).first;
        return it->second.good() ? &it->second : nullptr;
    }

    // mode 0 none, 1 a colour, 2 the panorama, 3 a fit of its blurred level
    // (chosen per draw, for rough materials without a clear coat).
    struct FrameEnv {
        int mode = 0;
        glm::vec3 color{0.0f};
        GLuint map = 0;
        float max_lod = 0.0f;
        // Brightness of the panorama. Fits are made without it, so render() multiplies it into
        // their coefficients.
        float energy = 1.0f;
        glm::vec3 ambient{0.0f};
    };

    // A plain power of 2.2 in place of the exact sRGB curve. Negative values are cut to 0 first,
    // since pow is undefined for them; values above 1 are kept, so 2 becomes about 4.6.
    static glm::vec3 srgb_to_linear(glm::vec3 c) {
        return glm::pow(glm::max(c, glm::vec3(0.0f)), glm::vec3(2.2f));
    }

    // The lights that reach one draw: the frame's, in order, left out where the
    // draw's layers are not in a light's mask. Its program is compiled for these
    // alone, so a pixel pays for no light that cannot reach it.
    struct DrawLights {
        int set = 0;  // bit i: the frame's directional i, bit 8+i: its omni i
        int dir_count = 0;
        int omni_count = 0;
        std::array<const LightItem*, MAX_DIR> dirs{};
        std::array<const LightItem*, MAX_OMNI> omnis{};
        int shadow_light = -1;  // index into dirs
        bool dir_specular = false;   // any of dirs with a specular share
        bool omni_specular = false;  // any of omnis with one
    };

    // Leaving lights out moves the later ones forward, so the shadow light's index has to follow.
    // If the first of two directional lights is masked out and the second casts the shadow,
    // shadow_light goes from 1 to 0 and set is 2. If the shadow light itself is masked out, it
    // stays -1 and the draw gets a variant without shadows.
    static DrawLights lights_of(const FrameLights& fl, std::uint32_t layers) {
        DrawLights d;
        for (int i = 0; i < fl.dir_count; ++i) {
            if ((fl.dirs[std::size_t(i)]->cull_mask & layers) == 0) continue;
            d.set |= 1 << i;
            if (i == fl.shadow_light) d.shadow_light = d.dir_count;
            d.dirs[std::size_t(d.dir_count++)] = fl.dirs[std::size_t(i)];
            d.dir_specular |= fl.dirs[std::size_t(i)]->specular != 0.0f;
        }
        for (int i = 0; i < fl.omni_count; ++i) {
            if ((fl.omnis[std::size_t(i)]->cull_mask & layers) == 0) continue;
            d.set |= 1 << (8 + i);
            d.omnis[std::size_t(d.omni_count++)] = fl.omnis[std::size_t(i)];
            d.omni_specular |= fl.omnis[std::size_t(i)]->specular != 0.0f;
        }
        return d;
    }

    // Within a pass, equal sets mean the same lights in the same order, so the uniforms can stay
    // as they are. The pass is compared too, because the bits stand for places in one view's list
    // and mean other lights in the next view.
    void set_light_uniforms(Program& p, const DrawLights& fl) {
        if (p.lights_for == pass && p.lights_set == fl.set) return;
        p.lights_for = pass;
        p.lights_set = fl.set;
        glUniform1i(p.loc("u_dir_count"), fl.dir_count);
        for (int i = 0; i < fl.dir_count; ++i) {
            const LightItem& l = *fl.dirs[std::size_t(i)];
            std::string idx = "[" + std::to_string(i) + "]";
            glm::vec3 d = glm::normalize(l.direction);
            glUniform3fv(p.loc("u_dir_direction" + idx), 1, glm::value_ptr(d));
            // Energy is applied after the conversion to linear, so doubling it doubles the light.
            glm::vec3 c = srgb_to_linear(l.color) * l.energy;
            glUniform3fv(p.loc("u_dir_color" + idx), 1, glm::value_ptr(c));
            glUniform1f(p.loc("u_dir_specular" + idx), l.specular);
        }
        glUniform1i(p.loc("u_omni_count"), fl.omni_count);
        for (int i = 0; i < fl.omni_count; ++i) {
            const LightItem& l = *fl.omnis[std::size_t(i)];
            std::string idx = "[" + std::to_string(i) + "]";
            glUniform3fv(p.loc("u_omni_position" + idx), 1, glm::value_ptr(l.position));
            glm::vec3 c = srgb_to_linear(l.color) * l.energy;
            glUniform3fv(p.loc("u_omni_color" + idx), 1, glm::value_ptr(c));
            glUniform1f(p.loc("u_omni_range" + idx), std::max(l.range, 1e-4f));
            glUniform1f(p.loc("u_omni_attenuation" + idx), l.attenuation);
            glUniform1f(p.loc("u_omni_specular" + idx), l.specular);
        }
        glUniform1i(p.loc("u_shadow_light"), fl.shadow_light);
    }

    void set_frame_uniforms(Program& p, const RenderScene& scene, const glm::mat4& proj,
                            const FrameLights& fl, const FrameEnv& env) {
        // What is set below has to hold for every draw of this pass that uses the program, so it
        // comes from the frame's lights and environment. Anything that differs between items
        // belongs in set_light_uniforms or in the draw loop.
        if (p.frame_uniforms_for == pass) return;
        p.frame_uniforms_for = pass;
        glUniformMatrix4fv(p.loc("u_view"), 1, GL_FALSE, glm::value_ptr(scene.camera.view));
        glUniformMatrix4fv(p.loc("u_projection"), 1, GL_FALSE, glm::value_ptr(proj));
        glUniform3fv(p.loc("u_camera_pos"), 1, glm::value_ptr(scene.camera.position));
        glUniform1f(p.loc("u_time"), float(scene.time));
        if (fl.shadow_light >= 0) {
            glUniform1i(p.loc("u_shadow_splits"), int(fl.cascades.size()));
            // Slices that do not exist keep a far end of 1e9. With a single cascade only the first
            // component holds the shadow distance.
            glm::vec4 fars(1e9f), texels(0.0f);
            for (std::size_t i = 0; i < fl.cascades.size() && i < 4; ++i) {
                glUniformMatrix4fv(p.loc("u_shadow_matrix[" + std::to_string(i) + "]"), 1, GL_FALSE,
                                   glm::value_ptr(fl.cascades[i].matrix));
                fars[int(i)] = fl.cascades[i].far;
                texels[int(i)] = fl.cascades[i].texel;
            }
            glUniform4fv(p.loc("u_shadow_split_far"), 1, glm::value_ptr(fars));
            glUniform4fv(p.loc("u_shadow_texel"), 1, glm::value_ptr(texels));
        }
        glm::vec3 amb = srgb_to_linear(env.ambient);
        glUniform3fv(p.loc("u_ambient"), 1, glm::value_ptr(amb));
        glm::vec3 ec = srgb_to_linear(env.color);
        glUniform3fv(p.loc("u_env_color"), 1, glm::value_ptr(ec));
        glUniform1f(p.loc("u_env_max_lod"), env.max_lod);
        glUniform1f(p.loc("u_env_energy"), env.energy);
    }

    // Sets one parameter of a shader material by the type its value has; a name the program lacks
    // is passed over. Only textures use up a unit, and the caller's counter moves on with each, so
    // no two share one.
    void set_param(Program& p, const std::string& name, const ShaderParam& v, int& unit) {
        GLint l = p.loc(name);
        if (l < 0) return;
        if (auto f = std::get_if<float>(&v))
            glUniform1f(l, *f);
        else if (auto i = std::get_if<int>(&v))
            glUniform1i(l, *i);
        else if (auto v2 = std::get_if<glm::vec2>(&v))
            glUniform2fv(l, 1, glm::value_ptr(*v2));
        else if (auto v3 = std::get_if<glm::vec3>(&v))
            glUniform3fv(l, 1, glm::value_ptr(*v3));
        else if (auto v4 = std::get_if<glm::vec4>(&v))
            glUniform4fv(l, 1, glm::value_ptr(*v4));
        else if (auto t = std::get_if<TextureRef>(&v)) {
            // GL 3.3 and ES 3.0 promise a fragment shader 16 units, numbered 0 to 15. Textures
            // past that are left out.
            if (unit >= 16) return;
            // Select the unit first: an upload binds on the active unit, which may
            // hold the shadow map or the environment.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            GLuint id = texture_id(t->get(), white_texture);
            glBindTexture(GL_TEXTURE_2D, id);
            glUniform1i(l, unit);
            ++unit;
        }
    }

    void render(const RenderScene& scene, const ViewTarget& target, RenderStats& stats);
    int render_canvas(const CanvasBatch& batch, const ViewTarget& target, const CanvasTargetOptions& o);
};

// epoxy gives the version as ten times the major number plus the minor, so 33 is 3.3. The first
// test covers both kinds of GL; the second raises the bar for desktop GL only, where 3.0 is too
// old for the shaders' version line.
std::unique_ptr<GlBackend> GlBackend::create(std::string* error) {
    if (epoxy_gl_version() < 30) {
        if (error) *error = "no current OpenGL 3.3 or OpenGL ES 3.0 context";
        return nullptr;
    }
    std::unique_ptr<GlBackend> b(new GlBackend());
    b->_gles = !epoxy_is_desktop_gl();
    if (!b->_gles && epoxy_gl_version() < 33) {
        if (error) *error = "OpenGL 3.3 is needed";
        return nullptr;
    }
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    b->_renderer = r ? r : "";
    b->_vendor = v ? v : "";
    glGetIntegerv(GL_MAX_SAMPLES, &b->_max_samples);
    b->_impl = std::make_unique<Impl>();
    // Both fields have to be set before init(): link() picks the version header by gles and
    // reports errors through owner. If init() fails, the return destroys b, and Impl's destructor
    // frees whatever had been made by then.
    b->_impl->owner = b.get();
    b->_impl->gles = b->_gles;
    if (!b->_impl->init(error)) return nullptr;
    return b;
}

// Defined here because destroying the Impl needs its complete type.
GlBackend::~GlBackend() = default;

void GlBackend::render_view(const RenderScene& scene, const ViewTarget& target) {
    _stats = {};
    _impl->render(scene, target, _stats);
}

void GlBackend::Impl::render(const RenderScene& scene, const ViewTarget& target, RenderStats& stats) {
    ++frame;
    ++pass;
    glm::ivec2 size = glm::max(target.size, glm::ivec2(1));
    // The output and the internal size are kept at one pixel or more, as GL framebuffers cannot be
    // empty. A 1920x1080 view at a scale of 0.5 is rendered at 960x540 and stretched by the post
    // pass.
    float scale = std::clamp(target.settings.scale, 0.01f, 2.0f);
    glm::ivec2 internal = glm::max(glm::ivec2(glm::round(glm::vec2(size) * scale)), glm::ivec2(1));
    int samples = std::min(msaa_samples(target.settings.msaa), owner->_max_samples);
    const bool dof = scene.camera.dof_far && scene.camera.dof_amount > 0.0f;
    ViewBuffers& vb = view_buffers(target, internal, samples);
    // The post pass is about to replace the picture, so a mark left by an earlier canvas pass no
    // longer fits; read_view would divide by alpha because of it.
    vb.premultiplied = false;
    stats.internal_size = internal;
    stats.samples = samples;
    float aspect = float(internal.x) / float(internal.y);
    glm::mat4 proj = scene.camera.projection(aspect);

    // What the camera sees and which lights reach it.
    std::vector<const DrawItem*> visible;
    visible.reserve(scene.items.size());
    for (const auto& it : scene.items) {
        // The code below indexes the surfaces without checking again, so an item with no mesh or a
        // surface number out of range has to go here.
        if (!it.mesh || it.surface < 0 || it.surface >= int(it.mesh->surfaces.size())) continue;
        if ((it.layers & scene.camera.cull_mask) == 0) continue;
        visible.push_back(&it);
    }
    FrameLights fl;
    for (const auto& l : scene.lights) {
        if (l.type == LightItem::Type::DIRECTIONAL && fl.dir_count < MAX_DIR)
            fl.dirs[std::size_t(fl.dir_count++)] = &l;
        else if (l.type == LightItem::Type::OMNI && fl.omni_count < MAX_OMNI)
            fl.omnis[std::size_t(fl.omni_count++)] = &l;
    }
    // Only the first directional light that asks for shadows gets them: there is one map, and its
    // cells belong to one light's slices.
    for (int i = 0; i < fl.dir_count; ++i)
        if (fl.dirs[std::size_t(i)]->shadow) {
            fl.shadow_light = i;
            break;
        }

    // Shadow pass.
    if (fl.shadow_light >= 0) {
        const LightItem& sun = *fl.dirs[std::size_t(fl.shadow_light)];
        std::vector<const DrawItem*> casters;
        // Goes through the scene's items and not through visible, so an item that the camera's
        // mask leaves out can still cast a shadow. The light's own mask decides instead.
        for (const auto& it : scene.items) {
            if (!it.mesh || it.surface < 0 || it.surface >= int(it.mesh->surfaces.size()) || !it.cast_shadow)
                continue;
            if ((it.layers & sun.cull_mask) == 0) continue;
            if (it.material && (it.material->transparent || it.material->unshaded)) continue;
            if (it.transparency > 0.0f) continue;
            if (it.mesh->surfaces[std::size_t(it.surface)].primitive != Primitive::TRIANGLES) continue;
            casters.push_back(&it);
        }
        int smsize = std::clamp(target.settings.shadow_map_size, 64, 8192);
        ensure_shadow_map(smsize);
        fl.cascades = fit_cascades(scene, sun, aspect, smsize, casters);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        // A clear ignores the viewport but not the depth mask, so one call with the mask on
        // empties all four cells. Each cascade then sets the viewport to its own cell, which keeps
        // its triangles out of the others.
        glViewport(0, 0, smsize, smsize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        // Pushes the stored depths slightly away from the light, more so on slopes, to keep lit
        // surfaces from shadowing themselves. It is switched off after the pass so that the
        // scene's depths are not moved as well.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(depth.id);
        for (const Cascade& c : fl.cascades) {
            glViewport(c.viewport.x, c.viewport.y, c.viewport.z, c.viewport.w);
            glUniformMatrix4fv(depth.loc("u_light_view_proj"), 1, GL_FALSE, glm::value_ptr(c.view_proj));
            for (const DrawItem* it : casters) {
                GpuMesh& gm = gpu_mesh(*it->mesh);
                glUniformMatrix4fv(depth.loc("u_model"), 1, GL_FALSE, glm::value_ptr(it->model));
                draw_surface(gm.surfaces[std::size_t(it->surface)]);
                ++stats.shadow_draw_calls;
            }
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Environment.
    FrameEnv env;
    const EnvironmentItem& e = scene.environment;
    env.ambient = e.ambient_color * e.ambient_energy;
    int env_levels = 1;
    GLuint env_map = black_env;
    bool sky_ok = e.sky_panorama && e.sky_panorama->width() > 0;
    if (sky_ok) env_map = texture_id(e.sky_panorama.get(), black_env, &env_levels);
    // Reflections of the sky use the panorama even when it is not the background, and without a
    // panorama the mode stays 0. Reflections of the background take the panorama when it is shown
    // and otherwise one flat colour, which falls back to the view's clear colour.
    if (e.reflection == ReflectionSource::SKY && sky_ok) {
        env.mode = 2;
        env.energy = e.sky_energy;
        env.max_lod = float(env_levels - 1);
    } else if (e.reflection == ReflectionSource::BACKGROUND) {
        if (e.background == BackgroundMode::SKY && sky_ok) {
            env.mode = 2;
            env.energy = e.sky_energy;
            env.max_lod = float(env_levels - 1);
        } else {
            env.mode = 1;
            glm::vec4 bg =
                e.background == BackgroundMode::COLOR ? e.background_color : target.settings.clear_color;
            env.color = glm::vec3(bg) * (e.background == BackgroundMode::COLOR ? e.background_energy : 1.0f);
        }
    }
    env.map = env_map;

    // Scene pass.
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? vb.msaa_fbo : vb.scene_fbo);
    glViewport(0, 0, internal.x, internal.y);
    glm::vec4 clear = target.settings.clear_color;
    if (e.background == BackgroundMode::COLOR)
        clear = glm::vec4(glm::vec3(e.background_color) * e.background_energy, e.background_color.a);
    // Zero alpha lets the picture be laid over something else. The sky is skipped below for the
    // same setting, since it would cover the whole view.
    if (target.settings.transparent_background) clear.a = 0.0f;
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    // The depth buffer is cleared only while depth writes are on.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);

    if (e.background == BackgroundMode::SKY && sky_ok && !target.settings.transparent_background) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glUseProgram(sky.id);
        // Taking only the rotation of the view keeps the sky infinitely far away: moving the
        // camera does not shift it. The inverse leads from a point on the screen back to a
        // direction in the world.
        glm::mat4 view_rot = glm::mat4(glm::mat3(scene.camera.view));
        glm::mat4 inv = glm::inverse(proj * view_rot);
        glUniformMatrix4fv(sky.loc("u_inv_view_proj"), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform1f(sky.loc("u_env_energy"), e.sky_energy);
        glActiveTexture(GL_TEXTURE0 + UNIT_ENV);
        glBindTexture(GL_TEXTURE_2D, env_map);
        glBindVertexArray(empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.draw_calls;
    }

    // Opaque first by priority, then blended ones by priority and far to near.
    std::vector<const DrawItem*> opaque, blended;
    for (const DrawItem* it : visible)
        ((it->material && it->material->transparent) || it->transparency > 0.0f ? blended : opaque).push_back(it);
    auto priority = [](const DrawItem* it) { return it->material ? it->material->render_priority : 0; };
    // Within a priority the lightest meshes go first: the big plain surfaces
    // that carry most of the pixels. Before the draw that takes the queue past
    // a quarter of the pass's vertices, what is queued goes to the renderer, so
    // a software renderer's threads shade it while this thread transforms the
    // dense meshes. Only once: every hand-over costs those threads a pass over
    // their tiles.
    auto vertex_count = [](const DrawItem* it) {
        const Surface& s = it->mesh->surfaces[std::size_t(it->surface)];
        return s.indices.empty() ? s.positions.size() : s.indices.size();
    };
    // Items that tie in priority and vertex count are grouped by material, which saves switches,
    // and the stable sort keeps the scene's order for the rest. Depth decides what is visible
    // among opaque items, so their order mainly affects cost.
    std::stable_sort(opaque.begin(), opaque.end(), [&](auto a, auto b) {
        if (priority(a) != priority(b)) return priority(a) < priority(b);
        if (vertex_count(a) != vertex_count(b)) return vertex_count(a) < vertex_count(b);
        return a->material < b->material;
    });
    // With meshes of 100, 200 and 900 vertices the mark is 1200 / 4 = 300. The second draw brings
    // the queue to exactly 300, which is not past it; the third brings it to 1200, so the flush
    // comes just before the dense mesh.
    std::size_t hand_over_at = 0;
    for (const DrawItem* it : opaque) hand_over_at += vertex_count(it);
    hand_over_at /= 4;
    glm::vec3 eye = scene.camera.position;
    std::vector<std::pair<const DrawItem*, float>> blend_depth;
    // Sorted by the distance from the eye to the centre of the surface's bounds in the world. It
    // is computed once per item here, since the comparison below runs many times.
    for (const DrawItem* it : blended) {
        glm::vec3 c = it->mesh->surfaces[std::size_t(it->surface)].bounds().center();
        glm::vec3 w = glm::vec3(it->model * glm::vec4(c, 1.0f));
        blend_depth.push_back({it, glm::length(w - eye)});
    }
    std::stable_sort(blend_depth.begin(), blend_depth.end(), [&](auto& a, auto& b) {
        if (priority(a.first) != priority(b.first)) return priority(a.first) < priority(b.first);
        return a.second > b.second;
    });
    blended.clear();
    for (auto& p : blend_depth) blended.push_back(p.first);

    // Shared bindings for every scene program.
    glActiveTexture(GL_TEXTURE0 + UNIT_ENV);
    glBindTexture(GL_TEXTURE_2D, env_map);
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, fl.shadow_light >= 0 ? shadow_texture : dummy_shadow);

    // Used for items without a material. It lives outside the lambda because m points to it while
    // either list is drawn.
    StandardMaterial default_material;
    auto draw_list = [&](const std::vector<const DrawItem*>& list, bool blend_pass) {
        std::size_t queued = 0;
        // The blended list starts out as handed over, so it does not flush in the middle.
        bool handed_over = blend_pass;
        for (const DrawItem* it : list) {
            queued += vertex_count(it);
            if (!handed_over && queued > hand_over_at) {
                glFlush();  // what came before this draw
                handed_over = true;
            }
            const Material* m = it->material ? it->material : &default_material;
            const DrawLights dl = lights_of(fl, it->layers);
            // A rough material reads so blurred a level that a fitted function stands in for the fetch.
            const env_fit::Fit* fit = nullptr;
            // Mode 2 is set only when the panorama exists, so it can be dereferenced here. The
            // roughness picks the level: 0.8 with eleven levels reads 0.8 * 10 = 8. When no fit
            // comes back, the draw keeps mode 2 and reads the texture.
            if (env.mode == 2 && m->kind() == Material::Kind::STANDARD) {
                const auto* s = static_cast<const StandardMaterial*>(m);
                if (!(s->clearcoat_enabled && s->clearcoat > 0.0f) && !s->unshaded)
                    fit = env_fit_of(*e.sky_panorama, env_levels, std::clamp(s->roughness, 0.0f, 1.0f) * env.max_lod);
            }
            const std::uint32_t frame_key =
                variant_key(dl.dir_count, dl.omni_count, dl.shadow_light >= 0, fit ? 3 : env.mode, 0, dl.dir_specular,
                            dl.omni_specular);
            Program* prog = nullptr;
            const ShaderMaterial* sm = nullptr;
            if (m->kind() == Material::Kind::SHADER) {
                sm = static_cast<const ShaderMaterial*>(m);
                // Of the material bits, a shader material's key carries specular, which is set for
                // all of them, and unshaded.
                prog = shader_program(*sm, frame_key | (M_SPECULAR | (m->unshaded ? M_UNSHADED : 0u)) << 10);
            } else {
                prog = standard_program(frame_key | material_bits(*static_cast<const StandardMaterial*>(m)) << 10);
            }
            if (!prog) continue;
            glUseProgram(prog->id);
            set_frame_uniforms(*prog, scene, proj, fl, env);
            set_light_uniforms(*prog, dl);
            if (fit) {
                std::array<glm::vec3, 9> c;
                // The polynomial is linear in its coefficients, so scaling them scales the result
                // just as scaling the texture's value would. The call below passes the nine
                // vectors as 27 floats in a row.
                for (std::size_t i = 0; i < c.size(); ++i) c[i] = fit->c[i] * env.energy;
                glUniform3fv(prog->loc("u_env_fit"), 9, &c[0].x);
            }
            set_render_state(m, blend_pass);
            glUniformMatrix4fv(prog->loc("u_model"), 1, GL_FALSE, glm::value_ptr(it->model));
            // The inverse transpose keeps normals at right angles to their surface when the model
            // is scaled unevenly; the model matrix itself would tilt them.
            glm::mat3 nm = glm::inverseTranspose(glm::mat3(it->model));
            glUniformMatrix3fv(prog->loc("u_normal_matrix"), 1, GL_FALSE, glm::value_ptr(nm));
            glUniform1f(prog->loc("u_opacity"), 1.0f - std::clamp(it->transparency, 0.0f, 1.0f));
            if (sm) {
                glUniform1i(prog->loc("u_receive_shadows"), 1);
                // Starts again for each draw, so a material's textures take the place of the
                // previous one's.
                int unit = UNIT_SHADER_FIRST;
                for (const auto& [name, value] : sm->params) set_param(*prog, name, value, unit);
            } else {
                const auto* s = static_cast<const StandardMaterial*>(m);
                glUniform4fv(prog->loc("u_albedo"), 1, glm::value_ptr(s->albedo));
                const glm::vec3 albedo_linear = srgb_to_linear(glm::vec3(s->albedo));
                glUniform3fv(prog->loc("u_albedo_linear"), 1, glm::value_ptr(albedo_linear));
                // Has to come before texture_id, which may upload and so bind on the active unit.
                // After a shader material that could be any unit.
                glActiveTexture(GL_TEXTURE0 + UNIT_ALBEDO);
                GLuint tex = texture_id(s->albedo_texture.get(), white_texture);
                glBindTexture(GL_TEXTURE_2D, tex);
                glUniform1f(prog->loc("u_metallic"), s->metallic);
                glUniform1f(prog->loc("u_roughness"), s->roughness);
                glUniform1f(prog->loc("u_specular"), s->specular);
                glUniform1f(prog->loc("u_clearcoat"), s->clearcoat_enabled ? s->clearcoat : 0.0f);
                glUniform1f(prog->loc("u_clearcoat_roughness"), s->clearcoat_roughness);
                // The energy goes in before the conversion, so an energy of 2 makes the glow about
                // 4.6 times as bright in linear light. Lights apply theirs afterwards.
                const glm::vec3 em =
                    srgb_to_linear(s->emission_enabled ? s->emission * s->emission_energy : glm::vec3(0.0f));
                glUniform3fv(prog->loc("u_emission"), 1, glm::value_ptr(em));
                glUniform1i(prog->loc("u_receive_shadows"), s->receive_shadows ? 1 : 0);
            }
            GpuMesh& gm = gpu_mesh(*it->mesh);
            draw_surface(gm.surfaces[std::size_t(it->surface)]);
            ++stats.draw_calls;
        }
    };
    draw_list(opaque, false);
    draw_list(blended, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Resolve the samples.
    if (samples > 0) {
        // A blit from a multisampled buffer has to keep the size, so both rectangles are the same.
        // Depth is resolved only for the far blur, the one thing that reads it later, and GL
        // allows no filter but nearest for it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, vb.msaa_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, vb.scene_fbo);
        glBlitFramebuffer(0, 0, internal.x, internal.y, 0, 0, internal.x, internal.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        if (dof)
            glBlitFramebuffer(0, 0, internal.x, internal.y, 0, 0, internal.x, internal.y, GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
    }

    // The far blur at half the internal size: a quarter of the texels, each
    // reading the full-size scene, blended over the sharp picture below.
    const CameraItem& cam = scene.camera;
    // Shared by the blur and the post pass, which both keep the depth texture on unit 1. The
    // transition is held above zero so that its length cannot be 0.
    auto far_uniforms = [&](Program& p) {
        glUniform1i(p.loc("u_depth"), 1);
        glUniform1i(p.loc("u_ortho"), cam.orthogonal ? 1 : 0);
        glUniform2f(p.loc("u_clip"), cam.near, cam.far);
        glUniform2f(p.loc("u_dof_range"), cam.dof_far_distance, std::max(cam.dof_far_transition, 1e-4f));
    };
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(empty_vao);
    if (dof) {
        // Rounded up, so 5 becomes 3 and a single pixel stays 1 instead of 0.
        const glm::ivec2 half = (internal + 1) / 2;
        // Made once and then reused. It needs no size check, because delete_view frees it whenever
        // the internal size changes.
        if (!vb.blur_fbo) {
            glGenFramebuffers(1, &vb.blur_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, vb.blur_fbo);
            vb.blur_color = color_texture(half);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, vb.blur_color, 0);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, vb.blur_fbo);
        glViewport(0, 0, half.x, half.y);
        glUseProgram(far_blur.id);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, vb.scene_depth);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, vb.scene_color);
        glUniform1i(far_blur.loc("u_source"), 0);
        glUniform2f(far_blur.loc("u_source_texel"), 1.0f / float(internal.x), 1.0f / float(internal.y));
        far_uniforms(far_blur);
        // The amount sets the widest blur as a share of the picture's height.
        glUniform1f(far_blur.loc("u_dof_radius"), std::clamp(cam.dof_amount, 0.0f, 1.0f) * 0.1f * float(internal.y));
        glUniform2fv(far_blur.loc("u_taps"), GLsizei(far_taps.size()), &far_taps[0].x);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Post pass: FXAA or a copy, scaled to the final size. The window's view
    // is drawn straight onto the window: no picture to copy there afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, target.to_screen ? 0 : vb.final_fbo);
    // The scene texture has the internal size and the viewport the output size, so its linear
    // filter does the scaling.
    glViewport(0, 0, size.x, size.y);
    Program& post = this->post[std::size_t((target.settings.fxaa ? 1 : 0) + (dof ? 2 : 0))];
    glUseProgram(post.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, vb.scene_color);
    glUniform2f(post.loc("u_source_texel"), 1.0f / float(internal.x), 1.0f / float(internal.y));
    glUniform1i(post.loc("u_source"), 0);
    if (dof) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, vb.scene_depth);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, vb.blur_color);
        glUniform1i(post.loc("u_blur"), 2);
        far_uniforms(post);
        glActiveTexture(GL_TEXTURE0);
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // A pass onto the window leaves final_color unwritten, so the view must not be offered as a
    // texture or for reading back.
    vb.has_picture = !target.to_screen;

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    // Hand the view to the renderer now: a software renderer's threads draw
    // it while this thread builds the interface that goes over it.
    glFlush();

    // Forget GPU copies of resources no view has drawn for a while.
    if (frame % 60 == 0) {
        // The sweep runs on every 60th frame and drops what has been idle for more than 120, so a
        // copy goes between 121 and 180 frames after its last use. A mesh or texture drawn again
        // later is simply uploaded anew.
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.last_used > EVICT_FRAMES) {
                for (auto& s : it->second.surfaces) delete_surface(s);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.last_used > EVICT_FRAMES) {
                glDeleteTextures(1, &it->second.id);
                // The fits hold a whole mip chain in main memory and are stored under the
                // texture's id, so they go with it.
                env_fits.erase(it->first);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// Copies a view's final picture into out with the top row first. Returns false for an unknown view
// and for one without a finished picture, leaving out alone. glReadPixels waits until the GPU has
// drawn everything the picture needs.
bool GlBackend::read_view(std::uint64_t view_id, Image& out) {
    auto it = _impl->views.find(view_id);
    if (it == _impl->views.end() || !it->second.has_picture) return false;
    const ViewBuffers& v = it->second;
    out.create(v.size.x, v.size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, v.final_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(out.pixels.size());
    glReadPixels(0, 0, v.size.x, v.size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::size_t stride = std::size_t(v.size.x) * 4;
    // GL's first row is the bottom one, so the rows are copied in reverse order.
    for (int y = 0; y < v.size.y; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * stride], &rows[std::size_t(v.size.y - 1 - y) * stride],
                    stride);
    if (v.premultiplied) {
        // Turns colours that were multiplied by their alpha back into straight ones. At an alpha
        // of 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128, where adding half the alpha
        // rounds to the nearest. Alphas of 0 and 255 need no change, and 0 could not be divided
        // by; the minimum holds a channel larger than its alpha at 255.
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            unsigned a = out.pixels[i + 3];
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c)
                out.pixels[i + c] = std::uint8_t(std::min(255u, (out.pixels[i + c] * 255u + a / 2) / a));
        }
    }
    return true;
}

void GlBackend::render_canvas(const CanvasBatch& batch, const ViewTarget& target,
                              const CanvasTargetOptions& options) {
    _canvas_draws = _impl->render_canvas(batch, target, options);
}

// Draws a batch and returns the number of draw calls. Unless o.clear is set it blends over what
// the target holds, which is how an interface goes on top of a view that render() has just drawn.
int GlBackend::Impl::render_canvas(const CanvasBatch& batch, const ViewTarget& target,
                                   const CanvasTargetOptions& o) {
    glm::ivec2 size = glm::max(target.size, glm::ivec2(1));
    GLuint fbo = 0;
    if (!target.to_screen) {
        ViewBuffers& v = views[target.id];
        // Buffers of a 3D view are kept when the size matches, so the batch lands on its picture.
        // Otherwise the whole set is freed, and a later 3D pass builds its own again.
        if (!v.final_fbo || v.size != size) {
            // A view drawn only in 2D: just its final picture.
            delete_view(v);
            v.size = size;
            glGenFramebuffers(1, &v.final_fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, v.final_fbo);
            v.final_color = color_texture(size);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, v.final_color, 0);
            // New texture storage has undefined contents. When the caller does not ask for a
            // clear, it starts out fully transparent here instead.
            if (!o.clear) {
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        }
        v.has_picture = true;
        v.premultiplied = true;
        fbo = v.final_fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // The scissor limits clears as well as draws, so it has to be off before the clear below.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    if (o.clear) {
        glm::vec4 c = o.clear_color;
        // The target holds colours multiplied by alpha, so the clear colour is converted too: full
        // red at an alpha of 0.5 is stored as 0.5.
        glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    int calls = 0;
    if (!batch.empty()) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Blending for colours already multiplied by alpha: the source is added as it is, and the
        // target shrinks by the source's alpha. Alpha follows the same rule, so the picture keeps
        // a correct coverage.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(canvas_vao);
        glBindBuffer(GL_ARRAY_BUFFER, canvas_vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.vertices.size() * sizeof(CanvasVertex)),
                     batch.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, canvas_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.indices.size() * sizeof(std::uint32_t)),
                     batch.indices.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        Program* current = nullptr;
        GLint additive = -1;
        for (const CanvasDraw& d : batch.draws) {
            if (d.count == 0) continue;
            if (d.clipped) {
                // An empty clip hides the draw altogether. Testing first also keeps negative sizes
                // from glScissor, which rejects them.
                if (d.clip.z <= 0 || d.clip.w <= 0) continue;
                glEnable(GL_SCISSOR_TEST);
                // Clips count down from the top and the scissor up from the bottom. In a target
                // 600 high, a clip at y = 100 with a height of 50 starts at 600 - 100 - 50 = 450.
                glScissor(d.clip.x, size.y - d.clip.y - d.clip.w, d.clip.z, d.clip.w);
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            const int mode = d.texture ? (d.coverage ? 2 : 1) : 0;
            Program& prog = canvas[std::size_t(mode * 2 + (d.masked ? 1 : 0))];
            const GLint add = d.blend == CanvasBlend::ADDITIVE ? 1 : 0;
            if (&prog != current) {
                current = &prog;
                glUseProgram(prog.id);
                glUniform2f(prog.loc("u_target_size"), float(size.x), float(size.y));
                glUniform1i(prog.loc("u_texture"), 0);
                // Each program keeps its own value of this uniform, so after a switch the
                // remembered one says nothing. -1 equals neither 0 nor 1 and forces it to be sent.
                additive = -1;
            }
            if (add != additive) glUniform1i(prog.loc("u_additive"), additive = add);
            if (d.masked) {
                glUniform4f(prog.loc("u_mask"), d.mask.x, d.mask.y, d.mask.z, d.mask.w);
                glUniform1f(prog.loc("u_mask_radius"), std::max(d.mask_radius, 0.0f));
            }
            glBindTexture(GL_TEXTURE_2D, d.texture ? texture_id(d.texture, white_texture) : white_texture);
            // With an index buffer bound, the last argument is an offset in bytes: a draw starting
            // at index 6 begins at byte 24.
            glDrawElements(GL_TRIANGLES, GLsizei(d.count), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(std::size_t(d.first) * sizeof(std::uint32_t)));
            ++calls;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
    glDepthMask(GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return calls;
}

// Frees a view's buffers at once. Views take no part in the eviction in render(), so they stay
// until this call or until the backend goes.
void GlBackend::release_view(std::uint64_t view_id) {
    auto it = _impl->views.find(view_id);
    if (it == _impl->views.end()) return;
    delete_view(it->second);
    _impl->views.erase(it);
}

// Waits until GL has carried out everything sent so far, whereas the glFlush in render() only
// hands the commands over.
void GlBackend::finish() { glFinish(); }

}  // namespace velk
