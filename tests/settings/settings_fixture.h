/*
 * Gives a settings test its own store: SetUp points the process-wide paths, buses and change
 * listener at members of the fixture. TearDown detaches the listener and the buses before those
 * members are destroyed, so a derived fixture has to call both.
 */
#pragma once
// A settings store on a fresh user data folder, with fake audio buses and a
// record of every announcement.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "game/app_settings.h"
#include "settings/fake_bus_volumes.h"
#include "settings/temp_dir.h"

namespace velk::test {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::set_user_data_dir(dir.path().string());
        AppSettings::set_path(dir.file("settings.cfg"));
        previous_buses = AppSettings::set_audio_buses(&buses);
        connection =
            AppSettings::bus().changed.connect([this](std::string key) { announced.push_back(key); });
        ErrorLog::clear();
        ErrorLog::set_echo(false);
    }
    void TearDown() override {
        connection.disconnect();
        AppSettings::set_audio_buses(previous_buses);
    }

    std::string settings_text() const { return read_file(dir.file("settings.cfg")); }
    void write_settings(const std::string& text) const { write_file(dir.file("settings.cfg"), text); }

    // Declared first and so destroyed last, which keeps the folder until the other members are
    // gone.
    TempDir dir;
    FakeBusVolumes buses;
    BusVolumes* previous_buses = nullptr;
    std::vector<std::string> announced;
    Connection connection;
};

}  // namespace velk::test
