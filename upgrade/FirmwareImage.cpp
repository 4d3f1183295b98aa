/*
 * Reads the fixed 80-byte header at the start of a firmware file and turns it into an ImageHeader,
 * or nothing when any check fails. ReadHeaderBytes opens the path without blocking, reads only
 * regular files and succeeds only when all 80 bytes arrive. ReadImageHeader then checks the magic,
 * the format byte and the kind byte. VersionText takes the printable version text from its 32-byte
 * field.
 */
#include "FirmwareImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vistrek {
namespace {

// The image header's layout: magic, kind, format, then the version text.
constexpr std::size_t kHeaderSize = 80;
constexpr char kMagic[4] = {'V', 'T', 'F', 'W'};
constexpr std::size_t kKindAt = 4;
constexpr std::size_t kFormatAt = 5;
constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kVersionAt = 16;
constexpr std::size_t kVersionRoom = 32;

bool ReadHeaderBytes(const std::string& path, std::array<unsigned char, kHeaderSize>& bytes)
{
    // O_NONBLOCK keeps a FIFO or device path from stalling the open; the fstat check below then
    // refuses anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    std::size_t got = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // A read may return fewer bytes than asked, so the loop keeps reading until it has 80
        // bytes or gets 0 or -1. A 50-byte file ends with got at 50 and is refused.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
    }
    ::close(fd);
    return got == bytes.size();
}

// The version field up to its first NUL; printable ASCII only, since the
// text is compared with what devices report and shown to the user.
std::optional<std::string> VersionText(const unsigned char* field)
{
    std::string text;
    // The field spans bytes 16 to 47 of the buffer. Without a NUL, reading stops after 32 bytes,
    // so a full field gives a 32-character version.
    for (std::size_t i = 0; i < kVersionRoom && field[i] != 0; ++i) {
        if (field[i] < 0x20 || field[i] > 0x7e)
            return std::nullopt;
        text.push_back(char(field[i]));
    }
    // A field whose first byte is NUL is refused, which is what keeps ImageHeader::version
    // non-empty.
    if (text.empty())
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<ImageHeader> ReadImageHeader(const std::string& path)
{
    std::array<unsigned char, kHeaderSize> bytes{};
    if (!ReadHeaderBytes(path, bytes) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        bytes[kFormatAt] != kFormat)
        return std::nullopt;
    // The byte is read as 0 to 255; only the values of kRom (1) and kItm (2) pass.
    const int kind = bytes[kKindAt];
    if (kind != int(ImageHeader::Kind::kRom) && kind != int(ImageHeader::Kind::kItm))
        return std::nullopt;
    std::optional<std::string> version = VersionText(bytes.data() + kVersionAt);
    if (!version)
        return std::nullopt;
    return ImageHeader{ImageHeader::Kind(kind), std::move(*version)};
}

}  // namespace vistrek
