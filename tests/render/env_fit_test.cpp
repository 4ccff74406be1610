// The fitted stand-in for a panorama's blurred levels: the CPU side against
// the filtering it imitates, and the GPU's reflections with and without it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/env_fit.h"
#include "engine/render/primitives.h"
#include "gl_fixture.h"

namespace velk {
namespace {

constexpr double PI = 3.14159265358979323846;

// A panorama whose texel at (u, v) holds f of that texel centre's direction.
FloatImage painted(int w, int h, const std::function<glm::vec3(glm::vec3)>& f) {
    FloatImage im;
    im.width = w;
    im.height = h;
    im.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double theta = PI * (y + 0.5) / h, phi = 2.0 * PI * ((x + 0.5) / w - 0.5);
            const glm::vec3 d(float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)),
                              float(-std::sin(theta) * std::cos(phi)));
            const glm::vec3 c = f(d);
            float* p = &im.pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 1.0f;
        }
    return im;
}

glm::vec3 smooth_field(glm::vec3 d) { return glm::vec3(0.5f + 0.4f * d.y, 0.5f + 0.3f * d.x, 0.5f - 0.35f * d.z); }

// A dark surround with one bright box overhead toward -z.
glm::vec3 box_field(glm::vec3 d) { return d.y > 0.7f && d.z < 0.0f ? glm::vec3(4.0f) : glm::vec3(0.02f); }

TEST(EnvFit, MipChainAndTrilinearSampling) {
    const FloatImage im = painted(8, 4, box_field);
    const auto chain = env_fit::mip_chain(im);
    ASSERT_EQ(chain.size(), 4u);  // 8x4, 4x2, 2x1, 1x1
    EXPECT_EQ(chain[1].width, 4);
    EXPECT_EQ(chain[1].height, 2);
    EXPECT_EQ(chain.back().width, 1);
    EXPECT_EQ(chain.back().height, 1);
    double mean = 0.0;
    for (std::size_t i = 0; i < im.pixels.size(); i += 4) mean += im.pixels[i];
    mean /= double(im.width * im.height);
    EXPECT_NEAR(chain.back().pixels[0], mean, 1e-5);

    // A texel centre reads that texel; halfway between two levels reads their mean.
    const float centre = im.pixels[(1 * 8 + 2) * 4];
    EXPECT_FLOAT_EQ(env_fit::sample(chain, {2.5f / 8, 1.5f / 4}, 0.0f, true).r, centre);
    const glm::vec2 uv(0.3f, 0.6f);
    const float mid = env_fit::sample(chain, uv, 1.5f, true).r;
    EXPECT_NEAR(mid, 0.5f * (env_fit::sample(chain, uv, 1.0f, true).r + env_fit::sample(chain, uv, 2.0f, true).r), 1e-6);
    // Across the seam u wraps when repeating, else it stops at the edge texel.
    const float left = im.pixels[(1 * 8 + 0) * 4], right = im.pixels[(1 * 8 + 7) * 4];
    EXPECT_NEAR(env_fit::sample(chain, {0.0f, 1.5f / 4}, 0.0f, true).r, 0.5f * (left + right), 1e-6);
    EXPECT_FLOAT_EQ(env_fit::sample(chain, {0.0f, 1.5f / 4}, 0.0f, false).r, left);
    // Past the top level the 1x1 mean is all there is.
    EXPECT_FLOAT_EQ(env_fit::sample(chain, uv, 40.0f, true).r, chain.back().pixels[0]);
}

TEST(EnvFit, FitsBlurredLevelsAndRefusesSharpOnes) {
    const auto chain_smooth = env_fit::mip_chain(painted(64, 32, smooth_field));
    const auto chain_box = env_fit::mip_chain(painted(64, 32, box_field));
    struct Case {
        const char* name;
        const std::vector<FloatImage>& chain;
        float lod;
        bool good;
    };
    const Case cases[] = {
        {"smooth field, sharp level", chain_smooth, 0.0f, true},
        {"bright box, sharp level", chain_box, 0.0f, false},
        {"bright box, half blurred", chain_box, 3.0f, false},
        {"bright box, one texel", chain_box, 6.0f, true},
    };
    for (const Case& k : cases) {
        const auto& c = k.chain;
        const env_fit::Fit f = env_fit::fit(c, k.lod, true);
        EXPECT_EQ(f.good(), k.good) << k.name << ": error " << f.max_error << " of " << f.peak;
        if (!k.good) continue;
        // Where it is taken, it matches the filtered panorama in every direction.
        for (int i = 0; i < 200; ++i) {
            const double a = i * 2.39996, y = 1.0 - 2.0 * (i + 0.5) / 200.0, r = std::sqrt(1.0 - y * y);
            const glm::vec3 d(float(r * std::cos(a)), float(y), float(r * std::sin(a)));
            const glm::vec3 want = env_fit::sample(c, env_fit::equirect_uv(d), k.lod, true);
            const glm::vec3 got = env_fit::evaluate(f, d);
            EXPECT_NEAR(got.r, want.r, env_fit::Fit::TOLERANCE * f.peak) << k.name << " " << i;
            EXPECT_NEAR(got.g, want.g, env_fit::Fit::TOLERANCE * f.peak) << k.name << " " << i;
            EXPECT_NEAR(got.b, want.b, env_fit::Fit::TOLERANCE * f.peak) << k.name << " " << i;
        }
    }
    // The smooth field itself comes back: its coefficients of 1, x, y, z.
    const env_fit::Fit f = env_fit::fit(chain_smooth, 0.0f, true);
    EXPECT_NEAR(f.c[0].r, 0.5f, 0.01f);
    EXPECT_NEAR(f.c[2].r, 0.4f, 0.01f);
    EXPECT_NEAR(f.c[1].g, 0.3f, 0.01f);
    EXPECT_NEAR(f.c[3].b, -0.35f, 0.01f);
}

using EnvFitGl = test::GlTest;

// A rough metal sphere reflecting a smooth panorama: drawn with the fit (no
// clear coat) and with the panorama fetched (a clear coat too faint to show),
// the two pictures agree.
TEST_F(EnvFitGl, FittedReflectionsMatchTheFetchedOnes) {
    auto tex = Texture::from_float(painted(64, 32, smooth_field), "smooth_env");
    for (float roughness : {0.0f, 0.6f, 1.0f}) {
        Image pictures[2];
        for (int i = 0; i < 2; ++i) {
            auto m = std::make_shared<StandardMaterial>();
            m->albedo = {1, 1, 1, 1};
            m->metallic = 1.0f;
            m->roughness = roughness;
            m->clearcoat_enabled = i == 1;
            m->clearcoat = 1e-4f;
            auto sphere = primitives::sphere(1.0f, 48, 24, m);
            RenderScene scene;
            scene.camera.view = glm::lookAt(glm::vec3(0, 0, 3.2f), glm::vec3(0.0f), glm::vec3(0, 1, 0));
            scene.camera.position = {0, 0, 3.2f};
            scene.camera.fov_y_deg = 45.0f;
            scene.camera.near = 0.05f;
            scene.camera.far = 20.0f;
            scene.items.push_back({sphere.get(), 0, m.get(), glm::mat4(1.0f)});
            scene.environment.sky_panorama = tex;
            scene.environment.reflection = ReflectionSource::SKY;
            scene.environment.sky_energy = 1.5f;
            ViewTarget t;
            t.id = 930;
            t.size = {96, 96};
            t.settings.clear_color = {0, 0, 0, 1};
            gl().render_view(scene, t);
            ASSERT_TRUE(gl().read_view(t.id, pictures[i]));
        }
        int worst = 0, lit = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                const glm::u8vec4 a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
                if (b.r + b.g + b.b > 60) ++lit;
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            }
        EXPECT_GT(lit, 3000) << roughness;  // the sphere shows its reflections
        EXPECT_LE(worst, 6) << roughness;
    }
}

}  // namespace
}  // namespace velk
