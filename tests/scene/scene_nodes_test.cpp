// The 3D nodes on the null backend: transforms, what a viewport gathers,
// cameras, immediate meshes and model instances.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/constants.hpp>

#include "engine/core/scene_tree.h"
#include "engine/render/primitives.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/immediate_mesh.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/scene/world_environment.h"
#include "render/test_models.h"

namespace velk {
namespace {

// Checks the 3D scene nodes without a real graphics device: each test builds a small SceneTree,
// changes its nodes, and compares what they compute or what a viewport's gather() collects with
// values worked out by hand. Viewport tests share GatherFixture, whose tree must exist before the
// main view made for it. Vectors are compared per component through expect_near, because results
// that pass through rotations are not exact. Tests for files write a model or picture to the temp
// directory, load it back through the engine and delete it at the end.
void expect_near(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Node3D, GlobalTransformsFollowThreeDParentsOnly) {
    SceneTree tree;
    auto* a = tree.root()->make_child<Node3D>("A");
    a->set_position({1, 0, 0});
    a->rotate({0, 1, 0}, glm::half_pi<float>());  // local x turns to -z
    a->set_scale({2, 2, 2});
    auto* b = a->make_child<Node3D>("B");
    b->set_position({1, 0, 0});
    // Scale applies first, then rotation, then position: local (1,0,0) doubles to (2,0,0), turns
    // to (0,0,-2), and moving by A's (1,0,0) gives (1,0,-2).
    expect_near(b->global_position(), {1, 0, -2});
    expect_near(a->scale(), {2, 2, 2});

    // Setting a global position under the turned, scaled parent.
    b->set_global_position({0, 3, 0});
    expect_near(b->global_position(), {0, 3, 0});
    // The inverse, step by step: (0,3,0) minus A's position is (-1,3,0), turning back gives
    // (0,3,-1), and halving for the scale gives (0,1.5,-0.5).
    expect_near(b->position(), {0, 1.5f, -0.5f});

    // A plain node starts a new chain.
    auto* plain = a->make_child<Node>("Plain");
    auto* c = plain->make_child<Node3D>("C");
    c->set_position({0, 0, 5});
    // A's turn, scale and offset would all show here if the chain reached past Plain, so the
    // global position must equal the local one.
    expect_near(c->global_position(), {0, 0, 5});

    // look_at turns -Z to the target and keeps the scale.
    a->look_at({1, 0, 10});
    // A basis column carries the scale, here a length of 2, so it is normalized before the
    // comparison. From (1,0,0) to (1,0,10) the direction is +Z.
    expect_near(-glm::normalize(a->global_transform().basis[2]), {0, 0, 1});
    expect_near(a->scale(), {2, 2, 2});
    // set_scale keeps the rotation.
    glm::quat q = a->quaternion();
    a->set_scale({1, 3, 1});
    // The dot product of two unit quaternions is 1 when they are equal and -1 for the negated form
    // of the same rotation, so this also pins the sign.
    EXPECT_NEAR(glm::dot(q, a->quaternion()), 1.0f, 1e-5f);

    // Interpolation: halfway in position, rotation and scale.
    Transform3D from;
    // The start is a default transform, so the halfway values are position (0+2)/2 = 1, scale
    // (1+3)/2 = 2 and a turn of 45 degrees.
    Transform3D to = Transform3D::compose(
        {2, 0, 0}, glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)), glm::vec3(3));
    Transform3D mid = from.interpolate_with(to, 0.5f);
    expect_near(mid.origin, {1, 0, 0});
    expect_near(mid.scale(), glm::vec3(2));
    EXPECT_NEAR(glm::angle(mid.rotation()), glm::quarter_pi<float>(), 1e-5f);
}

// Member order matters: the members are initialized from top to bottom, so tree comes before
// main_view, which is created for it, and main_view before the reference to it. Destruction runs
// in reverse, so the view goes while the tree still exists. Every mesh() node shares the one box,
// which lets tests compare material pointers with box's own.
struct GatherFixture {
    SceneTree tree;
    std::unique_ptr<Viewport> main_view = Viewport::create_main(tree, {512, 512});
    Viewport& main = *main_view;
    MeshRef box = primitives::box({1, 1, 1}, std::make_shared<StandardMaterial>());
    MeshInstance3D* mesh(Node* parent, const char* name) {
        auto* m = parent->make_child<MeshInstance3D>(name);
        m->set_mesh(box);
        return m;
    }
};

TEST(Viewport, GathersVisibleMeshesLightsCameraAndEnvironment) {
    GatherFixture f;
    Node* root = f.tree.root();
    auto* shown = f.mesh(root, "Shown");
    shown->set_position({1, 2, 3});
    shown->set_layers(4);
    shown->set_cast_shadow(false);
    auto* hidden_parent = root->make_child<Node3D>("Hidden");
    hidden_parent->hide();
    f.mesh(hidden_parent, "UnderHidden");
    // Visibility does not pass through a plain node.
    f.mesh(hidden_parent->make_child<Node>("Plain"), "PastPlain");
    // The sun is added before the lamp, and the checks below rely on lights being gathered in that
    // order.
    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0, -1, 0}));
    sun->shadow_mode = DirectionalLight3D::ShadowMode::ORTHOGONAL;
    auto* lamp = root->make_child<OmniLight3D>("Lamp");
    lamp->set_position({0, 2, 0});
    lamp->range = 3.0f;
    auto* env = root->make_child<WorldEnvironment>("Env");
    env->environment = std::make_shared<Environment>();
    env->environment->ambient_color = {0.1f, 0.2f, 0.3f};
    auto* first = root->make_child<Camera3D>("First");
    auto* second = root->make_child<Camera3D>("Second");
    second->fov = 20.0f;

    EXPECT_EQ(Viewport::main_of(&f.tree), &f.main);
    EXPECT_EQ(shown->get_viewport(), &f.main);
    const RenderScene& s = f.main.gather();
    ASSERT_EQ(s.items.size(), 2u);  // Shown and PastPlain
    EXPECT_EQ(s.items[0].layers, 4u);
    EXPECT_FALSE(s.items[0].cast_shadow);
    // Column 3 of the model matrix is the translation, so this is the node's global position.
    expect_near(glm::vec3(s.items[0].model[3]), {1, 2, 3});
    ASSERT_EQ(s.lights.size(), 2u);
    EXPECT_EQ(s.lights[0].type, LightItem::Type::DIRECTIONAL);
    expect_near(s.lights[0].direction, {0, -1, 0});
    // Orthogonal shadow mode uses a single shadow map region, hence one split.
    EXPECT_EQ(s.lights[0].shadow_splits, 1);
    EXPECT_EQ(s.lights[1].type, LightItem::Type::OMNI);
    EXPECT_FLOAT_EQ(s.lights[1].range, 3.0f);
    expect_near(s.environment.ambient_color, {0.1f, 0.2f, 0.3f});
    // The first camera to enter is the current one until another is made so.
    EXPECT_TRUE(first->is_current());
    // First's field of view is left at its default of 75 and Second's is set to 20, so the number
    // tells which camera supplied the view.
    EXPECT_FLOAT_EQ(s.camera.fov_y_deg, 75.0f);
    second->make_current();
    EXPECT_FLOAT_EQ(f.main.gather().camera.fov_y_deg, 20.0f);
    second->free();
    // Freeing the current camera leaves no current one, rather than a dangling pointer. gather()
    // still has to find a camera for the picture, which is why the next check sees 75 again.
    EXPECT_EQ(f.main.camera(), nullptr);
    EXPECT_FLOAT_EQ(f.main.gather().camera.fov_y_deg, 75.0f);  // falls back to the first found
}

TEST(Viewport, MaterialInEffectIsNodeThenSurfaceOverrideThenMesh) {
    GatherFixture f;
    auto* m = f.mesh(f.tree.root(), "M");
    const Material* own = f.box->surfaces[0].material.get();
    // The override is tested from the weakest source to the strongest: the mesh's own material,
    // then the surface's, then the whole node's. Each step must win over the one before.
    EXPECT_EQ(f.main.gather().items[0].material, own);
    auto surface = std::make_shared<StandardMaterial>();
    m->set_surface_override_material(0, surface);
    m->set_surface_override_material(5, surface);  // no such surface: ignored
    EXPECT_EQ(f.main.gather().items[0].material, surface.get());
    auto whole = std::make_shared<StandardMaterial>();
    m->material_override = whole;
    EXPECT_EQ(f.main.gather().items[0].material, whole.get());
    // Both overrides have to be cleared to get back to the mesh's material; with just the node's
    // gone, the surface's would still win. A null surface material means no override, not an empty
    // material.
    m->material_override = nullptr;
    m->set_surface_override_material(0, nullptr);
    EXPECT_EQ(m->active_material(0).get(), own);
}

TEST(Viewport, InnerViewportsDrawTheirOwnWorldFirstPerUpdateMode) {
    GatherFixture f;
    f.mesh(f.tree.root(), "Outer");
    auto* inner = f.tree.root()->make_child<Viewport>("Icons");
    inner->set_size({64, 32});
    f.mesh(inner, "InnerBall");
    f.mesh(inner, "InnerBall2");
    auto* inner_cam = inner->make_child<Camera3D>("Cam");
    EXPECT_EQ(inner_cam->get_viewport(), inner);
    EXPECT_TRUE(inner_cam->is_current());
    EXPECT_EQ(f.main.camera(), nullptr);  // the inner camera is not the main one's

    // The inner viewport's subtree is a world of its own: its two balls are missing from the outer
    // list, and Outer is missing from the inner one.
    EXPECT_EQ(f.main.gather().items.size(), 1u);
    EXPECT_EQ(inner->gather().items.size(), 2u);
    EXPECT_EQ(inner->texture()->width(), 64);
    EXPECT_TRUE(inner->texture()->is_view_target());

    NullBackend null;
    inner->update_mode = Viewport::UpdateMode::ONCE;
    EXPECT_TRUE(f.main.render(null));
    // One main render counts a frame for each viewport drawn. The running total goes 2 (inner and
    // main), 3 (main alone), 5 (both after render_again) and 6 (main alone while the inner is
    // disabled).
    EXPECT_EQ(null.frames_rendered(), 2);
    f.main.render(null);
    EXPECT_EQ(null.frames_rendered(), 3);  // the inner one drew once only
    inner->render_again();
    f.main.render(null);
    EXPECT_EQ(null.frames_rendered(), 5);
    inner->update_mode = Viewport::UpdateMode::DISABLED;
    f.main.render(null);
    EXPECT_EQ(null.frames_rendered(), 6);
    Image img;
    EXPECT_FALSE(f.main.get_image(null, img));  // the null backend keeps no picture
    EXPECT_FALSE(f.main.get_image(img));
    // Counting a render and holding a picture are separate: the main view has been rendered four
    // times, yet with the null backend there is nothing to read back.
    EXPECT_FALSE(f.main.has_rendering());
    EXPECT_EQ(f.main.render_count(), 4u);
    EXPECT_EQ(inner->render_count(), 2u);
    std::string err;
    // With no picture to write, saving must report failure and also fill in the message.
    EXPECT_FALSE(f.main.save_png(null, "/nonexistent/x.png", &err));
    EXPECT_FALSE(err.empty());
}

TEST(Viewport, AMainViewUnregistersWhenDestroyed) {
    SceneTree tree;
    auto main = Viewport::create_main(tree, {320, 200});
    auto* cam = tree.root()->make_child<Camera3D>("Cam");
    EXPECT_EQ(cam->view_size(), glm::vec2(320, 200));
    // The view is destroyed while the tree and camera live on, so both lookups must return null
    // instead of the old address.
    main.reset();
    EXPECT_EQ(Viewport::main_of(&tree), nullptr);
    EXPECT_EQ(cam->get_viewport(), nullptr);
}

TEST(Camera3D, PixelsAndRaysAgree) {
    GatherFixture f;
    f.main.set_size({800, 400});
    auto* cam = f.tree.root()->make_child<Camera3D>("Cam");
    cam->fov = 60.0f;
    cam->set_transform(Transform3D::looking_at({0, 2, 5}, {0, 0, 0}));
    // The looked-at point is in the middle of the picture.
    glm::vec2 mid = cam->unproject_position({0, 0, 0});
    EXPECT_NEAR(mid.x, 400.0f, 1e-3f);
    EXPECT_NEAR(mid.y, 200.0f, 1e-3f);
    // Top of the view: half the vertical field of view above the axis.
    glm::vec3 top = cam->project_ray_normal({400, 0});
    glm::vec3 axis = cam->project_ray_normal({400, 200});
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(top, axis))), 30.0f, 1e-3f);
    EXPECT_GT(top.y, axis.y);
    for (auto proj : {Camera3D::Projection::PERSPECTIVE, Camera3D::Projection::ORTHOGONAL}) {
        cam->projection = proj;
        cam->size = 3.0f;
        for (glm::vec3 p : {glm::vec3(0.5f, 0.2f, -1.0f), glm::vec3(-1.2f, 0.0f, 0.7f), glm::vec3(0, 1, 1)}) {
            glm::vec2 px = cam->unproject_position(p);
            glm::vec3 o = cam->project_ray_origin(px), n = cam->project_ray_normal(px);
            // The ray through the point's pixel passes through the point.
            glm::vec3 to = p - o;
            expect_near(glm::normalize(to), n, 1e-4f);
            // Depth is measured along the view axis from the camera at (0,2,5), not along the ray.
            // For (0,1,1) the offset is (0,-1,-4), giving a depth of about 4.085, while the
            // distance is about 4.123. Passing the distance to project_position would miss the
            // point.
            float depth = glm::dot(p - glm::vec3(0, 2, 5), glm::normalize(glm::vec3(0, -2, -5)));
            expect_near(cam->project_position(px, depth), p, 1e-3f);
            EXPECT_FALSE(cam->is_position_behind(p));
        }
    }
    // The offset from the camera is (0,0,1), which points against the view axis. The loop has left
    // the camera orthogonal, so the test is made in that projection.
    EXPECT_TRUE(cam->is_position_behind({0, 2, 6}));
}

TEST(ImmediateMesh, RebuildsInPlaceAndDropsUnfinishedPrimitives) {
    ImmediateMesh m;
    // Clearing first makes the lambda repeatable: a second call refills the mesh with the same
    // surfaces instead of adding to them.
    auto build = [&] {
        m.clear_surfaces();
        m.surface_begin(Primitive::LINES);
        m.surface_set_color({1, 0, 0, 1});
        m.surface_add_vertex({0, 0, 0});
        m.surface_add_vertex({1, 0, 0});
        m.surface_add_vertex({2, 0, 0});  // half a line
        m.surface_end();
        m.surface_begin(Primitive::TRIANGLES);
        m.surface_add_vertex({0, 0, 0});
        m.surface_set_normal({0, 0, 1});
        m.surface_add_vertex({1, 0, 0});
        m.surface_add_vertex({0, 1, 0});
        m.surface_end();
        m.surface_begin(Primitive::TRIANGLES);  // empty: dropped
        m.surface_end();
    };
    build();
    // Three surfaces are begun but two are kept. In the first, three line vertices make one whole
    // line, so two positions remain.
    ASSERT_EQ(m.surface_count(), 2);
    EXPECT_EQ(m.surfaces[0].positions.size(), 2u);
    EXPECT_EQ(m.surfaces[0].colors[1], glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m.surfaces[1].colors[0], glm::vec4(1));  // each surface starts white
    // The normal is first set after one vertex has been added, yet all three vertices need one, so
    // the earlier vertex is filled in with the default (0,1,0).
    ASSERT_EQ(m.surfaces[1].normals.size(), 3u);
    EXPECT_EQ(m.surfaces[1].normals[0], glm::vec3(0, 1, 0));  // before the first normal: the default
    EXPECT_EQ(m.surfaces[1].normals[2], glm::vec3(0, 0, 1));
    // The address and version are taken before the rebuild. The contents come out identical, so
    // the version must rise because of the rebuild itself, not because of a difference in data.
    const glm::vec3* lines = m.surfaces[0].positions.data();
    std::uint64_t version = m.stamp.version;
    build();
    EXPECT_GT(m.stamp.version, version);               // the backend uploads again
    EXPECT_EQ(m.surfaces[0].positions.data(), lines);  // same storage: no new allocation
}

TEST(Environment, PanoramaComesFromAnExrAndABadFileKeepsTheOldOne) {
    FloatImage pano;
    pano.width = 8;
    pano.height = 4;
    // Four floats for each of the 8 x 4 pixels, 128 in all. The value 2.5 lies above 1, so a
    // loader that clamped or converted to 8 bits would fail the check below.
    pano.pixels.assign(8 * 4 * 4, 2.5f);
    std::string path = (std::filesystem::temp_directory_path() / "velk_scene_pano.exr").string();
    std::string err;
    ASSERT_TRUE(image_io::save_exr(path, pano, &err)) << err;
    Environment env;
    ASSERT_TRUE(env.set_sky_panorama_file(path, &err)) << err;
    ASSERT_TRUE(env.sky_panorama);
    EXPECT_TRUE(env.sky_panorama->is_float());
    EXPECT_EQ(env.sky_panorama->width(), 8);
    EXPECT_FLOAT_EQ(env.sky_panorama->float_image().pixels[0], 2.5f);
    // A second reference to the texture, so the failed load can be checked to have left the very
    // same object in place, not an equal copy.
    TextureRef kept = env.sky_panorama;
    EXPECT_FALSE(env.set_sky_panorama_file("/nonexistent/studio.exr", &err));
    EXPECT_NE(err.find("studio.exr"), std::string::npos);
    EXPECT_EQ(env.sky_panorama, kept);
    std::filesystem::remove(path);
}

TEST(ModelScene, InstancesShareMeshesAndCopiedMaterialsStayApart) {
    test::TestModel tm;
    tm.materials.push_back({"MAT_Cloth", {0.1f, 0.5f, 0.2f, 1.0f}});
    tm.materials.push_back({"MAT_Wood_Frame", {0.4f, 0.2f, 0.1f, 1.0f}});
    // The {1, 2} are child indices into tm.nodes, so the order of that list below must stay root,
    // cloth, frame. Each mesh part pairs a size with a material index: the cloth uses 0, the frame
    // 1 and then 0.
    test::TestNode root{"Table", {0, 0, 0}, {1, 1, 1}, 0.0f, {}, {1, 2}, ""};
    test::TestNode cloth{"Cloth", {0, 0.1f, 0}, {1, 1, 1}, 0.0f, {{{2, 0.1f, 1}, 0}}, {}, "ClothMesh"};
    test::TestNode frame{
        "Frame", {0, 0, 0},  {1, 1, 1}, 0.0f, {{{2.2f, 0.1f, 0.1f}, 1}, {{0.1f, 0.1f, 1.2f}, 0}},
        {},      "FrameMesh"};
    tm.nodes = {root, cloth, frame};
    tm.roots = {0};
    std::string path = (std::filesystem::temp_directory_path() / "velk_scene_table.glb").string();
    ASSERT_TRUE(test::write_test_model(tm, path));
    // Loaded models are kept and handed out again, so earlier ones are dropped first to have this
    // file read afresh.
    model_scene::forget_all();

    std::string err;
    auto one = model_scene::load_instance(path, &err);
    ASSERT_TRUE(one) << err;
    auto two = model_scene::load_instance(path, &err);
    EXPECT_EQ(model_scene::load(path), model_scene::load(path));  // loaded once
    // The instance is named after the file without its extension, and the node paths below start
    // beneath it.
    EXPECT_EQ(one->name(), "velk_scene_table");
    auto* cloth1 = one->get_node<MeshInstance3D>("Table/Cloth");
    auto* frame1 = one->get_node<MeshInstance3D>("Table/Frame");
    auto* cloth2 = two->get_node<MeshInstance3D>("Table/Cloth");
    ASSERT_TRUE(cloth1 && frame1 && cloth2);
    EXPECT_EQ(cloth1->mesh(), cloth2->mesh());
    EXPECT_EQ(frame1->surface_count(), 2);
    expect_near(cloth1->position(), {0, 0.1f, 0});

    // Find by name, copy, override: only the first table changes.
    auto found =
        std::dynamic_pointer_cast<StandardMaterial>(model_scene::find_material(one.get(), "MAT_Cloth"));
    ASSERT_TRUE(found);
    // The material found is shared with the second instance, so changing its colour directly would
    // recolour both tables. The copy is changed instead and set as an override on the first
    // instance's nodes.
    auto copy = std::static_pointer_cast<StandardMaterial>(found->duplicate());
    copy->albedo = {0, 0, 1, 1};
    int set = 0;
    // Each surface is compared by material identity, not by name. The frame's first surface is
    // wood and is left alone, which is why the count is 2 and not 3.
    model_scene::for_each_mesh_instance(one.get(), [&](MeshInstance3D& mi) {
        for (int s = 0; s < mi.surface_count(); ++s)
            if (mi.active_material(s) == found) {
                mi.set_surface_override_material(s, copy);
                ++set;
            }
    });
    EXPECT_EQ(set, 2);  // the cloth and the frame's second surface
    EXPECT_EQ(frame1->active_material(1), copy);
    EXPECT_EQ(cloth2->active_material(0), found);
    EXPECT_NE(std::static_pointer_cast<StandardMaterial>(found)->albedo, copy->albedo);
    EXPECT_EQ(model_scene::find_material(one.get(), "MAT_None"), nullptr);

    EXPECT_EQ(model_scene::load_instance("/nonexistent/model.glb", &err), nullptr);
    // The message must name the path, so a caller can tell which model failed.
    EXPECT_NE(err.find("/nonexistent/model.glb"), std::string::npos);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace velk
