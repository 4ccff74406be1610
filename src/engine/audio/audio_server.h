#pragma once
// The process-wide mixer that players and the game's sound modules use.
#include "engine/audio/mixer.h"

namespace velk::AudioServer {

// The installed mixer, or a process-wide one made on first use.
Mixer& mixer();
// Installs a mixer (nullptr: back to the process-wide one); returns the
// previous installed one. The caller keeps it alive while installed.
Mixer* install(Mixer* mixer);

}  // namespace velk::AudioServer
