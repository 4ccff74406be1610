/*
 * Builds, inverts, splits and blends transforms made of a basis and an origin. Blending and the
 * node setters take a transform apart with scale() and rotation() and put it together again with
 * compose().
 */
#include "engine/scene/transform_3d.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace velk {

Transform3D Transform3D::from_mat4(const glm::mat4& m) { return {glm::mat3(m), glm::vec3(m[3])}; }

Transform3D Transform3D::compose(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
    glm::mat3 b = glm::mat3_cast(r);
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    return {b, t};
}

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::affine_inverse() const {
    glm::mat3 inv = glm::inverse(basis);
    // From q = B * p + o follows p = inv * q - inv * o. Scale 2 at x = 4 inverts to scale 0.5 at x
    // = -2, which takes 10 back to 3.
    return {inv, -(inv * origin)};
}

Transform3D Transform3D::looking_at(const glm::vec3& origin, const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 z = origin - target;  // the basis's +Z points away from the target
    // Target and origin coincide, so there is no direction to normalize; the axes stay unrotated.
    if (glm::dot(z, z) < 1e-20f) return {glm::mat3(1.0f), origin};
    z = glm::normalize(z);
    glm::vec3 x = glm::cross(up, z);
    if (glm::dot(x, x) < 1e-12f) {
        // Looking along up: any side axis will do.
        x = glm::cross(std::abs(z.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), z);
    }
    x = glm::normalize(x);
    glm::vec3 y = glm::cross(z, x);
    return {glm::mat3(x, y, z), origin};
}

glm::vec3 Transform3D::scale() const {
    return {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
}

glm::quat Transform3D::rotation() const {
    glm::vec3 s = scale();
    glm::mat3 r = basis;
    // A zero-length axis is left as it is to avoid dividing by zero.
    for (int i = 0; i < 3; ++i)
        if (s[i] > 0.0f) r[i] /= s[i];
    // A quaternion cannot hold a mirroring, so one axis is flipped to leave a proper rotation.
    if (glm::determinant(r) < 0.0f) r[0] = -r[0];
    return glm::normalize(glm::quat_cast(r));
}

Transform3D Transform3D::interpolate_with(const Transform3D& to, float w) const {
    // Blending the parts separately keeps the axes at right angles, which mixing two bases
    // directly would not.
    glm::quat q = glm::slerp(rotation(), to.rotation(), w);
    glm::vec3 s = glm::mix(scale(), to.scale(), w);
    return compose(glm::mix(origin, to.origin, w), q, s);
}

}  // namespace velk
