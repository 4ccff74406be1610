#pragma once
// A headless GL backend for render tests: EGL on Mesa's software renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"

namespace velk::test {

struct HeadlessGl {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlBackend> backend;

    static HeadlessGl& get() {
        static HeadlessGl gl = [] {
            HeadlessGl g;
            std::string err;
            g.context = EglContext::create(&err);
            if (g.context) g.backend = GlBackend::create(&err);
            if (!g.backend) ADD_FAILURE() << "no headless GL: " << err;
            return g;
        }();
        return gl;
    }
};

}  // namespace velk::test
