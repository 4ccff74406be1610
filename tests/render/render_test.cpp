/*
 * Draws small scenes with the GL backend, reads the pictures back and compares chosen pixels or
 * averages with colours worked out beforehand. The helpers build a camera, a material, a sun and a
 * target, and render() draws the scene and fetches the picture under the target's id. The GL tests
 * share one backend, so settings and ids carry over between draws, and an id used twice has to be
 * drawn again before it is read. Draw items hold raw pointers, so meshes and materials must stay
 * alive in the test until the draw is done. The gradient, image and NullBackend tests at the end
 * need no GL context.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gradient.h"
#include "engine/render/primitives.h"
#include "gl_fixture.h"

namespace velk {
namespace {

using test::HeadlessGl;

// Dereferences the backend without a check, so it may be called just from tests on the GlTest
// fixture, whose SetUp skips them when there is no backend. The free function exists beside the
// fixture's own gl() so that render() can reach it.
GlBackend& gl() { return *HeadlessGl::get().backend; }

using GlBackendTest = test::GlTest;

CameraItem look_at(glm::vec3 eye, glm::vec3 target, float fov = 40.0f) {
    CameraItem c;
    // Up is fixed at +y, so the view must not run exactly along y, where lookAt has no sideways
    // direction to work with. The tests that look down on a floor put the eye at z = 0.01 for this
    // reason.
    c.view = glm::lookAt(eye, target, glm::vec3(0, 1, 0));
    c.position = eye;
    c.fov_y_deg = fov;
    c.near = 0.05f;
    c.far = 50.0f;
    return c;
}

std::shared_ptr<StandardMaterial> colour(glm::vec4 c, bool unshaded = false) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo = c;
    m->unshaded = unshaded;
    return m;
}

LightItem sun(glm::vec3 dir, bool shadow = false) {
    LightItem l;
    // The direction is the way the light travels, not where the sun stands. It must not be zero,
    // as normalising that gives NaN.
    l.direction = glm::normalize(dir);
    l.shadow = shadow;
    l.shadow_max_distance = 20.0f;
    return l;
}

Image render(const RenderScene& scene, ViewTarget target) {
    gl().render_view(scene, target);
    Image img;
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed read is reported
    // here and the test goes on.
    EXPECT_TRUE(gl().read_view(target.id, img));
    return img;
}

ViewTarget view(std::uint64_t id, int w, int h) {
    ViewTarget t;
    t.id = id;
    t.size = {w, h};
    // Opaque black, so a pixel that nothing drew on reads exactly 0, 0, 0, 255 unless the test
    // picks another colour.
    t.settings.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    return t;
}

TEST_F(GlBackendTest, ReportsSoftwareAdapter) {
    EXPECT_FALSE(gl().adapter_name().empty());
    EXPECT_TRUE(gl().has_rendering());
}

TEST_F(GlBackendTest, LitSphereShowsItsColourOverTheClearColour) {
    auto sphere = primitives::sphere(1.0f, 32, 16, colour({0.9f, 0.1f, 0.1f, 1.0f}));
    RenderScene scene;
    scene.camera = look_at({0, 0, 4}, {0, 0, 0});
    scene.items.push_back({sphere.get(), 0, sphere->surfaces[0].material.get(), glm::mat4(1.0f)});
    // The light travels left, down and away from the camera, so the sphere's upper right is the
    // lit side. Pixel rows count from the top, which is why the lit sample lies at 48 - 12.
    scene.lights.push_back(sun({-0.3f, -0.5f, -1.0f}));
    // Keeps the side turned from the sun above black.
    scene.environment.ambient_color = glm::vec3(0.2f);
    ViewTarget t = view(901, 128, 96);
    t.settings.clear_color = {0.0f, 0.0f, 1.0f, 1.0f};
    Image img = render(scene, t);
    ASSERT_EQ(img.width, 128);
    glm::u8vec4 centre = img.pixel(64, 48);
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);
    glm::u8vec4 corner = img.pixel(2, 2);
    EXPECT_EQ(corner, glm::u8vec4(0, 0, 255, 255));

    // Lit side brighter than the side turned away from the sun.
    glm::u8vec4 lit = img.pixel(64 + 12, 48 - 12);
    glm::u8vec4 dark = img.pixel(64 - 12, 48 + 12);
    EXPECT_GT(int(lit.r), int(dark.r) + 30);
}

TEST_F(GlBackendTest, DirectionalShadowDarkensTheFloorUnderABox) {
    auto floor = primitives::plane({6, 6}, colour({0.8f, 0.8f, 0.8f, 1.0f}));
    auto box = primitives::box({1, 1, 1}, colour({0.8f, 0.8f, 0.8f, 1.0f}));
    RenderScene scene;
    scene.camera = look_at({0, 6, 0.01f}, {0, 0, 0}, 60.0f);
    scene.items.push_back({floor.get(), 0, floor->surfaces[0].material.get(), glm::mat4(1.0f)});
    // The box spans y from 1 to 2 and the light falls at 45 degrees, so the shadow covers the
    // floor from x = 0.5 to x = 2.5.
    glm::mat4 box_at = glm::translate(glm::mat4(1.0f), {0, 1.5f, 0});
    scene.items.push_back({box.get(), 0, box->surfaces[0].material.get(), box_at});
    // Sun from the upper left, so the shadow falls to the right of the box.
    scene.lights.push_back(sun({1.0f, -1.0f, 0.0f}, true));
    scene.environment.ambient_color = glm::vec3(0.15f);
    // Once with a single shadow map and once with the distance split in four; both must put the
    // shadow in the same place.
    for (int splits : {1, 4}) {
        scene.lights[0].shadow_splits = splits;
        ViewTarget t = view(902, 160, 160);
        t.settings.shadow_map_size = 1024;
        Image img = render(scene, t);
        // Floor point (1.5, 0, 0) is under the box's shadow; (-1.5, 0, 0) is in the sun.
        glm::vec4 shadowed = img.average(80 + 27, 80, 2);
        // The floor shows about 23 pixels a unit, 80 / (6 * tan 30°), so 27 pixels is about 1.2
        // units: inside the shadow, yet clear of the box, whose top reaches some 17 pixels from
        // the centre.
        glm::vec4 sunny = img.average(80 - 27, 80, 2);
        EXPECT_LT(shadowed.r + 40.0f, sunny.r) << "splits " << splits;
        scene.lights[0].shadow = false;
        Image plain = render(scene, t);
        // With shadows off the same spot is as bright as the sunny one, so the darkness came from
        // the shadow and not from the shading.
        EXPECT_NEAR(plain.average(80 + 27, 80, 2).r, sunny.r, 6.0f) << "splits " << splits;
        // The scene is shared by the passes of the loop, so the shadow has to be on again for the
        // next one.
        scene.lights[0].shadow = true;
    }
}

TEST_F(GlBackendTest, LightCullMaskAndCameraCullMaskSelectLayers) {
    auto sphere = primitives::sphere(1.0f, 24, 12, colour({0.8f, 0.8f, 0.8f, 1.0f}));
    RenderScene scene;
    scene.camera = look_at({0, 0, 4}, {0, 0, 0});
    DrawItem item{sphere.get(), 0, sphere->surfaces[0].material.get(), glm::mat4(1.0f)};
    // Layers are bits: 2 is the second layer. An item is lit or drawn when its bits and the mask
    // have one in common.
    item.layers = 2;
    scene.items.push_back(item);
    LightItem l = sun({0, 0, -1});
    // Each bit except the item's own, so this sun passes it by and the sphere is drawn black.
    l.cull_mask = ~2u;
    scene.lights.push_back(l);
    ViewTarget t = view(903, 64, 64);
    Image unlit = render(scene, t);
    EXPECT_LT(unlit.pixel(32, 32).r, 10);
    scene.lights[0].cull_mask = 2;
    Image lit = render(scene, t);
    EXPECT_GT(lit.pixel(32, 32).r, 150);
    // Shares no bit with layer 2, so the sphere is not drawn at all and the clear colour is left,
    // even though the light still reaches it.
    scene.camera.cull_mask = 1;
    Image hidden = render(scene, t);
    EXPECT_EQ(hidden.pixel(32, 32), glm::u8vec4(0, 0, 0, 255));
}

TEST_F(GlBackendTest, OneMaterialUnderTwoLightSetsInOnePass) {
    // Two spheres of one material on layers 1 and 2, a red sun for layer 1 and
    // a green one for layer 2, drawn in both orders: each sphere gets its own.
    auto sphere = primitives::sphere(0.8f, 24, 12, colour({1, 1, 1, 1}));
    for (bool swapped : {false, true}) {
        RenderScene scene;
        scene.camera = look_at({0, 0, 5}, {0, 0, 0});
        for (int i = 0; i < 2; ++i) {
            DrawItem item{sphere.get(), 0, sphere->surfaces[0].material.get(),
                          glm::translate(glm::mat4(1.0f), {i == 0 ? -1.0f : 1.0f, 0, 0})};
            // Gives layers 1 and 2. The sun made in the same pass gets the same bit as its mask
            // and so lights this sphere alone.
            item.layers = 1u << i;
            scene.items.push_back(item);
            LightItem l = sun({0, 0, -1});
            l.color = i == 0 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
            l.cull_mask = 1u << i;
            scene.lights.push_back(l);
        }
        // Swaps the items but not the lights. If the light set were picked once for the shared
        // material, one of the two orders would show a wrong colour.
        if (swapped) std::swap(scene.items[0], scene.items[1]);
        Image img = render(scene, view(915, 96, 64));
        // At distance 5 a unit is about 17.6 pixels, 32 / (5 * tan 20°), so 17 pixels to either
        // side is close to the middle of each sphere.
        const glm::u8vec4 left = img.pixel(48 - 17, 32), right = img.pixel(48 + 17, 32);
        EXPECT_GT(left.r, 150) << swapped;
        EXPECT_LT(left.g, 10) << swapped;
        EXPECT_GT(right.g, 150) << swapped;
        EXPECT_LT(right.r, 10) << swapped;
    }
}

// Counts pixels that are neither background nor fully covered along a slanted edge.
int partial_pixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Red is enough, as the picture is white on black and its channels are equal.
            int r = img.pixel(x, y).r;
            if (r > 20 && r < 235) ++n;
        }
    return n;
}

TEST_F(GlBackendTest, AntiAliasingAndRenderScaleChangeThePicture) {
    auto tri = std::make_shared<Mesh>();
    Surface s;
    s.positions = {{-0.8f, -0.7f, 0}, {0.9f, -0.5f, 0}, {-0.2f, 0.8f, 0}};
    // Unshaded white needs no light, so a grey pixel can come from edge smoothing alone.
    s.material = colour({1, 1, 1, 1}, true);
    tri->surfaces.push_back(s);
    RenderScene scene;
    scene.camera = look_at({0, 0, 2.5f}, {0, 0, 0});
    scene.items.push_back({tri.get(), 0, s.material.get(), glm::mat4(1.0f)});
    ViewTarget t = view(904, 200, 150);
    Image aliased = render(scene, t);
    // The baseline: without smoothing hardly any pixel should be grey. The later counts are
    // compared with it.
    int hard = partial_pixels(aliased);
    EXPECT_EQ(gl().last_stats().internal_size, glm::ivec2(200, 150));

    t.settings.msaa = 2;
    Image msaa = render(scene, t);
    // The sample count depends on the driver, so any number above 0 will do.
    EXPECT_GT(gl().last_stats().samples, 0);
    EXPECT_GT(partial_pixels(msaa), hard + 100);

    t.settings.msaa = 0;
    t.settings.fxaa = true;
    Image fxaa = render(scene, t);
    EXPECT_GT(partial_pixels(fxaa), hard + 100);
    // The two ways of smoothing must differ, which shows that the second is not the first left
    // switched on.
    EXPECT_NE(fxaa.pixels, msaa.pixels);

    t.settings.fxaa = false;
    t.settings.scale = 0.5f;
    Image scaled = render(scene, t);
    // Half of 200 by 150. The picture read back keeps the target's full size, so the scene has
    // been scaled up again.
    EXPECT_EQ(gl().last_stats().internal_size, glm::ivec2(100, 75));
    EXPECT_EQ(scaled.width, 200);
    EXPECT_NE(scaled.pixels, aliased.pixels);
    // Still the same shape: the centre is inside the triangle.
    EXPECT_GT(scaled.pixel(100, 75).r, 200);

    // Every combination renders, including switching back and forth.
    for (int m : {0, 1, 2, 3, 0})
        for (bool f : {false, true})
            for (float sc : {0.75f, 1.0f, 0.5f}) {
                // Starts from default settings, which also drops the clear colour set by view().
                // Just the centre, inside the triangle, is looked at, so that does not matter.
                t.settings = {};
                t.settings.msaa = m;
                t.settings.fxaa = f;
                t.settings.scale = sc;
                Image img = render(scene, t);
                EXPECT_GT(img.pixel(100, 75).r, 200);
            }
}

TEST_F(GlBackendTest, OffscreenViewTextureIsShownInAnotherView) {
    auto sphere = primitives::sphere(1.0f, 24, 12, colour({0.1f, 0.9f, 0.1f, 1.0f}, true));
    RenderScene inner;
    inner.camera = look_at({0, 0, 3}, {0, 0, 0});
    inner.items.push_back({sphere.get(), 0, sphere->surfaces[0].material.get(), glm::mat4(1.0f)});
    ViewTarget off = view(905, 64, 64);
    off.color_texture = std::make_shared<Texture>();
    // The texture gets no pixels of its own: it refers to view 905 by id and size.
    off.color_texture->bind_view_target(off.id, 64, 64);
    // Has to come before the outer draw, which samples what this one leaves in the texture.
    gl().render_view(inner, off);

    auto screen_mat = std::make_shared<StandardMaterial>();
    screen_mat->unshaded = true;
    screen_mat->albedo_texture = off.color_texture;
    auto quad = primitives::quad({2, 2}, screen_mat);
    RenderScene outer;
    outer.camera = look_at({0, 0, 2}, {0, 0, 0}, 60.0f);
    outer.items.push_back({quad.get(), 0, screen_mat.get(), glm::mat4(1.0f)});
    Image img = render(outer, view(906, 100, 100));
    Image direct;
    ASSERT_TRUE(gl().read_view(905, direct));
    // Written for looking at by eye; whether the saving works is not checked.
    image_io::save_png("/tmp/velk_off_inner.png", direct);
    image_io::save_png("/tmp/velk_off_outer.png", img);
    glm::u8vec4 c = img.pixel(50, 50);
    // An exact match: showing the view on an unshaded quad must not convert or light its colours a
    // second time.
    EXPECT_EQ(c, direct.pixel(32, 32));
    EXPECT_GT(c.g, 200);
    EXPECT_LT(c.r, 60);
}

TEST_F(GlBackendTest, ShaderMaterialBodyWithParameters) {
    auto src = std::make_shared<ShaderSource>();
    // The body declares its own uniforms, and the parameters set below find them by name.
    src->code =
        "uniform vec3 tint;\nuniform float strength;\nvoid fragment() { ALBEDO = tint * strength; }\n";
    auto mat = std::make_shared<ShaderMaterial>();
    mat->shader = src;
    mat->unshaded = true;
    mat->set_shader_parameter("tint", glm::vec3(1.0f, 0.5f, 0.0f));
    mat->set_shader_parameter("strength", 1.0f);
    auto quad = primitives::quad({2, 2}, mat);
    RenderScene scene;
    scene.camera = look_at({0, 0, 1}, {0, 0, 0}, 90.0f);
    scene.items.push_back({quad.get(), 0, mat.get(), glm::mat4(1.0f)});
    Image img = render(scene, view(907, 32, 32));
    glm::u8vec4 c = img.pixel(16, 16);
    EXPECT_EQ(c.r, 255);
    // 0.5 * 255 is 127.5. The value reaches the picture unchanged, with no light or tone curve on
    // it.
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_EQ(c.b, 0);
    // Same material and same view: the new value must be picked up at the next draw, not kept from
    // the first.
    mat->set_shader_parameter("strength", 0.0f);
    img = render(scene, view(907, 32, 32));
    EXPECT_EQ(img.pixel(16, 16).r, 0);

    // A body that does not compile draws nothing and reports why.
    auto bad = std::make_shared<ShaderSource>();
    bad->code = "void fragment() { ALBEDO = undefined_thing; }";
    // Replaces a shader that worked a moment ago, so drawing with the old program would show as a
    // picture that isn't black.
    mat->shader = bad;
    img = render(scene, view(907, 32, 32));
    EXPECT_EQ(img.pixel(16, 16), glm::u8vec4(0, 0, 0, 255));
    // The error text must carry the compiler's message, recognised by the unknown name in it.
    EXPECT_NE(gl().last_shader_error().find("undefined_thing"), std::string::npos);
}

TEST_F(GlBackendTest, PanoramaReflectionsOnAMirrorSphere) {
    FloatImage pano;
    pano.width = 64;
    pano.height = 32;
    pano.pixels.resize(64 * 32 * 4);
    // Row 0 is the top of the panorama, straight up, so rows 0 to 15 are the half above the
    // horizon.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            float* p = &pano.pixels[std::size_t((y * 64 + x) * 4)];
            // Sky blue above the horizon, warm below.
            p[0] = y < 16 ? 0.1f : 0.9f;
            p[1] = y < 16 ? 0.3f : 0.4f;
            p[2] = y < 16 ? 0.9f : 0.1f;
            p[3] = 1.0f;
        }
    std::string path = (std::filesystem::temp_directory_path() / "velk_render_test_pano.exr").string();
    std::string err;
    ASSERT_TRUE(image_io::save_exr(path, pano, &err)) << err;
    auto tex = Texture::load(path, &err);
    ASSERT_TRUE(tex) << err;
    // The picture must stay in floats after the trip through the file.
    ASSERT_TRUE(tex->is_float());
    EXPECT_EQ(tex->width(), 64);

    auto mirror = std::make_shared<StandardMaterial>();
    mirror->albedo = {1, 1, 1, 1};
    mirror->metallic = 1.0f;
    mirror->roughness = 0.05f;
    auto sphere = primitives::sphere(1.0f, 32, 16, mirror);
    RenderScene scene;
    scene.camera = look_at({0, 0, 4}, {0, 0, 0});
    scene.items.push_back({sphere.get(), 0, mirror.get(), glm::mat4(1.0f)});
    scene.environment.sky_panorama = tex;
    // Sets just the background. What surfaces reflect is a separate setting, changed further down.
    scene.environment.background = BackgroundMode::SKY;
    ViewTarget t = view(908, 96, 96);
    Image none = render(scene, t);
    // A full metal has no diffuse colour of its own, so with nothing to reflect it comes out black
    // although the panorama stands behind it.
    EXPECT_LT(none.pixel(48, 48).b, 20);  // no reflection source: black metal
    // The background shows the panorama.
    EXPECT_GT(none.pixel(48, 2).b, none.pixel(48, 2).r);

    scene.environment.reflection = ReflectionSource::SKY;
    Image refl = render(scene, t);
    // The sphere's outline has a radius of about 34 pixels, so 30 is still on it and the reflected
    // ray points steeply up. The centre would mirror the horizon, where the two colours meet.
    glm::u8vec4 top = refl.pixel(48, 48 - 30);     // reflects the sky above
    glm::u8vec4 bottom = refl.pixel(48, 48 + 30);  // reflects the ground below
    EXPECT_GT(top.b, top.r + 40);
    EXPECT_GT(bottom.r, bottom.b + 40);
    std::filesystem::remove(path);
}

TEST_F(GlBackendTest, TransparentBackgroundKeepsAlpha) {
    auto sphere = primitives::sphere(0.5f, 24, 12, colour({1, 1, 1, 1}, true));
    RenderScene scene;
    scene.camera = look_at({0, 0, 3}, {0, 0, 0});
    scene.items.push_back({sphere.get(), 0, sphere->surfaces[0].material.get(), glm::mat4(1.0f)});
    ViewTarget t = view(909, 64, 64);
    // view() sets a clear colour with alpha 1, so the 0 expected in the corner can come from this
    // setting alone.
    t.settings.transparent_background = true;
    // Multisampling adds a step between drawing and reading, and alpha has to survive that as
    // well.
    t.settings.msaa = 2;
    Image img = render(scene, t);
    EXPECT_EQ(img.pixel(1, 1).a, 0);
    EXPECT_EQ(img.pixel(32, 32).a, 255);
}

TEST_F(GlBackendTest, BlendedSurfacesMixOverOpaqueOnes) {
    auto back = primitives::quad({2, 2}, colour({0, 0, 1, 1}, true));
    auto glass_mat = colour({1, 0, 0, 0.5f}, true);
    // Needed beside the alpha of 0.5: colour() copies the alpha into the albedo and leaves this
    // flag alone.
    glass_mat->transparent = true;
    auto glass = primitives::quad({1, 1}, glass_mat);
    RenderScene scene;
    scene.camera = look_at({0, 0, 2}, {0, 0, 0}, 60.0f);
    // Listed first, still drawn after the opaque quad.
    scene.items.push_back({glass.get(), 0, glass_mat.get(), glm::translate(glm::mat4(1.0f), {0, 0, 0.1f})});
    scene.items.push_back({back.get(), 0, back->surfaces[0].material.get(), glm::mat4(1.0f)});
    Image img = render(scene, view(910, 64, 64));
    glm::u8vec4 c = img.pixel(32, 32);
    // Half red and half blue give 127.5 each. The mix is made on the stored values; mixed in
    // linear light it would come out near 188.
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.b, 128, 3);
}

TEST_F(GlBackendTest, InstanceTransparencyBlendsThatInstanceOnly) {
    auto back = primitives::quad({3, 2}, colour({0, 0, 1, 1}, true));
    auto red = colour({1, 0, 0, 1}, true);
    auto tile = primitives::quad({0.8f, 0.8f}, red);
    RenderScene scene;
    scene.camera = look_at({0, 0, 2}, {0, 0, 0}, 60.0f);
    scene.items.push_back({back.get(), 0, back->surfaces[0].material.get(), glm::mat4(1.0f)});
    DrawItem faded{tile.get(), 0, red.get(), glm::translate(glm::mat4(1.0f), {-0.5f, 0, 0.1f})};
    // Fades the instance, while the mesh and material stay shared with the second tile, which is
    // opaque.
    faded.transparency = 0.5f;
    scene.items.push_back(faded);
    scene.items.push_back({tile.get(), 0, red.get(), glm::translate(glm::mat4(1.0f), {0.5f, 0, 0.1f})});
    Image img = render(scene, view(912, 96, 64));
    // At this distance the tiles cover about 3 to 26 pixels to either side of the centre, so 20 is
    // inside both.
    const glm::u8vec4 a = img.pixel(96 / 2 - 20, 32), b = img.pixel(96 / 2 + 20, 32);
    EXPECT_NEAR(a.r, 128, 3);  // half the red over the blue
    EXPECT_NEAR(a.b, 128, 3);
    EXPECT_EQ(b.r, 255);  // the same material on another instance stays opaque
    EXPECT_EQ(b.b, 0);
    // The draw must not set the flag on the shared material, or the other tile would be blended
    // too from then on.
    EXPECT_FALSE(red->transparent);
}

TEST_F(GlBackendTest, OmniLightReachesItsRangeOnly) {
    auto floor = primitives::plane({8, 8}, colour({1, 1, 1, 1}));
    RenderScene scene;
    scene.camera = look_at({0, 6, 0.01f}, {0, 0, 0}, 60.0f);
    scene.items.push_back({floor.get(), 0, floor->surfaces[0].material.get(), glm::mat4(1.0f)});
    LightItem omni;
    omni.type = LightItem::Type::OMNI;
    omni.position = {-1.5f, 0.4f, 0};
    // At a height of 0.4 the light reaches sqrt(1.44 - 0.16) = 1.13 along the floor, so it ends
    // near x = -0.37. The lit sample lies at about x = -1.2 and the dark one at about x = 1.7.
    omni.range = 1.2f;
    omni.energy = 2.0f;
    scene.lights.push_back(omni);
    Image img = render(scene, view(913, 64, 64));
    // The light sits left of the centre; the right half is out of its range.
    const glm::u8vec4 lit = img.pixel(32 - 11, 32), dark = img.pixel(32 + 16, 32);
    EXPECT_GT(lit.g, 120);
    EXPECT_LT(dark.g, 10);
}

// Mean absolute difference between neighbouring pixels of a row span: the
// contrast of fine stripes.
float stripe_contrast(const Image& img, int y, int x0, int x1) {
    float sum = 0.0f;
    // Reads the pixel at x + 1, so x1 may be at most the last column. The span must not be empty
    // either, because its length is the divisor below.
    for (int x = x0; x < x1; ++x) sum += std::abs(float(img.pixel(x + 1, y).g) - float(img.pixel(x, y).g));
    return sum / float(x1 - x0);
}

TEST_F(GlBackendTest, FarBlurSoftensOnlyWhatLiesFar) {
    // Far: fine black and white stripes; near: a red box over the left part.
    Image stripes;
    stripes.create(64, 1);
    for (int x = 0; x < 64; ++x)
        stripes.set_pixel(x, 0, x % 2 ? glm::u8vec4(255) : glm::u8vec4(0, 0, 0, 255));
    auto tex = Texture::from_image(stripes);
    // Keeps the stripe edges hard. With smoothing in the texture itself the sharp picture would
    // have less contrast to lose.
    tex->set_filter(TextureFilter::NEAREST);
    auto far_mat = colour({1, 1, 1, 1}, true);
    far_mat->albedo_texture = tex;
    auto far_quad = primitives::quad({40, 40}, far_mat);
    auto near_box = primitives::box({1.5f, 3.0f, 0.2f}, colour({1, 0, 0, 1}, true));
    RenderScene scene;
    scene.camera = look_at({0, 0, 0}, {0, 0, -1}, 40.0f);
    // At distance 20 a stripe is 40 / 64 = 0.625 wide, about 5.5 pixels: fine enough to blur, wide
    // enough to be seen when sharp.
    scene.items.push_back({far_quad.get(), 0, far_mat.get(), glm::translate(glm::mat4(1.0f), {0, 0, -20})});
    glm::mat4 near_at = glm::translate(glm::mat4(1.0f), {-1.0f, 0, -2});
    scene.items.push_back({near_box.get(), 0, near_box->surfaces[0].material.get(), near_at});
    ViewTarget t = view(912, 160, 128);
    // Taken before the blur is switched on; it is the reference for both passes of the loop.
    Image sharp = render(scene, t);
    scene.camera.dof_far = true;
    // The blur starts at 8 and is full at 10, so the box at 2 is untouched and the stripes at 20
    // get all of it.
    scene.camera.dof_far_distance = 8.0f;
    scene.camera.dof_far_transition = 2.0f;
    scene.camera.dof_amount = 1.0f;
    for (int msaa : {0, 2}) {
        t.settings.msaa = msaa;
        Image soft = render(scene, t);
        EXPECT_LT(stripe_contrast(soft, 64, 110, 150), stripe_contrast(sharp, 64, 110, 150) * 0.5f) << msaa;
        // The near box stays sharp and does not bleed into the blur beside it.
        EXPECT_EQ(soft.pixel(20, 64), glm::u8vec4(255, 0, 0, 255)) << msaa;
        // Walks right along the middle row of the sharp picture until the pure red of the box
        // ends. The limit of 159 keeps the reads inside the 160 columns.
        int edge = 0;
        while (edge < 159 && sharp.pixel(edge, 64).g == 0 && sharp.pixel(edge, 64).r > 200) ++edge;
        // Without a box at the left edge the walk would stop at once, and the sample beside it
        // would mean nothing.
        ASSERT_GT(edge, 10);
        glm::u8vec4 beside = soft.pixel(edge + 4, 64);
        // Blurred black and white is grey, with red equal to green. Red leaking out of the box
        // would lift red alone.
        EXPECT_LT(std::abs(int(beside.r) - int(beside.g)), 40) << msaa;
    }
}

TEST_F(GlBackendTest, FarBlurGrowsOverItsTransitionAtEveryScale) {
    // Three striped panels side by side, before the blur's start (6 m), in the
    // middle of its transition (10 m) and past it (20 m): sharp, half and
    // fully blurred, whatever the view's scale and an odd size.
    const int STRIPES = 11;
    Image stripes;
    stripes.create(STRIPES, 1);
    for (int x = 0; x < STRIPES; ++x)
        stripes.set_pixel(x, 0, x % 2 ? glm::u8vec4(255) : glm::u8vec4(0, 0, 0, 255));
    auto tex = Texture::from_image(stripes);
    tex->set_filter(TextureFilter::NEAREST);
    auto mat = colour({1, 1, 1, 1}, true);
    mat->albedo_texture = tex;
    RenderScene scene;
    scene.camera = look_at({0, 0, 0}, {0, 0, -1}, 40.0f);
    // Each panel spans 0.55 of the view's width in clip space, centred at -0.655, 0 and 0.655.
    const float half_w = std::tan(glm::radians(20.0f)) * 1.25f, half_h = std::tan(glm::radians(20.0f));
    std::vector<MeshRef> panels;
    const std::array<float, 3> depth = {6.0f, 10.0f, 20.0f}, centre = {-0.655f, 0.0f, 0.655f};
    for (int i = 0; i < 3; ++i) {
        const float d = depth[std::size_t(i)];
        // The size grows with the depth, so the panels look equally large: about 44 pixels for 11
        // stripes, 4 a stripe. Differences in contrast then come from the blur and not from the
        // distance.
        panels.push_back(primitives::quad({0.55f * half_w * d, half_h * d}, mat));
        // The item stores a raw pointer; the panels vector is what keeps the mesh alive.
        scene.items.push_back({panels.back().get(), 0, mat.get(),
                               glm::translate(glm::mat4(1.0f), {centre[std::size_t(i)] * half_w * d, 0, -d})});
    }
    struct Case {
        float scale;
        int w, h;
    };
    for (const Case c : {Case{1.0f, 160, 128}, Case{0.75f, 160, 128}, Case{1.0f, 161, 127}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.w << "x" << c.h);
        ViewTarget t = view(914, c.w, c.h);
        t.settings.scale = c.scale;
        // The last case left the blur on in the shared scene, and the reference must be without
        // it.
        scene.camera.dof_far = false;
        Image sharp = render(scene, t);
        scene.camera.dof_far = true;
        scene.camera.dof_far_distance = 8.0f;
        // The blur runs from 8 to 12: the panel at 6 lies before it, 10 is halfway, (10 - 8) / 4 =
        // 0.5, and 20 is past its end.
        scene.camera.dof_far_transition = 4.0f;
        scene.camera.dof_amount = 0.5f;
        Image soft = render(scene, t);
        const int y = c.h / 2;
        // Pixel columns from 0.2 left to 0.2 right of a panel's centre in clip space. For the
        // middle panel in a width of 160 that is about 64 to 96. A panel reaches 0.275 to either
        // side, so its borders, where the blur mixes in the background, stay out of the measure.
        auto span = [&](int i) { return std::pair{int(c.w * (0.5f + 0.5f * (centre[std::size_t(i)] - 0.2f))),
                                                  int(c.w * (0.5f + 0.5f * (centre[std::size_t(i)] + 0.2f)))}; };
        float before[3], after[3];
        for (int i = 0; i < 3; ++i) {
            auto [x0, x1] = span(i);
            before[i] = stripe_contrast(sharp, y, x0, x1);
            after[i] = stripe_contrast(soft, y, x0, x1);
            ASSERT_GT(before[i], 40.0f) << i;  // the stripes show when sharp
        }
        auto [x0, x1] = span(0);
        // Before the start of the blur the pixels must be identical, not just close. The assert
        // stops at the first one that differs.
        for (int x = x0; x <= x1; ++x) ASSERT_EQ(soft.pixel(x, y), sharp.pixel(x, y)) << x;
        EXPECT_LT(after[1], before[1] * 0.9f);
        // The lower limit catches a blur that jumps to full strength as soon as the transition
        // begins.
        EXPECT_GT(after[1], before[1] * 0.2f);
        EXPECT_LT(after[2], after[1] * 0.7f);
        // A blur, not a darkening: the panels keep their mean brightness.
        for (int i = 1; i < 3; ++i) {
            auto [a, b] = span(i);
            float ms = 0, mb = 0;
            for (int x = a; x < b; ++x) {
                ms += sharp.pixel(x, y).g;
                mb += soft.pixel(x, y).g;
            }
            EXPECT_NEAR(mb / float(b - a), ms / float(b - a), 30.0f) << i;
        }
    }
}

TEST_F(GlBackendTest, ReleasedViewHasNoPicture) {
    // Nothing to draw, but the view still gets a picture, the bare clear colour, which can be read
    // until it is released.
    RenderScene scene;
    ViewTarget t = view(911, 8, 8);
    gl().render_view(scene, t);
    Image img;
    EXPECT_TRUE(gl().read_view(911, img));
    gl().release_view(911);
    EXPECT_FALSE(gl().read_view(911, img));
}

TEST(Gradient, RadialPictureFollowsTheStops) {
    // The shadow disc's soft gradient: black, fading out in three stops.
    Gradient g{{{0.0f, {0, 0, 0, 0.3f}}, {0.45f, {0, 0, 0, 0.3f * 0.55f}}, {1.0f, {0, 0, 0, 0}}}};
    // Positions before the first stop or after the last take that stop's colour.
    EXPECT_FLOAT_EQ(g.sample(-1.0f).a, 0.3f);
    // 0.225 is halfway to the stop at 0.45, so the alpha is 0.3 times the mean of 1 and 0.55,
    // which is 0.775.
    EXPECT_NEAR(g.sample(0.225f).a, 0.3f * 0.775f, 1e-6f);
    EXPECT_FLOAT_EQ(g.sample(2.0f).a, 0.0f);
    Image img = radial_gradient_image(g, 128, 128);
    ASSERT_EQ(img.width, 128);
    EXPECT_NEAR(img.pixel(64, 64).a, 76, 1);                    // the centre: 0.3
    EXPECT_NEAR(img.pixel(64 + 29, 64).a, 42, 2);               // 0.45 of the way: 0.165
    EXPECT_LE(img.pixel(127, 64).a, 1);                         // at the edge point
    EXPECT_EQ(img.pixel(0, 0).a, 0);                            // past it
    EXPECT_EQ(img.pixel(64, 64 + 20), img.pixel(64 + 20, 64));  // round
    EXPECT_EQ(img.pixel(64, 64).r, 0);
    Gradient none;
    // A gradient without stops gives opaque white.
    EXPECT_EQ(none.sample(0.5f), glm::vec4(1.0f));
}

TEST(ImageIo, PngRoundTripAndErrors) {
    Image img;
    img.create(5, 3, {10, 20, 30, 255});
    // One pixel differs, in the last column and row and partly transparent, so swapped axes or a
    // lost alpha would show.
    img.set_pixel(4, 2, {200, 100, 50, 128});
    std::string path = (std::filesystem::temp_directory_path() / "velk_render_test.png").string();
    std::string err;
    ASSERT_TRUE(image_io::save_png(path, img, &err)) << err;
    Image back;
    ASSERT_TRUE(image_io::load_png(path, back, &err)) << err;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.pixels, img.pixels);
    std::filesystem::remove(path);

    EXPECT_FALSE(image_io::load_png("/nonexistent/x.png", back, &err));
    EXPECT_NE(err.find("/nonexistent/x.png"), std::string::npos);
    // An empty image can't be saved; this must fail instead of leaving a useless file.
    EXPECT_FALSE(image_io::save_png(path, Image{}, &err));
    // A texture that can't be loaded comes back as a null pointer.
    EXPECT_EQ(Texture::load("/nonexistent/y.exr", &err), nullptr);
}

TEST(ImageHalved, EachTexelIsTheRoundedMeanOfItsBlock) {
    Image img;
    // Both sides are odd: 5 by 3 halves to 2 by 1, rounded down.
    img.create(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.set_pixel(x, y, {std::uint8_t(10 * x + y), std::uint8_t(x == 1 ? 255 : 0), 3, 255});
    const Image half = img.halved();
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.pixel(0, 0), glm::u8vec4(6, 128, 3, 255));   // (0+10+1+11)/4 = 5.5, (255*2)/4 = 127.5: rounded up
    EXPECT_EQ(half.pixel(1, 0), glm::u8vec4(26, 0, 3, 255));    // columns 2 and 3; column 4 and row 2 are left out

    Image column;
    column.create(1, 2);
    column.set_pixel(0, 0, {0, 0, 0, 0});
    column.set_pixel(0, 1, {255, 101, 7, 255});
    const Image dot = column.halved();
    // Half of a width of 1 would be 0; the result is held at 1.
    ASSERT_EQ(dot.width, 1);
    ASSERT_EQ(dot.height, 1);
    // Here too the halves round up: 255 / 2 = 127.5 to 128, 101 / 2 = 50.5 to 51 and 7 / 2 = 3.5
    // to 4. Alpha is averaged like the colours.
    EXPECT_EQ(dot.pixel(0, 0), glm::u8vec4(128, 51, 4, 128));  // the one column read twice
    EXPECT_TRUE(Image{}.halved().empty());
}

// A checkerboard of single texels seen from afar reads as its mean: the
// levels below the picture were made and are sampled, also on an odd size.
TEST_F(GlBackendTest, MinifiedTextureReadsItsMipLevels) {
    Image checker;
    checker.create(96, 40);
    for (int y = 0; y < checker.height; ++y)
        for (int x = 0; x < checker.width; ++x)
            checker.set_pixel(x, y, (x + y) % 2 ? glm::u8vec4(255, 255, 255, 255) : glm::u8vec4(0, 0, 0, 255));
    auto tex = Texture::from_image(std::move(checker));
    tex->set_filter(TextureFilter::LINEAR_MIPMAP);
    auto m = colour({1, 1, 1, 1}, true);
    m->albedo_texture = tex;
    // Some 8 texels fall on a pixel. Read from the full picture alone, a pixel would pick up a few
    // of them and could turn out black or white.
    auto card = primitives::quad({0.45f, 0.1875f}, m);  // about 12 pixels for 96 texels
    RenderScene scene;
    scene.camera = look_at({0, 0, 2}, {0, 0, 0}, 60.0f);
    scene.items.push_back({card.get(), 0, m.get(), glm::mat4(1.0f)});
    Image img = render(scene, view(913, 64, 64));
    for (glm::ivec2 p : {glm::ivec2(32, 32), glm::ivec2(28, 31), glm::ivec2(36, 33)}) {
        const glm::u8vec4 c = img.pixel(p.x, p.y);
        // Half black and half white average to 127.5 at the smaller levels, whichever spot is
        // sampled.
        EXPECT_NEAR(c.r, 128, 4) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, 128, 4) << p.x << "," << p.y;
    }
}

TEST(NullBackend, CountsWithoutDrawing) {
    NullBackend nb;
    auto sphere = primitives::sphere(1.0f);
    RenderScene scene;
    // The null material is on purpose: this backend counts the item without needing one.
    scene.items.push_back({sphere.get(), 0, nullptr, glm::mat4(1.0f)});
    ViewTarget t = view(1, 100, 80);
    t.settings.scale = 0.75f;
    nb.render_view(scene, t);
    EXPECT_FALSE(nb.has_rendering());
    EXPECT_EQ(nb.last_stats().draw_calls, 1);
    // 0.75 of 100 by 80. The size is worked out as for a real draw, though there is no picture to
    // read.
    EXPECT_EQ(nb.last_stats().internal_size, glm::ivec2(75, 60));
    Image img;
    EXPECT_FALSE(nb.read_view(1, img));
}

}  // namespace
}  // namespace velk
