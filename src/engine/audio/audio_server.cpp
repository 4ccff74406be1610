/*
 * Picks the mixer for callers that name none: the installed one, or else a static one built on
 * first use.
 */
#include "engine/audio/audio_server.h"

#include <memory>

namespace velk::AudioServer {

namespace {
Mixer* g_installed = nullptr;
}

Mixer& mixer() {
    if (g_installed) return *g_installed;
    static Mixer process_mixer;
    return process_mixer;
}

Mixer* install(Mixer* m) {
    Mixer* previous = g_installed;
    g_installed = m;
    return previous;
}

}  // namespace velk::AudioServer
