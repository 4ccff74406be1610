#pragma once
// Writes float samples as an Ogg Vorbis file (VBR), byte for byte the same
// for the same samples and stream serial.
#include <string>
#include <vector>

namespace velk::assetgen {

// `samples` interleaved with `channels` (1 or 2) channels, values in [-1, 1].
bool write_ogg(const std::string& path, const std::vector<float>& samples, int channels, int rate, int serial,
               float quality, std::string& error);

}  // namespace velk::assetgen
