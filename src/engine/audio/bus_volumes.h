#pragma once
// What the settings need of the audio mixer: its named buses and their volumes.
#include <string_view>

namespace velk {

class BusVolumes {
public:
    virtual ~BusVolumes() = default;
    virtual bool has_bus(std::string_view name) const = 0;
    virtual void set_bus_volume_db(std::string_view name, double db) = 0;
};

}  // namespace velk
