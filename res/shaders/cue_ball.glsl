// The cue ball's marking. mode 0: the atlas alone; 1: six dots, one on
// each end of the ball's three axes; 2: the training marking (a band round
// the ball and a ring across it, so both roll and side spin show); 3: six
// dots coloured by their axis. Colours are sRGB, as the atlas.
uniform int mode;
uniform vec3 col_x;
uniform vec3 col_y;
uniform vec3 col_z;
uniform sampler2D atlas;

const float DOT_COS = 0.955;   // dot radius about 17 degrees
const float BAND = 0.06;       // half width of the training lines, in units of the radius

void fragment() {
    vec3 base = texture(atlas, UV).rgb;
    vec3 n = normalize(LOCAL_POS);
    vec3 c = base;
    if (mode == 1 || mode == 3) {
        vec3 a = abs(n);
        if (a.x > DOT_COS) c = col_x;
        else if (a.y > DOT_COS) c = col_y;
        else if (a.z > DOT_COS) c = col_z;
    } else if (mode == 2) {
        if (abs(n.y) < BAND || abs(n.x) < BAND * 0.7) c = col_x;
    }
    ALBEDO = c;
    ROUGHNESS = 0.12;
    SPECULAR = 0.5;
}
