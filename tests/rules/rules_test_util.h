#pragma once
// Shared helpers of the rules tests.
#include <ostream>

#include "game/rules/ruleset.h"
#include "game/rules/shot_result.h"

namespace velk {

inline void PrintTo(const ShotResult& r, std::ostream* os) { *os << r.to_fields().dump(); }

}  // namespace velk
