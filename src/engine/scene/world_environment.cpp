/*
 * Swaps in a sky panorama through a temporary texture, assigned after loading succeeds.
 */
#include "engine/scene/world_environment.h"

namespace velk {

bool Environment::set_sky_panorama_file(const std::string& path, std::string* error) {
    TextureRef t = Texture::load(path, error);
    if (!t) return false;
    sky_panorama = std::move(t);
    return true;
}

}  // namespace velk
