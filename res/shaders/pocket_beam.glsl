// A translucent beam of light standing over the called pocket: strongest at
// the table, fading along its height by fade_pow, brighter at its rim and
// pulsing slowly.
uniform vec3 beam_color;
uniform float opacity;
uniform float pulse_hz;
uniform float fade_pow;
uniform float t;

const float HEIGHT = 0.55;

void fragment() {
    float h = clamp(LOCAL_POS.y / HEIGHT + 0.5, 0.0, 1.0);
    float fade = pow(1.0 - h, fade_pow);
    float rim = 1.0 - abs(dot(normalize(NORMAL), normalize(VIEW_DIR)));
    float pulse = 0.8 + 0.2 * sin(6.28318 * pulse_hz * t);
    ALBEDO = beam_color;
    ALPHA = clamp(opacity * fade * pulse * (0.55 + 0.9 * rim), 0.0, 1.0);
}
