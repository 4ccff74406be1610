/*
 * Turns two sRGB colours into one number that says how far apart a given kind of eye sees them.
 * seen() takes a gamma-encoded colour in 0..1 through to_linear, simulate, XYZ and CIELAB, and
 * delta_e00 compares two such results. The simulation has to come between linearising and XYZ,
 * because its matrices hold for linear RGB only. Lab values travel in a dvec3 with L in x, a in y
 * and b in z. The functions share no state.
 */
#pragma once
// Colour checks for the palette test: sRGB to CIELAB (D65), colour-vision
// deficiency by Machado, Oliveira and Fernandes (2009) at full severity on
// linear RGB, and the CIEDE2000 colour difference.
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

namespace velk::test::colour {

enum class Vision { NORMAL, DEUTAN, PROTAN };

inline double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Rows as published; glm is column-major, so the matrices are built transposed.
inline glm::dvec3 simulate(glm::dvec3 lin, Vision v) {
    if (v == Vision::NORMAL) return lin;
    const double deutan[9] = {0.367322, 0.860646, -0.227968, 0.280085, 0.672501,
                              0.047413, -0.011820, 0.042940, 0.968881};
    const double protan[9] = {0.152286, 1.052583, -0.204868, 0.114503, 0.786281,
                              0.099216, -0.003882, -0.048116, 1.051998};
    const double* m = v == Vision::DEUTAN ? deutan : protan;
    glm::dvec3 out;
    for (int r = 0; r < 3; ++r) out[r] = m[r * 3] * lin.r + m[r * 3 + 1] * lin.g + m[r * 3 + 2] * lin.b;
    // The rows hold negative weights, so a valid colour can land outside the gamut: pure blue
    // under DEUTAN gives red -0.227968, which becomes 0.
    return glm::clamp(out, 0.0, 1.0);
}

// CIELAB of an sRGB colour as the eye of that vision sees it.
inline glm::dvec3 seen(glm::vec3 srgb, Vision v) {
    glm::dvec3 lin{to_linear(srgb.r), to_linear(srgb.g), to_linear(srgb.b)};
    lin = simulate(lin, v);
    const double X = 0.4124564 * lin.r + 0.3575761 * lin.g + 0.1804375 * lin.b;
    const double Y = 0.2126729 * lin.r + 0.7151522 * lin.g + 0.0721750 * lin.b;
    const double Z = 0.0193339 * lin.r + 0.1191920 * lin.g + 0.9503041 * lin.b;
    // Both branches meet at t = 216/24389 with the value 6/29, so f has no jump there. The linear
    // part keeps near-black colours off the steep start of the cube root.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(X / 0.95047), fy = f(Y / 1.0), fz = f(Z / 1.08883);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

inline double delta_e00(glm::dvec3 a, glm::dvec3 b) {
    const double PI = 3.14159265358979323846;
    auto deg = [&](double r) { return r * 180.0 / PI; };
    auto rad = [&](double d) { return d * PI / 180.0; };
    const double c1 = std::hypot(a.y, a.z), c2 = std::hypot(b.y, b.z), cm = (c1 + c2) / 2.0;
    const double g = 0.5 * (1.0 - std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + std::pow(25.0, 7))));
    const double a1 = a.y * (1 + g), a2 = b.y * (1 + g);
    const double C1 = std::hypot(a1, a.z), C2 = std::hypot(a2, b.z);
    auto hue = [&](double x, double y) {
        if (x == 0 && y == 0) return 0.0;
        double h = deg(std::atan2(y, x));
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(a1, a.z), h2 = hue(a2, b.z);
    const double dL = b.x - a.x, dC = C2 - C1;
    double dh = 0;
    // A grey has no hue, so dh stays 0 if either chroma is 0. Otherwise the difference takes the
    // short way round: hues 350 and 10 give -340, then 20.
    if (C1 * C2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2.0 * std::sqrt(C1 * C2) * std::sin(rad(dh / 2.0));
    const double Lm = (a.x + b.x) / 2.0, Cm = (C1 + C2) / 2.0;
    double hm = h1 + h2;
    // The mean hue must cross 0 the same way: 350 and 10 give 0, not 180. With a grey, the plain
    // sum is the other colour's hue, since hue() returns 0 for the grey.
    if (C1 * C2 != 0) {
        if (std::abs(h1 - h2) <= 180)
            hm = (h1 + h2) / 2.0;
        else
            hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2.0 : (h1 + h2 - 360) / 2.0;
    }
    const double T = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                     0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double Rc = 2 * std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7)));
    const double Sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
    const double Sc = 1 + 0.045 * Cm, Sh = 1 + 0.015 * Cm * T;
    const double Rt = -std::sin(rad(2 * dTheta)) * Rc;
    return std::sqrt(std::pow(dL / Sl, 2) + std::pow(dC / Sc, 2) + std::pow(dH / Sh, 2) +
                     Rt * (dC / Sc) * (dH / Sh));
}

}  // namespace velk::test::colour
