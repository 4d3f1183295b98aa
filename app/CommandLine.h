// The program's only options, --help and --version, answered on the
// terminal without opening a window (so they work without a display).
#pragma once

#include <optional>

namespace vistrek {

// The exit status when the arguments ask for help or the version; nothing
// when the window should open.
std::optional<int> AnswerInfoOptions(int argc, char** argv);

}  // namespace vistrek
