#pragma once
// A 3D transform as a basis (its columns are the local axes, scale
// included) and an origin.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace velk {

struct Transform3D {
    glm::mat3 basis{1.0f};
    glm::vec3 origin{0.0f};

    Transform3D() = default;
    Transform3D(const glm::mat3& b, const glm::vec3& o) : basis(b), origin(o) {}
    static Transform3D from_mat4(const glm::mat4& m);
    // Translation, rotation, then scale, as a glTF node composes them.
    static Transform3D compose(const glm::vec3& translation, const glm::quat& rotation,
                               const glm::vec3& scale);

    glm::mat4 to_mat4() const;
    Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
    glm::vec3 xform(const glm::vec3& p) const { return basis * p + origin; }
    Transform3D affine_inverse() const;
    // A transform at origin whose -Z points at target (up kept as close to
    // up as it can be); the basis is orthonormal.
    static Transform3D looking_at(const glm::vec3& origin, const glm::vec3& target,
                                  const glm::vec3& up = {0.0f, 1.0f, 0.0f});
    glm::vec3 scale() const;
    // The rotation of the basis with its scale taken out.
    glm::quat rotation() const;
    // Rotation spherically, origin and scale linearly.
    Transform3D interpolate_with(const Transform3D& to, float weight) const;
    bool operator==(const Transform3D&) const = default;
};

}  // namespace velk
