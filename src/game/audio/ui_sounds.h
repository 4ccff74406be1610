#pragma once
// The sampled game-interface sounds (fouls, timer tick and buzzer, result
// fanfares, pocket-call and placement confirmations, applause), played by
// kind on "SFX", each with its gain, pitch jitter and whether it may sound
// while the game is paused. Process-wide: the players are made at the first
// accepted play and live under the scene tree's root.
#include <string_view>
#include <vector>

namespace velk {
class AudioPlayer;
class SceneTree;
}  // namespace velk

namespace velk::UiSounds {

inline constexpr uint64_t JITTER_SEED = 20261004;

struct Sound {
    std::string_view kind;
    std::string_view clip;
    double gain_db;
    double jitter;
    bool paused_ok;
};

// The table of the ten kinds, in order.
const std::vector<Sound>& sounds();

// True when the sound started; false, silently, when switched off, for an
// unknown kind, without a tree, while paused for a kind that may not sound
// then, or when the kind's clip is missing.
bool play(std::string_view kind);

double gain_of(std::string_view kind);
double jitter_of(std::string_view kind);
bool paused_ok(std::string_view kind);

// The master switch (true; nothing turns it off).
bool& enabled();
// The scene tree whose pause state gates the sounds and whose root holds the players.
void set_tree(SceneTree* tree);
// The player of a kind once made (nullptr before, or for a missing clip).
AudioPlayer* player_of(std::string_view kind);
// Forgets the players (they stay in their tree) and the generator.
void _reset();

}  // namespace velk::UiSounds
