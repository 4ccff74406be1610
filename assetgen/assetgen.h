#pragma once
// Every generated model and data file of the resource root's models folder.
#include <string>
#include <vector>

namespace velk::assetgen {

// The file names written into the models folder.
std::vector<std::string> generated_model_files();

// Writes them all into dir, and the ball atlases into dir/../assets/balls;
// false with a message on the first failure.
bool generate_models(const std::string& dir, std::string& error);

// Creates dir and its parents; false with a message naming the folder.
bool make_folder(const std::string& dir, std::string& error);

// Writes the carom layout file.
bool write_carom_layout(const std::string& path, std::string& error);

}  // namespace velk::assetgen
