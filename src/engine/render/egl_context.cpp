/*
 * Makes a GL context that needs no window: it opens an EGL display, then tries desktop GL and
 * after it GL ES until one context can be made current. The display kind decides whether a small
 * pbuffer is needed to bind the context. A context returned by create is already current on the
 * calling thread; use on another thread, or after another context was bound, needs make_current
 * again.
 */
#include "engine/render/egl_context.h"

#include <epoxy/egl.h>

#include <vector>

namespace velk {

namespace {

// Sets surfaceless only when that platform's display really initialises. If the extension is
// present but the display fails, the default display is tried and the caller must supply a
// surface.
EGLDisplay open_display(bool& surfaceless) {
    surfaceless = false;
    // Asking with EGL_NO_DISPLAY queries the client extensions, which can be read before a display
    // exists.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) {
            surfaceless = true;
            return d;
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<EglContext> {
        if (error) *error = why;
        return nullptr;
    };
    bool surfaceless = false;
    EGLDisplay display = open_display(surfaceless);
    if (display == EGL_NO_DISPLAY) return fail("no EGL display");

    std::unique_ptr<EglContext> ctx(new EglContext());
    // Stored at once, so the destructor can clean up on the failing paths too.
    ctx->_display = display;

    struct Attempt {
        EGLenum api;
        EGLint renderable;
        EGLint major, minor;
        bool gles;
    };
    const Attempt attempts[] = {
        {EGL_OPENGL_API, EGL_OPENGL_BIT, 3, 3, false},
        {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, 3, 0, true},
    };
    for (const auto& a : attempts) {
        // eglCreateContext makes a context for the API bound last, so the binding must come first
        // in each attempt.
        if (!eglBindAPI(a.api)) continue;
        const EGLint config_attribs[] = {EGL_SURFACE_TYPE,
                                         EGL_PBUFFER_BIT,
                                         EGL_RENDERABLE_TYPE,
                                         a.renderable,
                                         EGL_RED_SIZE,
                                         8,
                                         EGL_GREEN_SIZE,
                                         8,
                                         EGL_BLUE_SIZE,
                                         8,
                                         EGL_ALPHA_SIZE,
                                         8,
                                         EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Finding no matching config is not an EGL error: the call succeeds with a count of 0, so
        // both are checked.
        if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) continue;
        std::vector<EGLint> ctx_attribs = {EGL_CONTEXT_MAJOR_VERSION, a.major, EGL_CONTEXT_MINOR_VERSION,
                                           a.minor};
        // The profile mask applies to desktop GL only; an ES context request must leave it out.
        if (!a.gles) {
            ctx_attribs.push_back(EGL_CONTEXT_OPENGL_PROFILE_MASK);
            ctx_attribs.push_back(EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT);
        }
        ctx_attribs.push_back(EGL_NONE);
        EGLContext c = eglCreateContext(display, config, EGL_NO_CONTEXT, ctx_attribs.data());
        if (c == EGL_NO_CONTEXT) continue;
        ctx->_context = c;
        ctx->_gles = a.gles;
        // Without the surfaceless platform the context is bound to a 16x16 pbuffer. It only gives
        // the context something to be current on; real pictures need framebuffer objects of their
        // own size.
        if (!surfaceless) {
            const EGLint pb[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            ctx->_surface = eglCreatePbufferSurface(display, config, pb);
        }
        // A context counts only once it can be made current. Otherwise it is destroyed and the
        // pointer cleared, so the destructor does not destroy it again.
        if (ctx->make_current()) return ctx;
        eglDestroyContext(display, c);
        ctx->_context = nullptr;
    }
    return fail("no OpenGL 3.3 core or OpenGL ES 3.0 context through EGL");
}

bool EglContext::make_current() {
    // With no pbuffer the context is bound with no surface for either drawing or reading.
    EGLSurface s = _surface ? static_cast<EGLSurface>(_surface) : EGL_NO_SURFACE;
    return eglMakeCurrent(static_cast<EGLDisplay>(_display), s, s, static_cast<EGLContext>(_context)) ==
           EGL_TRUE;
}

EglContext::~EglContext() {
    if (!_display) return;
    EGLDisplay d = static_cast<EGLDisplay>(_display);
    // Unbound first, because EGL puts off destroying a context or surface that is still current.
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context) eglDestroyContext(d, static_cast<EGLContext>(_context));
    if (_surface) eglDestroySurface(d, static_cast<EGLSurface>(_surface));
    // The display is shared by every context of the process: left initialised.
}

}  // namespace velk
