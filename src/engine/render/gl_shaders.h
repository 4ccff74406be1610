#pragma once
// GLSL sources of the GL backend, written to the common subset of
// GLSL 3.30 core and GLSL ES 3.00; the version line is prepended at build.
namespace velk::gl_shaders {

extern const char* const SCENE_VERTEX;
extern const char* const SCENE_FRAGMENT_COMMON;  // uniforms, lighting, shadows, environment
extern const char* const STANDARD_FRAGMENT_MAIN;
extern const char* const SHADER_MATERIAL_PRELUDE;  // built-ins of a shader material body
extern const char* const SHADER_MATERIAL_MAIN;
extern const char* const DEPTH_VERTEX;
extern const char* const DEPTH_FRAGMENT;
extern const char* const FULLSCREEN_VERTEX;
extern const char* const SKY_FRAGMENT;
extern const char* const FAR_DEPTH_COMMON;   // the far blur's amount from the depth texture
extern const char* const FAR_BLUR_FRAGMENT;  // the far blur at half size; needs FAR_DEPTH_COMMON
// Copy or FXAA, with bilinear upscaling, and the far blur blended in; needs
// POST_FXAA, POST_DOF and FAR_DEPTH_COMMON before it.
extern const char* const POST_FRAGMENT;
extern const char* const CANVAS_VERTEX;    // 2D pass: pixels to clip space
extern const char* const CANVAS_FRAGMENT;  // premultiplied colour, texture or glyph coverage

}  // namespace velk::gl_shaders
