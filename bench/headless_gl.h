#pragma once
// One headless GL context and backend per benchmark process, made on first use.
#include <memory>
#include <string>

#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"

namespace velk::bench {

struct HeadlessGl {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlBackend> backend;
    std::string error;  // why there is no backend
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

}  // namespace velk::bench
