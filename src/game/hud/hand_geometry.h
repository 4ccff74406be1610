#pragma once
// Where the ball-in-hand hand stands: its size from the ghost ball's radius
// on the screen, the palm right of and below the ball, and the pose's
// hotspot on the palm; and where the placement hint goes. The match
// controller uses the hand's square to decide that a press grabbed it.
#include <glm/vec2.hpp>
#include <string>

#include "engine/ui/style.h"

namespace velk::HandGeometry {

enum class Pose { OPEN, GRAB };

inline constexpr glm::dvec2 FALLBACK_OPEN{0.4946, 0.401};
inline constexpr glm::dvec2 FALLBACK_GRAB{0.4587, 0.3333};
inline constexpr std::string_view HOTSPOT_FILE = "assets/ui/hand/hand_icon.json";
// Above this many pixels the 512 px picture is drawn, else the 128 px one.
inline constexpr double BIG_PICTURE_PX = 160.0;

// The pose's hotspot as fractions of the picture from its top-left corner;
// hand_icon.json is read once, on first use.
glm::dvec2 hotspot(Pose pose);
// Reads the hotspots from JSON text: built-in values for whatever is missing
// or of another shape.
void hotspots_from_json(const std::string& text, glm::dvec2& open, glm::dvec2& grab);
// Forgets the loaded hotspots (the file is read again on the next use).
void reload_hotspots();

double hand_size(double ball_radius_px);
Rect2 hand_rect(glm::vec2 ball_center, double ball_radius_px, Pose pose = Pose::OPEN, double scale = 1.0);
// Opacity and scale of the pulse at a time (seconds since shown).
double pulse_wave(double t);
double pulse_alpha(double t);
double pulse_scale(double t);

int hint_font_px(glm::dvec2 screen, bool touch);
// The hint's rectangle in the table area: 1.75 fonts high, 0.94 of the area
// wide, its centre 0.16 of the area's height below its top.
Rect2 hint_rect(const Rect2& avail, glm::dvec2 screen, bool touch);

}  // namespace velk::HandGeometry
