#pragma once

namespace vistrek {

// The application object: binds the device libraries, runs the main window
// modally, and the process ends when it closes.
class DeviceToolApp {
public:
    // Returns the process exit status.
    int Run();
};

}  // namespace vistrek
