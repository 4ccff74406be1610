/*
 * Loads registered scenes, either on the calling thread or on one worker thread per request. Both
 * ways go through read_scene, which reads the recipe's files into a bundle, runs the prepare step
 * and returns a PackedScene that can build nodes from that bundle. A background load is requested,
 * polled for status and then collected, which removes the request. Recipes, requests, errors and
 * the hook live in one registry behind a mutex, which is released while files are read.
 */
#include "engine/resource/resource_loader.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/scene/model_scene.h"

namespace velk {
namespace {

// One background load. Until finished is seen as true or the worker is joined, result and error
// belong to the worker and must not be read; done may be read at any time.
struct Request {
    std::atomic<int> done{0};
    int total = 0;
    std::atomic<bool> finished{false};
    std::shared_ptr<const PackedScene> result;  // written by the worker before `finished`
    std::string error;
    std::thread worker;
    // A request nobody took (the game quit while a scene was loading or
    // waiting to be picked up) still owns its worker: wait for it.
    ~Request() {
        if (worker.joinable()) worker.join();
    }
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, SceneRecipe> recipes;
    std::map<std::string, std::shared_ptr<Request>> requests;
    std::map<std::string, std::string> errors;
    std::function<void(const std::string&)> hook;
};

Registry& registry() {
    static Registry r;
    return r;
}

bool ends_with(const std::string& s, std::string_view ext) {
    if (s.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - ext.size() + i])) != ext[i]) return false;
    return true;
}

}  // namespace

std::shared_ptr<const ModelData> ResourceBundle::model(const std::string& file) const {
    auto it = _models.find(file);
    return it == _models.end() ? nullptr : it->second;
}

std::shared_ptr<Texture> ResourceBundle::texture(const std::string& file) const {
    auto it = _textures.find(file);
    return it == _textures.end() ? nullptr : it->second;
}

std::shared_ptr<const AudioClip> ResourceBundle::clip(const std::string& file) const {
    auto it = _clips.find(file);
    return it == _clips.end() ? nullptr : it->second;
}

const std::string* ResourceBundle::json_text(const std::string& file) const {
    auto it = _texts.find(file);
    return it == _texts.end() ? nullptr : &it->second;
}

std::unique_ptr<Node> PackedScene::instantiate() const { return _build ? _build(_bundle) : nullptr; }

// Reads the files in recipe order and stops at the first failure, dropping what was read so far.
// Bundle entries are keyed by the name as the recipe spells it, not by the full path, so lookups
// must use the same spelling. It takes no registry lock, and done may be null.
std::shared_ptr<const PackedScene> ResourceLoader::read_scene(const std::string& path, const SceneRecipe& recipe,
                                                             const std::function<void(const std::string&)>& hook,
                                                             std::atomic<int>* done, std::string& error) {
    auto scene = std::make_shared<PackedScene>();
    scene->_path = path;
    scene->_build = recipe.build;
    ResourceBundle& b = scene->_bundle;
    for (const std::string& file : recipe.files) {
        if (hook) hook(file);
        const std::string full = Paths::res(file).string();
        std::string why;
        bool ok = false;
        if (ends_with(file, ".glb") || ends_with(file, ".gltf")) {
            auto m = model_scene::load(full, &why);
            if ((ok = m != nullptr)) b._models[file] = std::move(m);
        } else if (ends_with(file, ".png") || ends_with(file, ".exr")) {
            auto t = Texture::load(full, &why);
            if ((ok = t != nullptr)) b._textures[file] = std::move(t);
        } else if (ends_with(file, ".ogg")) {
            auto c = AudioClip::load_ogg(full, why);
            if ((ok = c != nullptr)) b._clips[file] = std::move(c);
        } else if (ends_with(file, ".json")) {
            std::ifstream in(full, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // Copying through the buffer leaves the state of in alone, so this catches a failed
            // open. An empty file goes on to the parse and is refused there.
            if (!in) {
                why = "cannot be read";
            } else if (nlohmann::json::parse(text.str(), nullptr, false).is_discarded()) {
                why = "is not valid JSON";
            } else {
                b._texts[file] = text.str();
                ok = true;
            }
        } else {
            why = "is of no kind the loader reads";
        }
        if (!ok) {
            error = file + ": " + (why.empty() ? std::string("cannot be read") : why);
            return nullptr;
        }
        if (done) ++*done;
    }
    // Runs on the thread that read the files, so on the worker for a background load.
    if (recipe.prepare && !recipe.prepare(error)) {
        if (error.empty()) error = "preparing the scene failed";
        return nullptr;
    }
    return scene;
}

void ResourceLoader::register_scene(const std::string& path, SceneRecipe recipe) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.recipes[path] = std::move(recipe);
}

bool ResourceLoader::exists(const std::string& path) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.recipes.count(path) > 0;
}

// True means a request for the path exists, not that it succeeded. Asking again before it is
// collected starts no second worker, even if the first load has already failed.
bool ResourceLoader::load_threaded_request(const std::string& path) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto rit = r.recipes.find(path);
    if (rit == r.recipes.end()) return false;
    if (r.requests.count(path)) return true;
    auto req = std::make_shared<Request>();
    req->total = int(rit->second.files.size());
    // The worker gets its own copies, since the registered recipe and hook may be replaced while
    // it runs.
    SceneRecipe recipe = rit->second;
    auto hook = r.hook;
    // A plain pointer is enough because the destructor of Request joins the worker first. A
    // shared_ptr held by the worker could make it the last owner, and the thread would then try to
    // join itself.
    Request* raw = req.get();
    req->worker = std::thread([raw, path, recipe = std::move(recipe), hook = std::move(hook)] {
        std::string error;
        raw->result = read_scene(path, recipe, hook, &raw->done, error);
        raw->error = std::move(error);
        raw->finished.store(true, std::memory_order_release);
    });
    r.requests[path] = std::move(req);
    return true;
}

ResourceLoader::Status ResourceLoader::load_threaded_get_status(const std::string& path, double* progress) {
    Registry& r = registry();
    std::shared_ptr<Request> req;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.requests.find(path);
        if (it == r.requests.end()) {
            if (progress) *progress = 0.0;
            return Status::INVALID_RESOURCE;
        }
        req = it->second;
    }
    // Acquire pairs with the worker's release store: once this is true, result and error are
    // complete and can be read without the lock.
    const bool finished = req->finished.load(std::memory_order_acquire);
    // Three of four files read gives 0.75. A failed load keeps the fraction it reached, and a
    // recipe without files stays at 0 until it has loaded.
    if (progress) {
        if (finished && req->result)
            *progress = 1.0;
        else
            *progress = req->total > 0 ? double(req->done.load()) / double(req->total) : 0.0;
        if (!finished && *progress >= 1.0) *progress = 0.99;  // the prepare step still runs
    }
    if (!finished) return Status::IN_PROGRESS;
    return req->result ? Status::LOADED : Status::FAILED;
}

// Blocks until the worker is done. The request leaves the map first, under the lock, so of several
// callers only one collects and joins it; the others get null, and the path can be requested
// afresh.
std::shared_ptr<const PackedScene> ResourceLoader::load_threaded_get(const std::string& path) {
    Registry& r = registry();
    std::shared_ptr<Request> req;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.requests.find(path);
        if (it == r.requests.end()) return nullptr;
        req = it->second;
        r.requests.erase(it);
    }
    if (req->worker.joinable()) req->worker.join();
    if (!req->result) {
        ErrorLog::error("background load of " + path + " failed: " + req->error);
        std::lock_guard lock(r.mutex);
        r.errors[path] = req->error;
    }
    return req->result;
}

// Reads on the calling thread and neither uses nor waits for a background request for the same
// path.
std::shared_ptr<const PackedScene> ResourceLoader::load(const std::string& path, std::string* error) {
    Registry& r = registry();
    SceneRecipe recipe;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.recipes.find(path);
        if (it == r.recipes.end()) {
            std::string why = path + ": no such scene";
            r.errors[path] = why;
            if (error) *error = why;
            return nullptr;
        }
        recipe = it->second;
        hook = r.hook;
    }
    std::string why;
    auto scene = read_scene(path, recipe, hook, nullptr, why);
    if (!scene) {
        std::lock_guard lock(r.mutex);
        r.errors[path] = why;
        if (error) *error = why;
    }
    return scene;
}

// A background failure appears here only after load_threaded_get has collected it.
std::string ResourceLoader::last_error(const std::string& path) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.errors.find(path);
    return it == r.errors.end() ? std::string() : it->second;
}

void ResourceLoader::set_worker_hook(std::function<void(const std::string&)> hook) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.hook = std::move(hook);
}

void ResourceLoader::_reset() {
    Registry& r = registry();
    std::map<std::string, std::shared_ptr<Request>> requests;
    {
        std::lock_guard lock(r.mutex);
        requests.swap(r.requests);
    }
    // Joined with the mutex released, because a hook or prepare step that calls back into the
    // loader would otherwise wait for the lock while this thread waits for the worker.
    for (auto& [path, req] : requests)
        if (req->worker.joinable()) req->worker.join();
    std::lock_guard lock(r.mutex);
    r.recipes.clear();
    r.errors.clear();
    r.hook = nullptr;
}

}  // namespace velk
