/*
 * Reads a shader file whole and unchanged into a new ShaderSource, which takes a resource id of
 * its own; nothing is checked or compiled.
 */
#include "engine/render/material.h"

#include <fstream>
#include <sstream>

namespace velk {

std::shared_ptr<ShaderSource> load_shader_source(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open shader " + path;
        return nullptr;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    auto s = std::make_shared<ShaderSource>();
    s->code = ss.str();
    s->path = path;
    return s;
}

}  // namespace velk
