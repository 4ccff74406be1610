// The game's tuning values above the physics, one flat read-only set grouped
// by prefix. Derived values are expressions of the ones they follow.
#pragma once

#include <array>
#include <string_view>

#include "physics/physics_constants.h"
#include "physics/vec2.h"

namespace velk {
namespace game_constants {

// A colour, components 0 to 1.
struct Rgba {
    // Alpha defaults to 1, so a colour written with three values, such as CHALK_GLOW_COLOR, is
    // opaque.
    double r = 0, g = 0, b = 0, a = 1;
};

// Lists indexed by difficulty (0 easy, 1 medium, 2 hard).
using ByDifficulty = std::array<double, 3>;
using IntByDifficulty = std::array<int, 3>;

// Ball model and table spots
inline constexpr double BALL_MODEL_RADIUS = 0.028575;
// The factor that brings a model of BALL_MODEL_RADIUS to the physics radius C::R; it follows when
// C::R changes.
inline constexpr double BALL_VISUAL_SCALE = C::R / BALL_MODEL_RADIUS;
// The two spots mirror each other about the origin on the x axis, 1.27 apart. Negative x is the
// head end.
inline constexpr Vec2 FOOT_SPOT{0.635, 0.0};
inline constexpr Vec2 HEAD_SPOT{-0.635, 0.0};

// Cue speed
inline constexpr double MAX_CUE_SPEED = 6.0;

// Cushion sound
inline constexpr double CUSHION_VN_REF = MAX_CUE_SPEED;
// As an amplitude, -40 dB is a factor of 0.01.
inline constexpr double CUSHION_SILENCE_DB = -40.0;
inline constexpr double CUSHION_COOLDOWN_SEC = 0.04;
inline constexpr double CUSHION_SUM_MAX = 2.0;
// One third of CUSHION_VN_REF at its present value of 6.0. It is a literal of its own and does not
// follow MAX_CUE_SPEED.
inline constexpr double CUSHION_VN_NORMAL = 2.0;
inline constexpr double CUSHION_TRIM_NORMAL = 0.5;
inline constexpr double CUSHION_TRIM_HARD = 0.8;

// Music
inline constexpr double MUSIC_MIX_DB = 2.0;
inline constexpr double MUSIC_FADE_IN_SEC = 1.5;
inline constexpr double MUSIC_FADE_OUT_SEC = 0.8;
inline constexpr double MUSIC_VOLUME_RAMP = 0.06;
// As an amplitude, -80 dB is a factor of 0.0001, inaudible in practice though not zero.
inline constexpr double MUSIC_SILENCE_DB = -80.0;
// A percentage, not a fraction: 10.0 is a tenth.
inline constexpr double MUSIC_DEFAULT_PERCENT = 10.0;

// Interface sounds
inline constexpr std::string_view SFX_UI_DIR = "assets/sounds/ui/";
// The gains are in decibels: 0 leaves a sound unchanged, -8 scales its amplitude by about 0.4 and
// -3 by about 0.71.
inline constexpr double SFXUI_FOUL_GAIN_DB = -8.0;
inline constexpr double SFXUI_TICK_GAIN_DB = 0.0;
inline constexpr double SFXUI_TICK_PITCH_JITTER = 0.02;
inline constexpr double SFXUI_BUZZER_GAIN_DB = -10.0;
inline constexpr double SFXUI_WIN_GAIN_DB = -3.0;
inline constexpr double SFXUI_LOSE_GAIN_DB = -3.0;
inline constexpr double SFXUI_POCKET_SELECT_GAIN_DB = 0.0;
inline constexpr double SFXUI_BALL_SELECT_GAIN_DB = 0.0;
// A positive gain amplifies: 11 dB is about 3.5 times the amplitude, so a loud recording could
// clip.
inline constexpr double SFXUI_APPLAUSE_GAIN_DB = 11.0;
// About 0.3 of the original amplitude.
inline constexpr double SFXUI_BALL_PLACE_GAIN_DB = -10.46;

// Power and stroke
inline constexpr double PULL_FOR_FULL_POWER = 0.9;
inline constexpr double POWER_END_HOLD = 0.04;
inline constexpr double POWER_EASE = 0.4;
inline constexpr double MIN_POWER = 0.02;
inline constexpr double CUE_GAP_BASE = 0.015;
// Added to CUE_GAP_BASE in proportion to power: half power gives 0.015 + 0.125 = 0.14, and full
// power gives CUE_MAX_GAP.
inline constexpr double CUE_GAP_PER_POWER = 0.25;
inline constexpr double CUE_STRIKE_TIME = 0.06;
// In seconds; 0.05 is the frame time at 20 frames a second.
inline constexpr double MAX_FRAME_DT = 0.05;

// Keyboard aim
inline constexpr double AIM_STEP_DEG = 0.1;
// Ten times AIM_STEP_DEG, so one fast step covers ten fine ones.
inline constexpr double AIM_STEP_FAST_DEG = 1.0;

// Table frame and camera
inline constexpr double TABLE_FRAME_W = 2.8172;
inline constexpr double TABLE_FRAME_H = 1.5472;
inline constexpr double FRAME_TOP_Y = 0.05;
inline constexpr double CAMERA_FOV = 35.0;
inline constexpr double ZOOM_MIN = 1.0;
inline constexpr double ZOOM_MAX = 1.8;
// As a factor, five steps from 1.0 reach 1.76 and a sixth would pass ZOOM_MAX.
inline constexpr double ZOOM_STEP = 1.12;
inline constexpr double ZOOM_SMOOTH = 12.0;
inline constexpr int CAMERA_TOP = 0;
inline constexpr int CAMERA_TILTED = 1;
inline constexpr double CAMERA_TILT_PITCH_DEG = -58.0;
inline constexpr double CAMERA_BLEND_TIME = 0.45;

// Screen bands
inline constexpr double TOP_BAND = 0.14;
// Together with TOP_BAND this makes 0.28, leaving 0.72 between the bands.
inline constexpr double BOTTOM_BAND = 0.14;
inline constexpr double SIDE_MARGIN = 0.03;
inline constexpr double POWER_BAR_W_OF_TABLE = 0.4;
inline constexpr double POWER_BAR_H_OF_SCREEN = 0.022;
inline constexpr double SPIN_SELECTOR_MAX = 110.0;
// Has to stay below SPIN_SELECTOR_MAX, or the two limits contradict each other.
inline constexpr double SPIN_SELECTOR_MIN = 56.0;
inline constexpr double SPIN_SELECTOR_OF_BAND = 0.85;
inline constexpr double CHALK_BTN_SCALE = 1.35;
inline constexpr double CHALK_BTN_MIN = 56.0;

// Spin and elevation
inline constexpr double SPIN_LIMIT = 0.6;
inline constexpr double ELEVATION_STEP_DEG = 2.5;
// Twelve steps of ELEVATION_STEP_DEG; keep it a multiple of the step so that the limit falls on a
// whole step.
inline constexpr double ELEVATION_MAX_DEG = 30.0;

// Shadow blobs
inline constexpr double BLOB_DIAMETER_R = 2.2;
inline constexpr double BLOB_ALPHA = 0.3;
inline constexpr bool BLOB_SOFT = true;
inline constexpr double BLOB_HEIGHT = 0.0009;

// Cue geometry
inline constexpr double CUE_LENGTH = 1.47;
inline constexpr double CUE_TIP_RADIUS = 0.0065;
// The cue widens from tip to butt, by 0.008 in radius over CUE_LENGTH.
inline constexpr double CUE_BUTT_RADIUS = 0.0145;
inline constexpr double CUE_RAIL_MARGIN = 0.003;
// The gap at full power, 0.015 + 0.25 = 0.265. It is derived, so changing either part keeps it
// right.
inline constexpr double CUE_MAX_GAP = CUE_GAP_BASE + CUE_GAP_PER_POWER;
inline constexpr bool CUE_RAIL_CLEARANCE_AFFECTS_PHYSICS = true;

// Aiming guide
inline constexpr double HELPER_HIDE_PLAYER_ELEVATION_DEG = 15.0;
inline constexpr double AIM_EXPERT_TARGET_LENGTH = 0.09;
inline constexpr double AIM_EXPERT_DEFLECTION_LENGTH = 0.06;
inline constexpr double AIM_EXPERT_REFLECTION_LENGTH = 0.15;
inline constexpr int AIM_EXPERT_FADE_STEPS = 6;
// Twice the expert length, 0.18; changing the expert value moves both.
inline constexpr double AIM_TARGET_LINE_LENGTH = 2.0 * AIM_EXPERT_TARGET_LENGTH;
// Twice the expert length, 0.12.
inline constexpr double AIM_DEFLECTION_LINE_LENGTH = 2.0 * AIM_EXPERT_DEFLECTION_LENGTH;
inline constexpr double AIM_MOBILE_WIDTH_MULT = 0.6;
inline constexpr double AIM_LINE_WIDTH_MOBILE_SCALE = 0.0042 * AIM_MOBILE_WIDTH_MULT;
inline constexpr double AIM_RING_STROKE_MOBILE_SCALE = 0.004 * AIM_MOBILE_WIDTH_MULT;
inline constexpr double AIM_LINE_MIN_PX_MOBILE = 2.5 * AIM_MOBILE_WIDTH_MULT;
// A multiple of a line width rather than a width of its own, so the halo grows and shrinks with
// the line.
inline constexpr double AIM_HALO_WIDTH_FACTOR = 3.2;
inline constexpr double AIM_HALO_ALPHA = 0.2;
inline constexpr double AIM_CORE_ALPHA_MOBILE = 0.8;
inline constexpr Rgba AIM_BAD_COLOR{0.62, 0.02, 0.02, 0.85};
// In cycles per second: 1.4 is one pulse about every 0.71 seconds.
inline constexpr double AIM_BAD_PULSE_HZ = 1.4;
inline constexpr double AIM_BAD_PULSE_MIN = 0.45;
inline constexpr double AIM_BAD_BLINK_MIN = 0.3;
inline constexpr double AIM_BAD_RING_MULT = 1.8;
inline constexpr double AIM_BAD_SLASH_DEG = -45.0;
inline constexpr double AIM_BAD_SLASH_WIDTH_MULT = 1.5;

// Turn clock and difficulty
inline constexpr double TURN_TIME_LIMIT = 30.0;
inline constexpr int TURN_WARNING_SECONDS = 5;
inline constexpr int TURN_FORFEIT_TIMEOUTS = 2;
// One second longer than TURN_WARNING_SECONDS; a value at or below that would leave no time before
// the warning.
inline constexpr double TURN_DEBUG_SHORT = 6.0;
// These values are also the positions in the ByDifficulty lists, so they must stay 0 to 2 in this
// order: AI_THEATRE_TIME at DIFFICULTY_HARD is 1.5.
inline constexpr int DIFFICULTY_EASY = 0;
inline constexpr int DIFFICULTY_MEDIUM = 1;
inline constexpr int DIFFICULTY_HARD = 2;
inline constexpr int TURN_DIFFICULTY_DEFAULT = DIFFICULTY_MEDIUM;

// Chalk and miscue model
inline constexpr double CHALK_LIMIT_FRESH = 0.5;
// The lower end of the range that starts at CHALK_LIMIT_FRESH: wearing off the chalk costs 0.2 of
// the limit.
inline constexpr double CHALK_LIMIT_BARE = 0.3;
// Lies 10 degrees below ELEVATION_MAX_DEG, so the last four elevation steps are beyond it.
inline constexpr double CHALK_ELEV_START_DEG = 20.0;
inline constexpr double CHALK_ELEV_PENALTY = 0.05;
inline constexpr double CHALK_BASE_WEAR = 0.06;
inline constexpr double CHALK_WEAR_OFFSET = 0.05;
// With CHALK_BASE_WEAR and CHALK_WEAR_OFFSET, the three wear amounts add up to 0.16.
inline constexpr double CHALK_WEAR_POWER = 0.05;
inline constexpr double CHALK_LOW_LEVEL = 0.25;
// A second name for CHALK_LOW_LEVEL; change the level there and both move together.
inline constexpr double CHALK_LOW_THRESHOLD = CHALK_LOW_LEVEL;
// Lies above CHALK_LOW_LEVEL, so a level kept at or over this floor does not reach the low mark.
inline constexpr double CHALK_EASY_FLOOR = 0.6;
inline constexpr double CHALK_EASY_LIMIT_BONUS = 0.08;
// Stored as a positive amount although it is a penalty, the counterpart of CHALK_EASY_LIMIT_BONUS.
inline constexpr double CHALK_HARD_LIMIT_PENALTY = 0.05;
inline constexpr bool CHALK_AUTO_OPTION = false;
inline constexpr double MISCUE_OVERSHOOT_FULL = 0.25;
inline constexpr double MISCUE_DIR_ERR_MIN_DEG = 1.5;
// Keep the maximum at or above its minimum here and in the speed loss pair below.
inline constexpr double MISCUE_DIR_ERR_MAX_DEG = 3.0;
inline constexpr double MISCUE_SPEED_LOSS_MIN = 0.05;
inline constexpr double MISCUE_SPEED_LOSS_MAX = 0.15;

// Chalking animation and overlay
inline constexpr double CHALKING_DURATION = 1.2;
inline constexpr double CHALKING_RUB_START = 0.4;
// Must stay after CHALKING_RUB_START; the rubbing covers the 0.45 between them.
inline constexpr double CHALKING_RUB_END = 0.85;
inline constexpr bool CHALK_WORLD_ANIM = false;
inline constexpr double CHALK_OVERLAY_H = 0.42;
inline constexpr double CHALK_OVERLAY_DIM = 0.55;
inline constexpr double CHALK_OVERLAY_FADE = 0.22;
// Slightly longer than CHALK_OVERLAY_FADE, by 0.08.
inline constexpr double CHALK_OVERLAY_SKIP_GRACE = 0.3;
inline constexpr Vec2 CHALK_DUST_POS{0.46, 0.5};

// Chalk button look
inline constexpr double CHALK_ICON_BRIGHT = 1.16;
inline constexpr double CHALK_GLOW_SIZE = 1.9;
inline constexpr double CHALK_GLOW_ALPHA = 0.55;
inline constexpr Rgba CHALK_GLOW_COLOR{0.42, 0.68, 1.0};
// A period in seconds, unlike the values ending in HZ: 1.2 is about 0.83 cycles per second.
inline constexpr double CHALK_BLINK_PERIOD = 1.2;
inline constexpr double CHALK_BLINK_PULSE = 0.45;
inline constexpr Rgba CHALK_BLINK_HALO_COLOR{1.0, 0.8, 0.38};
inline constexpr double CHALK_BLINK_HALO_MIN = 0.35;
// Runs above 1, so the halo peak is stronger than full strength; the colour itself stays within 0
// to 1.
inline constexpr double CHALK_BLINK_HALO_MAX = 1.3;

// Computer opponent
inline constexpr bool AI_ENABLED_DEFAULT = false;
inline constexpr int AI_SLOT = 1;
inline constexpr int AI_DIFFICULTY_DEFAULT = DIFFICULTY_MEDIUM;
inline constexpr double AI_PLAN_HARD_CAP_SEC = 4.0;
inline constexpr double AI_BREAK_POWER_MIN = 0.85;
inline constexpr double AI_BREAK_POWER_MAX = 0.95;
inline constexpr double AI_AIM_TIME_MIN = 0.6;
inline constexpr double AI_AIM_TIME_MAX = 1.5;
inline constexpr double AI_HOLD_TIME = 0.25;
inline constexpr double AI_PULL_TIME = 0.5;
inline constexpr double AI_PLACE_TIME = 0.6;

// Computer thinking budget
inline constexpr int AI_BUDGET_USEC = 4000;
inline constexpr int AI_MOBILE_BUDGET_USEC = 2500;
// Close to the ratio of the two budgets, 2500 / 4000 = 0.625; a change to one budget calls for a
// look at this scale.
inline constexpr double AI_MOBILE_CANDIDATE_SCALE = 0.6;

// Computer's acted aim and hand
inline constexpr bool AI_AIM_THEATRE = true;
inline constexpr bool AI_HAND_VISIBLE = true;
// Listed easy, medium, hard: the harder the opponent, the shorter the time.
inline constexpr ByDifficulty AI_THEATRE_TIME{2.5, 2.0, 1.5};
inline constexpr IntByDifficulty AI_THEATRE_FAKES_MIN{3, 2, 1};
// Paired position by position with AI_THEATRE_FAKES_MIN: easy is fixed at 3, medium at 2, and hard
// ranges from 1 to 2. No entry may fall below its minimum.
inline constexpr IntByDifficulty AI_THEATRE_FAKES_MAX{3, 2, 2};
inline constexpr double AI_THEATRE_HOLD_MIN = 0.3;
inline constexpr double AI_THEATRE_HOLD_MAX = 0.45;
inline constexpr double AI_THEATRE_LOCK_HOLD = 0.15;
inline constexpr double AI_THEATRE_MOVE_MIN = 0.2;
inline constexpr double AI_THEATRE_JITTER_DEG = 0.18;
inline constexpr double AI_THEATRE_LINE_ALPHA = 0.55;
inline constexpr double AI_HAND_MOVE_TIME = 1.0;
inline constexpr double AI_HAND_DROP_TIME = 0.3;
inline constexpr double AI_FAKE_MIN_DEG = 8.0;
inline constexpr double AI_FAKE_MAX_DEG = 45.0;
inline constexpr double AI_FAKE_SEP_DEG = 4.0;
inline constexpr double AI_FAKE_SHAFT_MARGIN = 0.004;
// The shaft values equal CUE_LENGTH, CUE_TIP_RADIUS and CUE_BUTT_RADIUS but are separate literals,
// so a change to the cue geometry does not reach them.
inline constexpr double AI_FAKE_SHAFT_LEN = 1.47;
inline constexpr double AI_FAKE_SHAFT_R_TIP = 0.0065;
inline constexpr double AI_FAKE_SHAFT_R_BUTT = 0.0145;
inline constexpr double AI_FAKE_TIP_GAP = 0.02;
inline constexpr bool AI_BIH_SEQUENCE = true;
inline constexpr ByDifficulty AI_BIH_THINK_TIME{1.5, 1.1, 0.8};
inline constexpr double AI_BIH_AIM_SETTLE_MIN = 0.4;
// Has the same range as the AI_NINE_AIM_SETTLE pair but is set separately.
inline constexpr double AI_BIH_AIM_SETTLE_MAX = 0.7;
inline constexpr double AI_BIH_HOVER_AMP = 0.55;
inline constexpr double AI_BIH_HOVER_PERIOD = 1.7;
inline constexpr double CALL_BOT_HOVER_STEP = 0.32;
inline constexpr int CALL_BOT_HOVER_MAX = 2;

// Computer 9-ball play
inline constexpr double AI_NINE_BREAK_POWER_MIN = 0.92;
// Reaches full power, whereas AI_BREAK_POWER_MAX stops at 0.95.
inline constexpr double AI_NINE_BREAK_POWER_MAX = 1.0;
// Lies 0.165 behind HEAD_SPOT, on the side away from FOOT_SPOT.
inline constexpr double AI_NINE_BREAK_CUE_X = -0.8;
// Sideways distance by difficulty: easy is on the line through the two spots, hard is 0.18 off it.
inline constexpr ByDifficulty AI_NINE_BREAK_CUE_Y{0.0, 0.1, 0.18};
inline constexpr bool AI_NINE_DIRECT_AIM = true;
inline constexpr double AI_NINE_AIM_SETTLE_MIN = 0.4;
inline constexpr double AI_NINE_AIM_SETTLE_MAX = 0.7;
inline constexpr double AI_NINE_CUT_FULL_DEG = 60.0;
inline constexpr double AI_NINE_MICRO_MIN_DEG = 1.0;
inline constexpr double AI_NINE_MICRO_MAX_DEG = 2.0;
inline constexpr int AI_NINE_MICRO_COUNT_MIN = 1;
inline constexpr int AI_NINE_MICRO_COUNT_MAX = 2;
inline constexpr double AI_NINE_MICRO_HOLD = 0.03;
inline constexpr double AI_NINE_LOCK_HOLD = 0.08;

// Application flow and identity
inline constexpr std::string_view STUDIO_NAME = "VELK GAMES STUDIO";
inline constexpr std::string_view APP_VERSION_NAME = "0.1.0";
// In seconds. SplashScreen takes it as its default duration, so it also sets how fast the time bar
// fills.
inline constexpr double SPLASH_TIME = 1.8;
inline constexpr double QUIT_FADE_TIME = 0.6;
inline constexpr double RESULT_DELAY = 1.4;
inline constexpr double FLOW_BTN_MIN = 44.0;
inline constexpr double MENU_ORBIT_SPEED = 0.035;
inline constexpr bool MENU_DOF = true;
inline constexpr double MENU_DIM = 0.38;
inline constexpr int PLAYER_NAME_MAX = 14;
// In milliseconds, unlike the flow times above, which are in seconds.
inline constexpr int BACK_DEDUP_MS = 150;

// Input mode
inline constexpr int INPUT_AUTO = 0;
inline constexpr int INPUT_MOUSE = 1;
inline constexpr int INPUT_TOUCH = 2;
inline constexpr double BREAK_DRAG_GRAB_R = 1.9;
// A floor in pixels beside the radius above, so the target stays large enough when the table is
// drawn small.
inline constexpr double BREAK_DRAG_GRAB_MIN_PX = 34.0;

// Touch gestures and controls
inline constexpr double TOUCH_AIM_START_PX = 8.0;
inline constexpr double TOUCH_AIM_MIN_RADIUS = 0.22;
inline constexpr double TOUCH_AIM_MIN_GAIN = 0.12;
inline constexpr double TOUCH_PLACE_LIFT = 0.12;
inline constexpr double TOUCH_PINCH_MIN_PX = 24.0;
inline constexpr double TOUCH_FINE_STEP_DEG = 0.1;
// At 7 pixels for 0.1 degrees, a drag of 70 pixels turns the aim by one degree.
inline constexpr double TOUCH_FINE_PX_PER_STEP = 7.0;
inline constexpr double TOUCH_CANCEL_ZONE = 0.06;
inline constexpr double SPIN_PANEL_H = 0.62;
inline constexpr double SPIN_PANEL_MAX_W = 1.45;
// A printf pattern for one int: 30 gives the number followed by a degree sign. Passing a double
// would not match %d.
inline constexpr std::string_view SPIN_BUTTON_ELEV_FMT = "%d\u00b0";

// Vibration
inline constexpr int HAPTIC_STRIKE_MS = 18;
inline constexpr int HAPTIC_POCKET_MS = 35;
// The longest of the three, five times HAPTIC_STRIKE_MS, so a foul feels clearly different from a
// strike.
inline constexpr int HAPTIC_FOUL_MS = 90;

// Notices
inline constexpr double NOTICE_FONT_TOUCH = 0.034;
inline constexpr double NOTICE_FONT_DESKTOP = 0.024;
inline constexpr double NOTICE_Y_OF_AVAIL = 0.27;
inline constexpr double START_MSG_Y_OF_AVAIL = 0.9;

// Ball in hand
inline constexpr std::string_view HAND_DIR = "assets/ui/hand/";
inline constexpr double HAND_SIZE_BALL_DIAMETERS = 1.6;
// Below this many pixels the size in ball diameters no longer decides, which keeps the hand
// visible on small screens.
inline constexpr double HAND_MIN_PX = 56.0;
inline constexpr Vec2 HAND_OFFSET{0.3, 0.38};
inline constexpr double HAND_PULSE_HZ = 0.9;
inline constexpr double HAND_HINT_Y_OF_AVAIL = 0.16;
inline constexpr double PLACE_GRAB_R = 1.9;
inline constexpr double PLACE_GRAB_MIN_PX = 44.0;

// Game modes
inline constexpr std::string_view GAME_MODE_8BALL = "8ball";
inline constexpr std::string_view GAME_MODE_9BALL = "9ball";
inline constexpr std::string_view GAME_MODE_SNOOKER = "snooker";
inline constexpr std::string_view GAME_MODE_CAROM = "carom";
inline constexpr std::string_view GAME_MODE_CAROM3 = "carom3";
// Refers to GAME_MODE_8BALL rather than repeating its text, so the two cannot differ.
inline constexpr std::string_view GAME_MODE_DEFAULT = GAME_MODE_8BALL;

// 9-ball rules
inline constexpr bool NINE_BREAK_REQUIRES_4_CUSHIONS = true;
inline constexpr bool NINE_ILLEGAL_BREAK_BALL_IN_HAND = true;
inline constexpr bool NINE_BREAK_SCRATCH_KITCHEN_ONLY = false;
inline constexpr bool NINE_THREE_FOULS_LOSE = false;
// Tiny beside the ball radius, about a thousandth of it, so the rack is almost but not exactly
// touching.
inline constexpr double NINE_RACK_GAP = 0.00003;

// 9-ball ball list
inline constexpr double NINE_LIST_ANIM_TIME = 0.2;
inline constexpr double NINE_LIST_BIG_SCALE = 1.5;
inline constexpr double NINE_LIST_GAP = 0.2;

// Table look
inline constexpr int CLOTH_THEME_RANDOM = 0;
inline constexpr double LOGO_WIDTH_OF_PLAYFIELD = 0.45;
// Lifts the logo just off the cloth, since two surfaces at the same depth flicker when drawn.
inline constexpr double LOGO_HEIGHT_ABOVE_CLOTH = 0.0002;
inline constexpr int LOGO_RENDER_PRIORITY = -1;
inline constexpr double WOOD_CLEARCOAT = 1.0;
inline constexpr double WOOD_CLEARCOAT_ROUGHNESS = 0.08;
inline constexpr std::string_view STUDIO_ENV_PATH = "assets/env/studio_reflect.exr";
inline constexpr std::string_view LOGO_MASK_PATH = "assets/table/logo_mask.png";
inline constexpr double CLOTH_SPECULAR_SCALE = 0.72;

// Call levels
inline constexpr int CALL_LEVEL_NONE = 0;
inline constexpr int CALL_LEVEL_EIGHT = 1;
// The levels are ordered from no calls to the most calls, so keep the numbers rising if more are
// added.
inline constexpr int CALL_LEVEL_ALL = 2;

// Called-pocket aid
inline constexpr double CALL_PULSE_TIME = 1.0;
inline constexpr double CALL_PICK_EXTRA_M = 0.035;
// More than twice CALL_PICK_EXTRA_M, because a finger is less exact than a mouse pointer.
inline constexpr double CALL_PICK_EXTRA_TOUCH_M = 0.075;
inline constexpr double CALL_LOCK_DELAY_SEC = 5.0;
inline constexpr double CALL_BALL_TAP_MULT = 1.4;
inline constexpr double CALL_BALL_TAP_EXTRA_M = 0.012;

// Pocket markers
inline constexpr Rgba CALL_NEON_IDLE{1.0, 0.06, 0.1};
// The same colour as CALL_BALL_IDLE, and CALL_NEON_SELECT matches CALL_BALL_SELECT; these are
// separate literals, so recolour them together to keep the match.
inline constexpr Rgba CALL_NEON_HOVER{0.1, 0.86, 1.0};
inline constexpr Rgba CALL_NEON_SELECT{1.0, 0.7, 0.08};
inline constexpr double CALL_NEON_PLANE_Y = 0.03;
// Half a side: the full quad is 0.17 across.
inline constexpr double CALL_NEON_QUAD_HALF = 0.085;
inline constexpr double CALL_NEON_HOLE_FILL = 0.9;
inline constexpr double CALL_NEON_CLIP = 1.0;
inline constexpr double CALL_NEON_TUBE_HALF = 0.0024;
inline constexpr double CALL_NEON_FADE_IN = 0.2;
inline constexpr double CALL_NEON_FADE_OUT = 0.25;
inline constexpr double CALL_NEON_BURST_TIME = 0.25;
inline constexpr double CALL_NEON_HOVER_GROW = 0.08;
inline constexpr double CALL_NEON_REVEAL = 0.55;
inline constexpr double CALL_NEON_WARN_BOOST = 1.6;
inline constexpr double CALL_NEON_WARN_SPEED = 2.4;

// Ball markers
inline constexpr double CALL_BALL_QUAD_MULT = 1.75;
inline constexpr double CALL_BALL_RING_MULT = 1.3;
inline constexpr Rgba CALL_BALL_IDLE{0.1, 0.86, 1.0};
inline constexpr Rgba CALL_BALL_PENDING{1.0, 0.92, 0.62};
inline constexpr Rgba CALL_BALL_SELECT{1.0, 0.7, 0.08};
// One blink about every 0.67 seconds.
inline constexpr double CALL_BALL_BLINK_HZ = 1.5;
inline constexpr double CALL_BALL_BLINK_AMP = 0.38;
inline constexpr double CALL_BALL_ALPHA = 0.85;
inline constexpr double CALL_BALL_SEL_ALPHA = 0.95;
inline constexpr double CALL_BALL_FADE_IN = 0.18;
inline constexpr double CALL_BALL_FADE_OUT = 0.22;
inline constexpr double CALL_BALL_SEL_RAMP = 0.25;

// Marker beams
inline constexpr double CALL_BEAM_HEIGHT = 0.55;
// Just under CALL_NEON_QUAD_HALF, so the beam's foot fits within the marker quad.
inline constexpr double CALL_BEAM_RADIUS = 0.08;
inline constexpr Rgba CALL_BEAM_COLOR{0.45, 0.85, 1.0};
inline constexpr double CALL_BEAM_OPACITY = 0.16;
// As an exponent on the remaining height, 1.9 leaves about 0.27 of the strength halfway up, so the
// beam thins out faster than a linear fade.
inline constexpr double CALL_BEAM_FADE_POW = 1.9;
// One pulse about every 1.8 seconds, much slower than the blink of the ball markers.
inline constexpr double CALL_BEAM_PULSE_HZ = 0.55;
inline constexpr double CALL_BEAM_FADE_IN = 0.3;

}  // namespace game_constants

namespace GC = game_constants;

}  // namespace velk
