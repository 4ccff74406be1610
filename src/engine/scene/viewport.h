#pragma once
// A view of a 3D world: gathers the visible meshes, lights, camera and
// environment below its world root and has a backend draw them, at its size
// and with its quality settings. A viewport node draws its own subtree into
// a texture (menu previews, ball icons); the window's main view is a
// viewport too, whose world is the whole tree. Viewports found inside a
// world are drawn before it, so their textures are fresh when it samples
// them.
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/render/backend.h"

namespace velk {

class Camera3D;
class Node3D;
class SceneTree;
class WorldEnvironment;

class Viewport : public Node {
public:
    enum class UpdateMode { DISABLED, ONCE, ALWAYS };

    explicit Viewport(std::string name = {});
    ~Viewport() override;

    glm::ivec2 size() const { return _size; }
    void set_size(glm::ivec2 size);
    // After every change of size (the window's visible size, for the main view).
    Signal<> size_changed;
    RenderSettings settings;
    UpdateMode update_mode = UpdateMode::ALWAYS;
    // Lets a ONCE viewport draw again at the next render.
    void render_again() { _rendered_once = false; }
    // The main view draws into the window; others into their texture.
    bool to_screen = false;

    // What the viewport shows: its own subtree unless set (the main view
    // shows the tree's root).
    void set_world_root(Node* root) { _world = root; }
    Node* world_root() const { return _world ? _world : const_cast<Viewport*>(this); }

    Camera3D* camera() const;
    void set_camera(Camera3D* camera);

    // The picture of the last render, for materials and 2D drawing.
    const TextureRef& texture() const { return _texture; }
    std::uint64_t view_id() const { return _view_id; }

    // Draws the viewports inside the world, then this one (per update mode).
    // Returns whether this one was drawn.
    bool render(RenderBackend& backend);
    // The last picture; false when there is none (nothing drawn yet, or the
    // null backend).
    bool get_image(RenderBackend& backend, Image& out) const;
    bool save_png(RenderBackend& backend, const std::string& path, std::string* error = nullptr) const;
    // The same from the backend that drew it last (what nodes use).
    bool get_image(Image& out) const;
    bool save_png(const std::string& path, std::string* error = nullptr) const;
    // Whether its pictures are real: drawn at least once by a backend that
    // renders (false on the null backend, a headless display).
    bool has_rendering() const;
    // How many times it was drawn: a node waits on it for finished frames.
    std::uint64_t render_count() const { return _render_count; }
    // Gathers what would be drawn, without drawing (tests, the null backend).
    const RenderScene& gather();
    const RenderScene& last_scene() const { return _scene; }

    // The main view of a tree, which 3D nodes outside any viewport use.
    static Viewport* main_of(const SceneTree* tree);
    static void set_main(const SceneTree* tree, Viewport* view);
    // A main view showing the whole tree, registered as its main view until
    // it is destroyed (headless runs; the window's loop does the same).
    static std::unique_ptr<Viewport> create_main(SceneTree& tree, glm::ivec2 size);

private:
    void walk(Node* node, const glm::mat4* parent, bool visible);

    glm::ivec2 _size{512, 512};
    Node* _world = nullptr;
    WeakRef<Camera3D> _camera;
    Camera3D* _first_camera = nullptr;
    WorldEnvironment* _environment = nullptr;
    TextureRef _texture;
    std::uint64_t _view_id;
    RenderScene _scene;
    std::vector<Viewport*> _inner;
    bool _rendered_once = false;
    std::uint64_t _render_count = 0;
    RenderBackend* _backend_used = nullptr;
    std::weak_ptr<const void> _backend_life;
};

}  // namespace velk
