#pragma once
// A texture: an 8-bit or float picture with its sampling, or the colour output
// of an offscreen view (filled by the backend when the view renders).
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/render/resource_id.h"

namespace velk {

enum class TextureFilter { NEAREST, LINEAR, LINEAR_MIPMAP, LINEAR_MIPMAP_ANISOTROPIC };

class Texture {
public:
    static std::shared_ptr<Texture> from_image(Image image, std::string path = {});
    static std::shared_ptr<Texture> from_float(FloatImage image, std::string path = {});
    // Loads a PNG or (by extension) an EXR; null with a text in error when it fails.
    static std::shared_ptr<Texture> load(const std::string& path, std::string* error = nullptr);

    const std::string& path() const { return _path; }
    void set_path(std::string p) { _path = std::move(p); }
    int width() const;
    int height() const;
    bool is_float() const { return _is_float; }
    const Image& image() const { return _image; }
    const FloatImage& float_image() const { return _float; }
    void set_image(Image image);

    TextureFilter filter() const { return _filter; }
    void set_filter(TextureFilter f);
    bool repeat() const { return _repeat; }
    void set_repeat(bool r);

    // Set for the colour texture of an offscreen view: the backend owns the pixels.
    bool is_view_target() const { return _view_target_id != 0; }
    std::uint64_t view_target_id() const { return _view_target_id; }
    void bind_view_target(std::uint64_t view_id, int w, int h);

    ResourceStamp stamp;

private:
    std::string _path;
    Image _image;
    FloatImage _float;
    bool _is_float = false;
    TextureFilter _filter = TextureFilter::LINEAR_MIPMAP;
    bool _repeat = true;
    std::uint64_t _view_target_id = 0;
    int _view_w = 0;
    int _view_h = 0;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace velk
