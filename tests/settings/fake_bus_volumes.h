/*
 * Fakes the audio side of the settings: a set of names answers which buses exist, while volume
 * writes land in a map and a counter.
 */
#pragma once
// Audio buses that only record the volumes they are given.

#include <map>
#include <set>
#include <string>

#include "game/app_settings.h"

namespace velk::test {

class FakeBusVolumes : public BusVolumes {
public:
    explicit FakeBusVolumes(std::set<std::string> names = {"Master", "SFX", "Music"})
        : names_(std::move(names)) {}
    bool has_bus(std::string_view name) const override { return names_.count(std::string(name)) > 0; }
    void set_bus_volume_db(std::string_view name, double db) override {
        // There is no check against names_, so a write to an unknown bus shows up too.
        volume[std::string(name)] = db;
        ++calls;
    }
    std::map<std::string, double> volume;
    int calls = 0;

private:
    std::set<std::string> names_;
};

}  // namespace velk::test
