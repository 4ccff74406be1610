/*
 * Turns camera and antialiasing settings into a projection matrix and a sample count.
 */
#include "engine/render/render_scene.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace velk {

glm::mat4 CameraItem::projection(float aspect) const {
    aspect = std::max(aspect, 1e-6f);
    if (orthogonal) {
        // ortho_size is the full height: 10 at aspect 2 spans -5 to 5 vertically and -10 to 10
        // across.
        float h = ortho_size * 0.5f;
        return glm::ortho(-h * aspect, h * aspect, -h, h, near, far);
    }
    return glm::perspective(glm::radians(fov_y_deg), aspect, near, far);
}

int msaa_samples(int msaa_setting) {
    switch (msaa_setting) {
        case 1:
            return 2;
        case 2:
            return 4;
        case 3:
            return 8;
        default:
            return 0;
    }
}

}  // namespace velk
