#pragma once
// A headless GL backend for render tests: EGL on Mesa's software renderer.
// Tests that need it derive from GlTest, which skips them, with the reason,
// when no context can be made; everything GL-free is tested on its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"

namespace velk::test {

struct HeadlessGl {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlBackend> backend;
    std::string error;

    static HeadlessGl& get() {
        static HeadlessGl gl = [] {
            HeadlessGl g;
            g.context = EglContext::create(&g.error);
            if (g.context) g.backend = GlBackend::create(&g.error);
            return g;
        }();
        return gl;
    }
};

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << HeadlessGl::get().error;
    }
    static GlBackend& gl() { return *HeadlessGl::get().backend; }
};

}  // namespace velk::test
