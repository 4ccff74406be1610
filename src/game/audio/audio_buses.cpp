/*
 * Creates whichever of the two buses is absent on each call, while a process-wide flag keeps the
 * settings hookup to one pass.
 */
#include "game/audio/audio_buses.h"

#include "engine/audio/audio_server.h"
#include "game/app_settings.h"

namespace velk::AudioBuses {

namespace {
bool g_first_done = false;
}

void ensure_buses() {
    Mixer& mixer = AudioServer::mixer();
    for (std::string_view name : {SFX_BUS, MUSIC_BUS}) {
        if (mixer.has_bus(name)) continue;
        const int bus = mixer.add_bus(name);
        mixer.set_bus_send(bus, Mixer::MASTER);
    }
    if (g_first_done) return;
    g_first_done = true;
    // The import runs before apply_audio so an imported effects volume reaches the buses.
    AppSettings::set_audio_buses(&mixer);
    AppSettings::migrate_legacy();
    AppSettings::apply_audio();
}

bool initialised() { return g_first_done; }

void _reset() { g_first_done = false; }

}  // namespace velk::AudioBuses
