#pragma once
// The sound generator: every table clip, interface clip and the menu music,
// synthesised from fixed seeds and written as Ogg Vorbis with fixed stream
// serials, so two runs give byte-identical files.
#include <string>
#include <vector>

namespace velk::assetgen {

struct SoundFile {
    std::string path;  // under the output folder: "sounds/<folder>/<name>.ogg" or "music/<name>.ogg"
    double duration;   // seconds
    int channels;
    double peak_db;    // the level the samples are scaled to before encoding
};

// The 40 files in the order they are written.
const std::vector<SoundFile>& sound_files();

// Synthesises one file's samples (interleaved, 48 kHz); empty for an unknown path.
std::vector<float> synthesise(const SoundFile& file);

// Writes them all under out ("<out>/sounds/...", "<out>/music/..."); false
// with a message on the first failure.
bool generate_sounds(const std::string& out, std::string& error);

}  // namespace velk::assetgen
