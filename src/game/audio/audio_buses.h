#pragma once
// The two game buses every sound stands on, "SFX" and "Music", each sending
// to "Master"; the first call in a run also brings the saved volumes onto the buses.
#include <string_view>

namespace velk::AudioBuses {

inline constexpr std::string_view SFX_BUS = "SFX";
inline constexpr std::string_view MUSIC_BUS = "Music";

// Makes the missing buses on the process-wide mixer. The first call plugs that
// mixer into the settings, then runs their migrate_legacy and apply_audio.
void ensure_buses();
// Whether the first-call work has run.
bool initialised();
// Forgets the first call, so the next one works as in a fresh process.
void _reset();

}  // namespace velk::AudioBuses
