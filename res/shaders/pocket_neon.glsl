// A neon ring lying flat in a pocket or under a ball. Lengths are in units
// of the square's half side. a: ring radius, intensity, number of rings (1 to
// 3, fractional while blending), burst progress (-1: none). b: animation
// time, tube half width, flicker, wobble amplitude. c.x: clip radius.
uniform vec3 tint;
uniform vec4 a;
uniform vec4 b;
uniform vec4 c;

// Glow of a tube at distance d from its centre line.
float tube(float d, float w) {
    float core = exp(-(d * d) / (w * w));
    float halo = exp(-(d * d) / (9.0 * w * w));
    return core + 0.35 * halo;
}

void fragment() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float ang = atan(p.y, p.x);
    float t = b.x;
    float w = max(b.y, 1e-4);
    float glow = 0.0;
    float core = 0.0;
    // Up to three rings: the outer one steady, the inner ones breathing inward.
    for (int k = 0; k < 3; ++k) {
        float weight = clamp(a.z - float(k), 0.0, 1.0);
        if (weight <= 0.0) break;
        float phase = fract(t * 0.45 + float(k) / 3.0);
        float rk = k == 0 ? a.x : a.x * (1.0 - 0.32 * phase);
        float fade = k == 0 ? 1.0 : sin(3.14159 * phase);
        float wob = b.w * w * sin(ang * 3.0 + t * 2.1 + float(k) * 1.7);
        float d = r - (rk + wob);
        glow += weight * fade * tube(d, w);
        core += weight * fade * exp(-(d * d) / (0.25 * w * w));
    }
    // The flash of a new call: a ring running outward and fading.
    if (a.w >= 0.0) {
        float rb = a.x * (1.0 + 0.7 * a.w);
        float d = r - rb;
        glow += (1.0 - a.w) * 1.5 * tube(d, w * 2.0);
    }
    float pulse = 0.85 + 0.15 * sin(t * 3.2);
    float alpha = clamp(glow * a.y * b.z * pulse, 0.0, 1.0);
    if (r > c.x) alpha = 0.0;
    ALBEDO = mix(tint, vec3(1.0), clamp(core * 0.15, 0.0, 0.2));
    ALPHA = alpha;
}
