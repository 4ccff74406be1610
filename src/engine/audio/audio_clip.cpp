/*
 * Turns sound data into interleaved float samples, so playing a clip needs no decoding. An Ogg
 * Vorbis file goes from opening through a check of its format to a loop that collects the decoded
 * blocks; a failure on the way returns null with the reason in error. 16-bit PCM only has to be
 * scaled. Once the file has been opened as Vorbis, each way out goes through ov_clear, which also
 * closes it.
 */
#include "engine/audio/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <fmt/format.h>

namespace velk {

namespace {

const char* vorbis_reason(int code) {
    switch (code) {
        case OV_EREAD: return "read error";
        case OV_ENOTVORBIS: return "not an Ogg Vorbis file";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "damaged Vorbis header";
        case OV_EFAULT: return "decoder fault";
        case OV_HOLE: return "damaged data";
        case OV_EBADLINK: return "damaged stream link";
        case OV_EINVAL: return "invalid stream";
        default: return "cannot be decoded";
    }
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::load_ogg(const std::string& path, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "no such file";
        return nullptr;
    }
    OggVorbis_File vf;
    // On success the decoder owns the file and closes it.
    if (const int rc = ov_open_callbacks(file, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT); rc != 0) {
        // The decoder has not taken the file over when opening fails, so it is closed here.
        std::fclose(file);
        error = vorbis_reason(rc);
        return nullptr;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    auto clip = std::make_shared<AudioClip>();
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        ov_clear(&vf);
        error = info ? fmt::format("{} channels are not supported", info->channels) : "no stream information";
        return nullptr;
    }
    clip->channels = info->channels;
    clip->rate = static_cast<int>(info->rate);
    // Saves regrowth: 48000 stereo frames reserve 96000 floats. An unknown total is negative and
    // skips this; the loop appends what it really gets.
    if (const ogg_int64_t total = ov_pcm_total(&vf, -1); total > 0)
        clip->samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(clip->channels));
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long got = ov_read_float(&vf, &pcm, 4096, &section);
        if (got == 0) break;
        if (got < 0) {
            // A hole is a gap in the stream; anything else ends it.
            if (got == OV_HOLE) continue;
            ov_clear(&vf);
            error = vorbis_reason(static_cast<int>(got));
            return nullptr;
        }
        // A chained file can change format between its streams, so the section just read is looked
        // up. The interleaving below needs one channel count throughout.
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != clip->channels) {
            ov_clear(&vf);
            error = "the channel count changes within the file";
            return nullptr;
        }
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < clip->channels; ++c) clip->samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    if (clip->frames() == 0) {
        error = "no audio in the file";
        return nullptr;
    }
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::from_pcm16(const std::vector<int16_t>& pcm, int rate) {
    auto clip = std::make_shared<AudioClip>();
    clip->channels = 1;
    clip->rate = rate;
    clip->samples.reserve(pcm.size());
    // Maps -32768 to -1.0 and 16384 to 0.5; the largest input, 32767, stays just below 1.0.
    for (int16_t s : pcm) clip->samples.push_back(static_cast<float>(s) / 32768.0f);
    return clip;
}

}  // namespace velk
