#include "UpgradeLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace vistrek {

std::string DefaultUpgradeLogPath()
{
#if defined(_WIN32)
    return "C:\\update.log";
#else
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/update.log";
#endif
}

void CreateEmptyLog(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace vistrek
