#pragma once
// The tones the table sound engine computes itself: the miscue sound and the
// three interface tones, as mono 16-bit PCM at 22050 samples per second.
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk::Tones {

inline constexpr int UI_RATE = 22050;
inline constexpr uint64_t MISCUE_SEED = 424242;

// One note of a recipe: frequency (Hz), start and duration (s), amplitude and
// the factor the frequency glides to over the note.
struct Note {
    double freq, start, duration, amplitude, sweep;
};

// A value in [-1, 1] (clamped first) times 32767, truncated toward zero.
int16_t to_pcm(double v);

// The notes summed into a buffer of the integer part of UI_RATE x total
// samples; a note running past the end is cut there.
std::vector<int16_t> render(const std::vector<Note>& notes, double total);

// 0.14 s of seeded noise and a 1100 Hz tone under a fast decay; the same on every run.
std::vector<int16_t> miscue();

bool is_ui_kind(std::string_view kind);
// "click", "back" or "confirm"; empty for any other kind.
std::vector<int16_t> ui(std::string_view kind);

}  // namespace velk::Tones
