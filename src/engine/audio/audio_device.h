#pragma once
// Where the mixer's output goes. The SDL device pulls blocks on SDL's audio
// thread; the null device, used where no output opens and by the tests, is
// pulled on the main thread: by the frame loop (output dropped), so positions
// and `finished` work as with a device, or offline with render(frames).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

namespace velk {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual bool is_null() const = 0;
    // Once per frame on the main thread, with the frame time.
    virtual void pump(double delta) = 0;
    Mixer& mixer() const { return _mixer; }

protected:
    explicit AudioDevice(Mixer& mixer) : _mixer(mixer) {}
    Mixer& _mixer;
};

class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(Mixer& mixer) : AudioDevice(mixer) {}
    bool is_null() const override { return true; }
    // Renders the frames the frame time covers and drops them.
    void pump(double delta) override;
    // Renders interleaved stereo frames offline (sync, render, sync).
    std::vector<float> render(int frames);
    void render(float* out, int frames);

private:
    double _carry = 0.0;
    std::vector<float> _scratch;
};

class SdlAudioDevice : public AudioDevice {
public:
    // The default output at 48 kHz float stereo (SDL converts to what the
    // hardware takes); nullptr with SDL's reason when none opens.
    static std::unique_ptr<SdlAudioDevice> open(Mixer& mixer, std::string& reason);
    ~SdlAudioDevice() override;
    bool is_null() const override { return false; }
    void pump(double delta) override { _mixer.sync(); }
    const std::string& driver() const { return _driver; }

private:
    explicit SdlAudioDevice(Mixer& mixer) : AudioDevice(mixer) {}
    static void callback(void* self, unsigned char* stream, int len);

    unsigned _id = 0;
    std::string _driver;
};

// The SDL device, or where none opens the one log line
// "audio: no output device: <reason>; sound is off" and the null device.
std::unique_ptr<AudioDevice> open_audio_device(Mixer& mixer);

}  // namespace velk
