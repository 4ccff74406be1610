/*
 * Holds an 8-bit or float picture, or stands for the output of an offscreen view. The factories
 * fill a new texture, and load picks between them by file extension. Replacing the picture or
 * changing the sampling touches the stamp, so that a backend uploads again. Once a view is bound,
 * its size is reported instead of the picture's.
 */
#include "engine/render/texture.h"

#include <cctype>

namespace velk {

std::shared_ptr<Texture> Texture::from_image(Image image, std::string path) {
    auto t = std::make_shared<Texture>();
    t->_image = std::move(image);
    t->_path = std::move(path);
    return t;
}

std::shared_ptr<Texture> Texture::from_float(FloatImage image, std::string path) {
    auto t = std::make_shared<Texture>();
    t->_float = std::move(image);
    t->_is_float = true;
    t->_path = std::move(path);
    return t;
}

std::shared_ptr<Texture> Texture::load(const std::string& path, std::string* error) {
    // Only the path is lowercased, so ext must be given in lower case; SKY.EXR then matches .exr.
    auto ends_with = [&](const char* ext) {
        std::string e(ext);
        if (path.size() < e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i])
                return false;
        return true;
    };
    if (ends_with(".exr")) {
        FloatImage f;
        if (!image_io::load_exr(path, f, error)) return nullptr;
        return from_float(std::move(f), path);
    }
    // Any other extension, or none, goes to the PNG reader.
    Image img;
    if (!image_io::load_png(path, img, error)) return nullptr;
    return from_image(std::move(img), path);
}

int Texture::width() const {
    if (_view_target_id) return _view_w;
    return _is_float ? _float.width : _image.width;
}

int Texture::height() const {
    if (_view_target_id) return _view_h;
    return _is_float ? _float.height : _image.height;
}

void Texture::set_image(Image image) {
    // A float picture held before stays in memory but is no longer the one in use.
    _image = std::move(image);
    _is_float = false;
    stamp.touch();
}

void Texture::set_filter(TextureFilter f) {
    if (f != _filter) {
        _filter = f;
        stamp.touch();
    }
}

void Texture::set_repeat(bool r) {
    if (r != _repeat) {
        _repeat = r;
        stamp.touch();
    }
}

void Texture::bind_view_target(std::uint64_t view_id, int w, int h) {
    _view_target_id = view_id;
    _view_w = w;
    _view_h = h;
}

}  // namespace velk
