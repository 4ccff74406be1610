/*
 * Flattens the nodes below a world root into a RenderScene and hands it to a backend. render()
 * calls gather(), which empties the lists and lets walk() refill them depth first, then renders
 * the nested viewports it found before drawing its own view. A registry shared by the viewports
 * maps a tree to its main view, and the destructor takes the view out of it. The backend that drew
 * last is remembered with a weak life token, which is checked before the stored pointer is used.
 */
#include "engine/scene/viewport.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/world_environment.h"

namespace velk {
namespace {

// Built on first use, so it is ready whichever caller comes first. It owns neither the trees nor
// the views.
std::map<const SceneTree*, Viewport*>& mains() {
    static std::map<const SceneTree*, Viewport*> m;
    return m;
}

}  // namespace

Viewport::Viewport(std::string name) : Node(std::move(name)), _view_id(next_resource_id()) {
    _texture = std::make_shared<Texture>();
    _texture->bind_view_target(_view_id, _size.x, _size.y);
}

Viewport::~Viewport() {
    // One view may be registered for several trees, so the scan goes through the whole map.
    // erase() returns the next iterator, which keeps the loop valid.
    for (auto it = mains().begin(); it != mains().end();)
        it = it->second == this ? mains().erase(it) : std::next(it);
    if (_backend_used && !_backend_life.expired()) _backend_used->release_view(_view_id);
}

Viewport* Viewport::main_of(const SceneTree* tree) {
    auto it = mains().find(tree);
    return it == mains().end() ? nullptr : it->second;
}

void Viewport::set_main(const SceneTree* tree, Viewport* view) {
    if (view)
        mains()[tree] = view;
    else
        mains().erase(tree);
}

std::unique_ptr<Viewport> Viewport::create_main(SceneTree& tree, glm::ivec2 size) {
    // The registry gets a raw pointer and the caller gets the ownership, so dropping the result
    // also unregisters the view.
    auto v = std::make_unique<Viewport>("MainView");
    v->set_world_root(tree.root());
    v->set_size(size);
    set_main(&tree, v.get());
    return v;
}

void Viewport::set_size(glm::ivec2 size) {
    // Clamping comes before the comparison: (0, 600) becomes (1, 600), and asking for it again
    // emits no second signal.
    size = glm::max(size, glm::ivec2(1));
    if (size == _size) return;
    _size = size;
    // Rebound before the signal, so listeners find the texture at the new size.
    _texture->bind_view_target(_view_id, _size.x, _size.y);
    size_changed.emit();
}

Camera3D* Viewport::camera() const { return _camera.get(); }

void Viewport::set_camera(Camera3D* camera) {
    _camera = camera ? WeakRef<Camera3D>(camera) : WeakRef<Camera3D>();
}

// A null parent means the node above is not 3D, and the transform starts afresh. A Node3D moved by
// 3 under one moved by 2 ends at 5, but at 3 with a plain node between them.
void Viewport::walk(Node* node, const glm::mat4* parent, bool visible) {
    auto* n3 = dynamic_cast<Node3D*>(node);
    glm::mat4 global(1.0f);
    if (n3) {
        // Only a 3D parent passes its transform and visibility on.
        if (!parent) visible = true;
        visible = visible && n3->is_visible();
        global = parent ? *parent * n3->transform().to_mat4() : n3->transform().to_mat4();
        // A hidden node adds nothing itself, yet its children are still walked: a 3D node below a
        // plain child counts as visible again.
        if (visible) {
            if (auto* mi = dynamic_cast<MeshInstance3D*>(n3); mi && mi->mesh()) {
                for (int s = 0; s < mi->surface_count(); ++s) {
                    DrawItem item;
                    item.mesh = mi->mesh().get();
                    item.surface = s;
                    item.material = mi->active_material(s).get();
                    item.model = global;
                    item.layers = mi->layers();
                    item.cast_shadow = mi->casts_shadow();
                    item.transparency = std::clamp(mi->transparency, 0.0f, 1.0f);
                    _scene.items.push_back(item);
                }
            } else if (auto* light = dynamic_cast<Light3D*>(n3)) {
                LightItem l = light->item();
                _scene.lights.push_back(l);
            } else if (auto* cam = dynamic_cast<Camera3D*>(n3); cam && !_first_camera) {
                _first_camera = cam;
            }
        }
    } else if (auto* env = dynamic_cast<WorldEnvironment*>(node)) {
        // The first node in tree order that holds an environment wins.
        if (!_environment && env->environment) _environment = env;
    }
    for (int i = 0; i < node->child_count(); ++i) {
        Node* c = node->child(i);
        if (auto* inner = dynamic_cast<Viewport*>(c)) {
            _inner.push_back(inner);  // draws its own world
            continue;
        }
        walk(c, n3 ? &global : nullptr, visible);
    }
}

const RenderScene& Viewport::gather() {
    _scene.items.clear();
    _scene.lights.clear();
    _inner.clear();
    _first_camera = nullptr;
    _environment = nullptr;
    Node* root = world_root();
    for (int i = 0; i < root->child_count(); ++i) {
        Node* c = root->child(i);
        if (auto* inner = dynamic_cast<Viewport*>(c)) {
            // A view that sits directly under its own world root must be skipped, or render()
            // would call itself without end.
            if (inner != this) _inner.push_back(inner);
            continue;
        }
        // The walk starts at the root's children, so a 3D root's own transform and visibility have
        // no effect.
        walk(c, nullptr, true);
    }
    Camera3D* cam = _camera.get();
    // A camera drawn by another viewport is not ours.
    if (cam && cam->get_viewport() != this) cam = nullptr;
    // A camera that was set is used even if hidden; the fallback is the first visible one in tree
    // order.
    if (!cam) cam = _first_camera;
    _scene.camera = cam ? cam->item() : CameraItem{};
    _scene.environment =
        _environment ? static_cast<const EnvironmentItem&>(*_environment->environment) : EnvironmentItem{};
    _scene.time = double(monotonic_usec()) * 1e-6;
    return _scene;
}

bool Viewport::render(RenderBackend& backend) {
    gather();
    // Runs before the update mode is checked, so inner views are drawn even when this one is
    // disabled or already drawn once.
    for (Viewport* v : _inner) v->render(backend);
    if (update_mode == UpdateMode::DISABLED) return false;
    if (update_mode == UpdateMode::ONCE && _rendered_once) return false;
    ViewTarget t;
    t.id = _view_id;
    t.size = _size;
    t.settings = settings;
    t.color_texture = _texture;
    t.to_screen = to_screen;
    backend.render_view(_scene, t);
    if (_backend_used != &backend) {
        // When the view moves to another backend, the former one lets go of it, provided it still
        // exists.
        if (_backend_used && !_backend_life.expired()) _backend_used->release_view(_view_id);
        _backend_used = &backend;
        _backend_life = backend.life_token();
    }
    _rendered_once = true;
    ++_render_count;
    return true;
}

bool Viewport::get_image(RenderBackend& backend, Image& out) const {
    return backend.read_view(_view_id, out);
}

bool Viewport::get_image(Image& out) const {
    if (!_backend_used || _backend_life.expired()) return false;
    return _backend_used->read_view(_view_id, out);
}

bool Viewport::save_png(const std::string& path, std::string* error) const {
    if (!_backend_used || _backend_life.expired()) {
        if (error) *error = "the view has not been drawn";
        return false;
    }
    return save_png(*_backend_used, path, error);
}

bool Viewport::has_rendering() const {
    return _backend_used && !_backend_life.expired() && _backend_used->has_rendering();
}

bool Viewport::save_png(RenderBackend& backend, const std::string& path, std::string* error) const {
    Image img;
    if (!get_image(backend, img)) {
        if (error) *error = "the view has no picture yet";
        return false;
    }
    return image_io::save_png(path, img, error);
}

}  // namespace velk
