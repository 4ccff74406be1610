/*
 * Models the cue as five lathe profiles, each starting or ending at the exact point where its
 * neighbour stops, so the surfaces meet without a gap. The finished mesh hangs under a holder node
 * that is the document's one root.
 */
#include "cue_model.h"

#include "shapes.h"

namespace velk::assetgen {

GltfDocument build_cue() {
    GltfDocument doc;
    doc.add_material({"MAT_Cue_Shaft", srgb(0xE6, 0xC8, 0x96), 0.0, 0.35});
    doc.add_material({"MAT_Cue_Butt", srgb(0x3A, 0x1A, 0x0C), 0.0, 0.3});
    doc.add_material({"MAT_Cue_Ferrule", srgb(0xF2, 0xF0, 0xE8), 0.0, 0.3});
    doc.add_material({"MAT_Cue_Tip", srgb(0x2A, 0x4F, 0xA0), 0.0, 0.9});
    doc.add_material({"MAT_Cue_Bumper", srgb(0x10, 0x10, 0x10), 0.0, 0.6});
    const int segs = 24;
    Mesh cue{"Cue",
             {Primitive{"MAT_Cue_Shaft"}, Primitive{"MAT_Cue_Butt"}, Primitive{"MAT_Cue_Ferrule"},
              Primitive{"MAT_Cue_Tip"}, Primitive{"MAT_Cue_Bumper"}}};
    add_lathe(cue.primitives[0], {{0.030, 0.0066}, {0.74, 0.0105}}, segs);
    add_lathe(cue.primitives[1], {{0.74, 0.0105}, {1.44, 0.0145}}, segs);
    add_lathe(cue.primitives[2], {{0.011, 0.0065}, {0.030, 0.0066}}, segs);
    // The tip starts and the bumper ends at 0.0 in the second coordinate, which closes both ends.
    add_lathe(cue.primitives[3],
              {{0.0, 0.0}, {0.0008, 0.0035}, {0.0025, 0.0058}, {0.005, 0.0065}, {0.011, 0.0065}}, segs);
    add_lathe(cue.primitives[4],
              {{1.44, 0.0145}, {1.465, 0.0143}, {CUE_MODEL_LENGTH, 0.010}, {CUE_MODEL_LENGTH, 0.0}}, segs);
    const int holder = doc.add_node("CueModel", -1);
    // add_mesh copies the mesh, so all five profiles must be in place by now.
    doc.add_child(holder, doc.add_node("Cue", doc.add_mesh(cue)));
    doc.add_root(holder);
    return doc;
}

}  // namespace velk::assetgen
