#pragma once
// A fresh process-wide audio world per test: a mixer rendered offline by the
// null device, the settings on a temporary folder, a scene tree, and the
// process-wide sound modules reset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/app_settings.h"
#include "game/audio/audio_buses.h"
#include "game/audio/rolling_sound.h"
#include "game/audio/sound_library.h"
#include "game/audio/ui_sounds.h"

namespace velk::test {

class GameAudioTest : public ::testing::Test {
protected:
    static constexpr double BLOCK_SEC = 256.0 / 48000.0;

    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("velk_audio_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
        previous_mixer = AudioServer::install(mixer.get());
        previous_buses = AppSettings::set_audio_buses(nullptr);
        AudioBuses::_reset();
        UiSounds::_reset();
        UiSounds::set_tree(tree.get());
        ErrorLog::clear();
        ErrorLog::set_echo(false);
    }
    void TearDown() override {
        tree.reset();
        UiSounds::set_tree(nullptr);
        UiSounds::_reset();
        RollingSound::ROLL_SOUND_ENABLED = false;
        AppSettings::set_audio_buses(previous_buses);
        AudioServer::install(previous_mixer);
        AudioBuses::_reset();
        Paths::set_res_root({});
        Paths::set_user_data_dir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // One frame of the game: the tree steps, then the device renders it.
    std::vector<float> frame(double dt = BLOCK_SEC) {
        tree->step(dt);
        return device.render(static_cast<int>(std::lround(dt * 48000)));
    }

    std::filesystem::path dir;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
    NullAudioDevice device{*mixer};
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    Mixer* previous_mixer = nullptr;
    BusVolumes* previous_buses = nullptr;
};

}  // namespace velk::test
