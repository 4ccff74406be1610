#pragma once
// The table sound engine's clip library: every clip decoded once per process
// from assets/sounds/<folder>/ and kept resident. A clip that is missing or
// does not decode is reported once (naming the file and the reason) and
// stays silent; the others play.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace velk::SoundLibrary {

using Clip = std::shared_ptr<const AudioClip>;

struct Stream {
    std::string_view name;
    std::string_view folder;
    std::vector<std::string_view> files;
};

// Name, folder and clips in list order.
const std::vector<Stream>& streams();

// The clips of a name in list order (nullptr where a file failed); empty for
// an unknown name. The first call loads the whole library.
const std::vector<Clip>& clips(std::string_view name);
// One clip by its file name ("ball_ball_01.ogg"); nullptr when unknown or failed.
Clip clip(std::string_view file);

// A resource under the resource root decoded as a clip; nullptr with the reason.
Clip load_resource(std::string_view relative, std::string& error);

// Loads the library again from the present resource root.
void _reload();

}  // namespace velk::SoundLibrary
