// What an upgrade file says about itself: its kind and the version it
// carries. Read before a batch, so a device already on that version is left
// alone and a file of the other kind is refused before anything is sent.
#pragma once

#include <optional>
#include <string>

namespace vistrek {

struct ImageHeader {
    enum class Kind { kRom = 1, kItm = 2 };
    Kind kind;
    std::string version;  // as the device will report it; never empty
};

// The header of the image at `path`, or nothing when the file is not an
// image this program knows (too short, another magic, kind or format). The
// file is opened without blocking and read only when it is a regular file.
std::optional<ImageHeader> ReadImageHeader(const std::string& path);

}  // namespace vistrek
