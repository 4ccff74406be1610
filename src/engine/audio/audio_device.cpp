/*
 * Connects the mixer to something that pulls samples from it. With SDL the audio thread asks for
 * them through callback, while pump only syncs on the main thread; the null device renders on the
 * calling thread and syncs before and after. open_audio_device falls back from the first to the
 * second, so callers get a device either way. The mixer is held by reference and has to outlive
 * the device.
 */
#include "engine/audio/audio_device.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <fmt/format.h>

#include "engine/core/error_log.h"

namespace velk {

void NullAudioDevice::pump(double delta) {
    if (!(delta > 0.0)) {
        _mixer.sync();
        return;
    }
    // The fraction is kept for the next call: at 48 kHz a step of 1/144 s covers 333.33 frames, so
    // 333 are rendered and 0.33 carried, and positions do not drift from game time.
    _carry += delta * Mixer::RATE;
    const int frames = static_cast<int>(std::floor(_carry));
    _carry -= frames;
    _scratch.resize(static_cast<size_t>(frames) * 2);
    render(_scratch.data(), frames);
}

std::vector<float> NullAudioDevice::render(int frames) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)) * 2);
    render(out.data(), frames);
    return out;
}

void NullAudioDevice::render(float* out, int frames) {
    _mixer.sync();
    if (frames > 0) _mixer.render(out, frames);
    _mixer.sync();
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(Mixer& mixer, std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(mixer));
    SDL_AudioSpec want{};
    want.freq = Mixer::RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Mixer::BLOCK;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = dev.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the hardware takes.
    dev->_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->_id == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    dev->_driver = driver ? driver : "";
    // SDL opens a device paused; callbacks begin here, once the fields are set.
    SDL_PauseAudioDevice(dev->_id, 0);
    return dev;
}

SdlAudioDevice::~SdlAudioDevice() {
    // Closing ends the callbacks, which hold a bare pointer to this object.
    if (_id != 0) SDL_CloseAudioDevice(_id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::callback(void* self, unsigned char* stream, int len) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    // SDL counts bytes: 4096 bytes are 512 frames of two 4-byte floats.
    dev->_mixer.render(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

std::unique_ptr<AudioDevice> open_audio_device(Mixer& mixer) {
    std::string reason;
    if (auto dev = SdlAudioDevice::open(mixer, reason)) return dev;
    ErrorLog::print(fmt::format("audio: no output device: {}; sound is off", reason.empty() ? "unknown" : reason));
    return std::make_unique<NullAudioDevice>(mixer);
}

}  // namespace velk
