#pragma once
// The shipped interface fonts for the text tests.
#include <memory>
#include <string>

#include "engine/text/font.h"

namespace velk::test {

// The interface stack (main face, its fallbacks, the platform face).
const Font& stack_font();
// Path of a shipped font file by its name in assets/fonts/.
std::string font_path(const std::string& name);
// The index in the stack's chain of the face loaded from a file name.
int chain_index(const std::string& file_name);

}  // namespace velk::test
