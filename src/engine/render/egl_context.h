#pragma once
// An OpenGL context without any display: EGL on Mesa's surfaceless platform
// (software rendering), falling back to a pbuffer on the default display.
#include <memory>
#include <string>

namespace velk {

class EglContext {
public:
    ~EglContext();
    // Null with a reason in error when no context can be made.
    static std::unique_ptr<EglContext> create(std::string* error = nullptr);
    bool make_current();
    bool is_gles() const { return _gles; }

private:
    EglContext() = default;
    void* _display = nullptr;
    void* _context = nullptr;
    void* _surface = nullptr;
    bool _gles = false;
};

}  // namespace velk
