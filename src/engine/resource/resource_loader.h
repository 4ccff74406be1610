#pragma once
// Scenes made in code, loaded ahead of need. A scene is registered under a
// resource path with the files it needs and the function that builds its
// nodes. A load reads those files as data (models parsed, pictures and sounds
// decoded) on a worker thread; nodes are only ever made on the main thread,
// by PackedScene::instantiate.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/texture.h"
#include "engine/audio/audio_clip.h"

namespace velk {

// The files of one load, by the path they were listed under.
class ResourceBundle {
public:
    std::shared_ptr<const ModelData> model(const std::string& file) const;
    std::shared_ptr<Texture> texture(const std::string& file) const;
    std::shared_ptr<const AudioClip> clip(const std::string& file) const;
    // The text of a .json file (it parsed when read); null when absent.
    const std::string* json_text(const std::string& file) const;
    int size() const { return int(_models.size() + _textures.size() + _clips.size() + _texts.size()); }

private:
    friend class ResourceLoader;
    std::map<std::string, std::shared_ptr<const ModelData>> _models;
    std::map<std::string, std::shared_ptr<Texture>> _textures;
    std::map<std::string, std::shared_ptr<const AudioClip>> _clips;
    std::map<std::string, std::string> _texts;
};

// What a scene needs and how its nodes are made.
struct SceneRecipe {
    // Resource paths under the resource root: .glb/.gltf models (read through
    // model_scene::load, so its per-process cache holds them), .png/.exr
    // pictures, .ogg sounds, .json texts.
    std::vector<std::string> files;
    // Optional further data work on the worker thread, after the files; it
    // must make no node. False fails the load.
    std::function<bool(std::string& error)> prepare;
    // Makes the scene's nodes from the loaded files; main thread only. Null
    // fails the instantiation.
    std::function<std::unique_ptr<Node>(const ResourceBundle&)> build;
};

// A loaded scene: its files in memory and the way to make its nodes.
class PackedScene {
public:
    const std::string& path() const { return _path; }
    const ResourceBundle& bundle() const { return _bundle; }
    // A new node tree of the scene (main thread), or null when the build gives none.
    std::unique_ptr<Node> instantiate() const;

private:
    friend class ResourceLoader;
    std::string _path;
    ResourceBundle _bundle;
    std::function<std::unique_ptr<Node>(const ResourceBundle&)> _build;
};

class ResourceLoader {
public:
    enum class Status { INVALID_RESOURCE, IN_PROGRESS, FAILED, LOADED };

    // Registers (or replaces) the recipe of a scene path.
    static void register_scene(const std::string& path, SceneRecipe recipe);
    static bool exists(const std::string& path);

    // Starts loading on a worker thread; false (nothing started) for a path
    // with no recipe. A path already requested and not yet collected is
    // accepted again without a second load.
    static bool load_threaded_request(const std::string& path);
    // INVALID_RESOURCE for a path that is not requested; progress (0..1, the
    // share of the files read) is written when asked.
    static Status load_threaded_get_status(const std::string& path, double* progress = nullptr);
    // The result of a request, waiting for it when it is still running; the
    // request is then forgotten. Null when the load failed or nothing was requested.
    static std::shared_ptr<const PackedScene> load_threaded_get(const std::string& path);
    // Loads on the calling thread; null with the reason in error.
    static std::shared_ptr<const PackedScene> load(const std::string& path, std::string* error = nullptr);
    // The reason of the last failed load of a path (empty when none).
    static std::string last_error(const std::string& path);

    // Tests: called on the worker thread before each file is read.
    static void set_worker_hook(std::function<void(const std::string& file)> hook);
    // Tests: waits for every worker, then forgets requests, recipes and the hook.
    static void _reset();

private:
    // Reads every file of the recipe, on whichever thread loads.
    static std::shared_ptr<const PackedScene> read_scene(const std::string& path, const SceneRecipe& recipe,
                                                         const std::function<void(const std::string&)>& hook,
                                                         std::atomic<int>* done, std::string& error);
};

}  // namespace velk
