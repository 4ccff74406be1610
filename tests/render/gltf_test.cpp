/*
 * Writes a small two-node model to the temp directory, loads it back through gltf_loader and
 * compares nodes, meshes and materials with the values that went in. A second test hands the
 * loader a missing path and a text file, and looks at the error text and at what became of the
 * caller's data. The expected colours differ from the written ones because the loader converts
 * them from linear light.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/gltf_loader.h"
#include "render/test_models.h"

namespace velk {
namespace {

std::string temp_path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(GltfLoader, ReadsHierarchyMeshesAndMaterials) {
    test::TestModel tm;
    tm.materials.push_back({"MAT_Wood", {0.5f, 0.25f, 0.1f, 1.0f}, 0.0f, 0.6f, false, false, false, 0.5f});
    tm.materials.push_back({"MAT_Tex", {1, 1, 1, 1}, 0.2f, 0.3f, true, true, true, -1.0f});
    // The {1} is the index of the child in tm.nodes, so the order of that list matters. The empty
    // last string leaves this node without a mesh.
    test::TestNode root{"Root", {1, 2, 3}, {2, 2, 2}, 90.0f, {}, {1}, ""};
    // Two boxes with different materials make one mesh of two surfaces. The second box also
    // carries vertex colours.
    test::TestNode child{
        "Child", {0, 1, 0},  {1, 1, 1}, 0.0f, {{{1, 1, 1}, 0}, {{0.5f, 0.5f, 0.5f}, 1, true}},
        {},      "ChildMesh"};
    tm.nodes = {root, child};
    tm.roots = {0};
    std::string path = temp_path("velk_gltf_test.glb");
    ASSERT_TRUE(test::write_test_model(tm, path));

    ModelData data;
    std::string err;
    ASSERT_TRUE(gltf_loader::load(path, data, &err)) << err;
    ASSERT_EQ(data.nodes.size(), 2u);
    ASSERT_EQ(data.roots, std::vector<int>{0});
    EXPECT_EQ(data.nodes[0].name, "Root");
    EXPECT_EQ(data.nodes[0].children, std::vector<int>{1});
    EXPECT_EQ(data.nodes[0].translation, glm::vec3(1, 2, 3));
    EXPECT_NEAR(data.nodes[0].scale.x, 2.0f, 1e-6f);
    // A quarter turn about y takes +x to -z, which checks the direction of the turn as well as its
    // size.
    glm::vec3 turned = data.nodes[0].rotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f);
    // -1 marks a node without a mesh.
    EXPECT_EQ(data.nodes[0].mesh, -1);
    ASSERT_EQ(data.nodes[1].mesh, 0);

    const Mesh& mesh = *data.meshes[0];
    EXPECT_EQ(mesh.name, "ChildMesh");
    ASSERT_EQ(mesh.surface_count(), 2);
    // A box has 6 faces with 4 corners of their own, 24 positions, and 2 triangles a face, 6 * 2 *
    // 3 = 36 indices.
    EXPECT_EQ(mesh.surfaces[0].positions.size(), 24u);
    EXPECT_EQ(mesh.surfaces[0].indices.size(), 36u);
    EXPECT_TRUE(mesh.surfaces[0].colors.empty());
    ASSERT_EQ(mesh.surfaces[1].colors.size(), 24u);
    // Linear 0.2 in the file is about 0.48 in the engine's sRGB convention.
    EXPECT_NEAR(mesh.surfaces[1].colors[0].r, 0.481f, 0.01f);
    // The bounds are in the mesh's own space: the larger box is 1 wide, and the root's scale of 2
    // is not applied.
    EXPECT_NEAR(mesh.bounds().size().x, 1.0f, 1e-5f);

    auto wood = std::dynamic_pointer_cast<StandardMaterial>(mesh.surfaces[0].material);
    ASSERT_TRUE(wood);
    EXPECT_EQ(wood->name, "MAT_Wood");
    // The written 0.5 raised to 1/2.2 is 0.7297. The exact sRGB curve gives 0.735, which also
    // falls within the margin.
    EXPECT_NEAR(wood->albedo.r, 0.7297f, 0.01f);
    EXPECT_NEAR(wood->roughness, 0.6f, 1e-6f);
    EXPECT_TRUE(wood->clearcoat_enabled);
    EXPECT_NEAR(wood->clearcoat, 0.5f, 1e-6f);
    EXPECT_FALSE(wood->vertex_color_use_as_albedo);
    EXPECT_EQ(wood->cull, CullMode::BACK);

    auto tex = std::dynamic_pointer_cast<StandardMaterial>(mesh.surfaces[1].material);
    ASSERT_TRUE(tex && tex->albedo_texture);
    EXPECT_TRUE(tex->transparent);
    EXPECT_EQ(tex->cull, CullMode::DISABLED);
    EXPECT_EQ(tex->albedo_texture->width(), 2);
    EXPECT_EQ(tex->albedo_texture->image().pixel(1, 0), glm::u8vec4(0, 0, 0, 255));
    // Embedded pictures are named after the model and the image.
    EXPECT_EQ(std::filesystem::path(tex->albedo_texture->path()).filename(), "velk_gltf_test_checker.png");
    std::filesystem::remove(path);
}

TEST(GltfLoader, BadFilesGiveAClearError) {
    ModelData data;
    // A marker: a failed load must leave the caller's data alone. It is looked at after both
    // failures.
    data.path = "kept";
    std::string err;
    EXPECT_FALSE(gltf_loader::load(temp_path("velk_no_such_model.glb"), data, &err));
    EXPECT_NE(err.find("velk_no_such_model.glb"), std::string::npos);
    std::string junk = temp_path("velk_junk_model.glb");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(junk) << "this is not a model";
    EXPECT_FALSE(gltf_loader::load(junk, data, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(data.path, "kept");
    std::filesystem::remove(junk);
}

}  // namespace
}  // namespace velk
