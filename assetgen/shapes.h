#pragma once
// Round solids: spheres for the balls and lathed profiles for the cue.
#include <utility>
#include <vector>

#include "mesh.h"

namespace velk::assetgen {

// A sphere about the origin with its poles on the model z axis. Rings below
// |z| < band * r go to band_prim, the others to cap_prim (the same primitive
// for a one-coloured ball). Smooth normals and texture coordinates.
void add_sphere(Primitive& band_prim, Primitive& cap_prim, double r, double band, int rings_cap,
                int rings_band, int segments);

// A surface of revolution about the model x axis: profile points (x, radius)
// in order from the front end; smooth round the axis.
void add_lathe(Primitive& prim, const std::vector<std::pair<double, double>>& profile, int segments);

}  // namespace velk::assetgen
