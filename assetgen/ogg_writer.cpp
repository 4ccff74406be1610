/*
 * Encodes samples by passing them in chunks through the Vorbis analysis, whose packets are
 * gathered into Ogg pages and written as soon as a page is full. The three header packets must
 * come first and the zero-length chunk last. A failed write clears ok, which stops every loop but
 * still leads through the common cleanup.
 */
#include "ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velk::assetgen {

namespace {

// Lets the unique_ptr close the file on every return path.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// A short write of header or body counts as failure.
bool put(FILE* f, const ogg_page& page) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) == static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool write_ogg(const std::string& path, const std::vector<float>& samples, int channels, int rate, int serial,
               float quality, std::string& error) {
    if (channels < 1 || channels > 2) {
        error = "only mono and stereo are written";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Only vi has been set up at this point, so it is all that needs clearing on refusal.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        error = "the Vorbis encoder refused the format";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    bool ok = true;
    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    // Headers are flushed rather than paged out, so that audio begins on a fresh page, as Ogg
    // Vorbis requires.
    ogg_page og;
    while (ok && ogg_stream_flush(&os, &og) != 0) ok = put(f.get(), og);

    // The division drops an incomplete last frame: 5 stereo samples make 2 frames.
    const long frames = static_cast<long>(samples.size() / static_cast<size_t>(channels));
    const long chunk = 1024;
    ogg_packet op;
    for (long at = 0; ok; at += chunk) {
        // With 2500 frames the passes take 1024, 1024, 452 and then 0, and the 0 pass ends the
        // stream. Empty input goes straight to that pass.
        const long n = std::max(0L, std::min(chunk, frames - at));
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[static_cast<size_t>((at + i) * channels + c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        }
        // One chunk may complete no block or several, so the encoder is drained before more
        // samples go in.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (ok && vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ok && ogg_stream_pageout(&os, &og) != 0) ok = put(f.get(), og);
            }
        }
        if (n <= 0) break;
    }
    while (ok && ogg_stream_flush(&os, &og) != 0) ok = put(f.get(), og);

    // Released in reverse order of setup, because vb depends on vd, and vd on vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace velk::assetgen
