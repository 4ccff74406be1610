#pragma once
// The user's preferences in settings.cfg in the user data folder. Every value is
// sanitised on the way in and on the way out, the three volumes are pushed to
// the audio buses, older versions' files are imported once, and every change is
// announced on the process-wide change bus.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/bus_volumes.h"
#include "engine/core/signal.h"
#include "game/ini_file.h"

namespace velk {

namespace AppSettings {

using Value = IniValue;

inline constexpr std::string_view LANGUAGE = "ui/language";
inline constexpr std::string_view MASTER = "audio/master";
inline constexpr std::string_view SFX = "audio/sfx";
inline constexpr std::string_view MUSIC = "audio/music";
inline constexpr std::string_view MUSIC_ON = "audio/music_on";
inline constexpr std::string_view DIFFICULTY = "game/difficulty";
inline constexpr std::string_view GAME_MODE = "game/game_mode";
inline constexpr std::string_view CUE_STYLE = "game/cue_ball_style";
inline constexpr std::string_view AIM_HELPER = "game/aim_helper";
inline constexpr std::string_view SHOW_FPS = "dev/show_fps";
inline constexpr std::string_view HAPTICS = "game/haptics";
inline constexpr std::string_view LEFT_HANDED = "game/left_handed";
inline constexpr std::string_view COLOR_BLIND = "ui/color_blind";
inline constexpr std::string_view CAMERA_VIEW = "game/camera_view";
inline constexpr std::string_view QUALITY = "video/quality";
inline constexpr std::string_view EMULATE_TOUCH = "dev/emulate_touch";
inline constexpr std::string_view CLOTH_THEME = "game/cloth_theme";
inline constexpr std::string_view LEFT_CLICK_SHOOTS = "game/left_click_shoots";

// The bookkeeping entry of the one-time import; not a setting.
inline constexpr std::string_view MIGRATED = "meta/migrated";

inline constexpr std::string_view DEFAULT_FILE = "settings.cfg";
inline constexpr std::string_view LEGACY_LOCALE = "locale.cfg";
inline constexpr std::string_view LEGACY_AUDIO = "audio_settings.cfg";
inline constexpr std::string_view LEGACY_CUE = "cue_ball_settings";

// A stored number beyond this size is damage, not a preference: it reads as the default.
inline constexpr double ABSURD_LIMIT = 1e9;

// DEFAULTS: every setting with its default, in the order of the file that
// reset_defaults writes and of its announcements.
const std::vector<std::pair<std::string_view, Value>>& defaults();
bool is_key(std::string_view key);

// The bus whose signal `changed(key)` says that a setting was written or reset.
struct Bus {
    Signal<std::string> changed;
};
Bus& bus();

// The settings file; initially settings.cfg in the user data folder.
const std::string& path();
void set_path(std::string p);

// Where the mixer plugs in; nullptr (the start) means no bus exists. Returns the previous one.
BusVolumes* set_audio_buses(BusVolumes* buses);

// The stored value sanitised by the key's rule, or the default when the file
// has no entry. An unknown key gives an empty text and an error in the log.
Value get_value(std::string_view key);
bool get_bool(std::string_view key);
int get_int(std::string_view key);
double get_real(std::string_view key);
std::string get_text(std::string_view key);

// Stores the sanitised value and saves the file; re-applies the bus volumes for
// the four audio keys; then announces the key when `emit`. False for an unknown key.
bool set_value(std::string_view key, const Value& v, bool emit = true);

// A new file of exactly the defaults plus the migration mark, the volumes
// applied, then one announcement per setting in DEFAULTS order.
void reset_defaults();

// Pushes master, effects and music to the buses "Master", "SFX", "Music"
// (percent p gives 20·log10(p / 100) dB, 0 gives -80 dB); music off keeps "Music" at -80 dB.
void apply_audio();

// Imports the language and effects volume of older versions once per settings file.
void migrate_legacy();

// The sanitising rule of one key, exposed for its callers' tests.
Value sanitise(std::string_view key, const Value& v);

}  // namespace AppSettings
}  // namespace velk
