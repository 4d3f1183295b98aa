// vistrek-devsim: plays a fleet of devices on the LAN sandbox's device side.
#include <sys/resource.h>

#include <cstdlib>
#include <iostream>
#include <random>

#include "firmware_maker.h"
#include "fleet_file.h"
#include "tcp_listeners.h"
#include "udp_discovery.h"
#include "vistrek/wire/discovery_messages.h"

namespace {

using namespace vistrek::sim;

// Returns 2, the exit status for bad arguments, so callers can write return usage().
int usage() {
    std::cerr << "usage: vistrek-devsim [--fleet FILE]... [--generate N] [--log FILE] [--seed N]\n"
                 "       vistrek-devsim generate N        print a generated fleet\n"
                 "       vistrek-devsim mkfw ...          write a firmware image\n";
    return 2;
}

struct Options {
    std::vector<std::string> fleets;
    int generate = 0;
    std::string logPath;
    std::optional<uint64_t> seed;
};

// Every option takes a value. A trailing option without one, or an unknown option, makes the whole
// command line invalid.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return std::nullopt;
        std::string value = argv[++i];
        // --fleet may repeat. --generate uses atoi, so text that is not a number reads as 0;
        // --seed uses strtoull.
        if (option == "--fleet")
            options.fleets.push_back(value);
        else if (option == "--generate")
            options.generate = std::atoi(value.c_str());
        else if (option == "--log")
            options.logPath = value;
        else if (option == "--seed")
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else
            return std::nullopt;
    }
    // At least one fleet file or a positive --generate count is required.
    if (options.fleets.empty() && options.generate <= 0) return std::nullopt;
    return options;
}

// Fleet files come first, in command-line order, then the generated devices. A FleetError from any
// of them ends the load.
std::vector<DeviceConfig> loadDevices(const Options& options) {
    std::vector<DeviceConfig> devices;
    for (const std::string& path : options.fleets) {
        auto loaded = loadFleetFile(path);
        devices.insert(devices.end(), loaded.begin(), loaded.end());
    }
    if (options.generate > 0) {
        auto generated = parseFleet(generateFleetText(options.generate));
        devices.insert(devices.end(), generated.begin(), generated.end());
    }
    return devices;
}

int runSimulator(const Options& options) {
    std::vector<DeviceConfig> devices;
    try {
        devices = loadDevices(options);
    } catch (const FleetError& error) {
        std::cerr << "vistrek-devsim: " << error.what() << "\n";
        return 1;
    }
    size_t count = devices.size();
    // count is taken before the move, because devices is moved from here.
    Fleet fleet(std::move(devices), Clock::now());
    EventLog log;
    if (!log.open(options.logPath)) {
        std::cerr << "vistrek-devsim: cannot open log " << options.logPath << "\n";
        return 1;
    }
    // Declared after the fleet and the log: handlers still queued at the stop
    // hold connections that let go of their device as they are destroyed.
    asio::io_context io(1);
    // With --seed the fault dice repeat the same way on every run; without it they are seeded from
    // random_device.
    Simulation sim{
        io, fleet, log, std::mt19937_64(options.seed.value_or(std::random_device{}())), {}};
    TcpListeners listeners(sim);
    // A MODIFY that changes a device's settings calls this, so the TCP listeners open and close to
    // match the fleet's ports.
    sim.portsChanged = [&listeners] { listeners.sync(); };
    // One discovery instance per dialect; a device answers on the port of each dialect it speaks.
    UdpDiscovery current(sim, vistrek::wire::kDiscoveryPort, Dialects::Current);
    UdpDiscovery old(sim, vistrek::wire::kOldDiscoveryPort, Dialects::Old);
    try {
        current.start();
        old.start();
    } catch (const std::exception& error) {
        std::cerr << "vistrek-devsim: cannot open the discovery ports: " << error.what() << "\n";
        return 1;
    }
    // sync names the port that failed on stderr, and any failure ends the run.
    if (!listeners.sync()) return 1;
    asio::signal_set stop(io, SIGINT, SIGTERM);
    // Stopping io makes run() return; the objects above are then destroyed in the reverse order of
    // their declaration.
    stop.async_wait([&io](const asio::error_code&, int) { io.stop(); });
    // Test helpers wait for this line before they talk to the devices.
    std::cout << "vistrek-devsim ready: " << count << " devices" << std::endl;
    io.run();
    return 0;
}

int run(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    if (first == "mkfw") return runMakeFirmware(argc - 2, argv + 2);
    if (first == "generate") {
        // Prints the generated fleet text so it can be saved as a fleet file. A count above the
        // limit throws, and main reports it.
        if (argc != 3 || std::atoi(argv[2]) <= 0) return usage();
        std::cout << generateFleetText(std::atoi(argv[2]));
        return 0;
    }
    auto options = parseOptions(argc, argv);
    if (!options) return usage();
    // Thousands of devices may each hold connections at once.
    rlimit files{};
    // Raises the soft limit on open files to the hard limit. A failure is ignored, and the run
    // goes on with the current limit.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    return runSimulator(*options);
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever goes wrong ends with a message and a failure status, never
    // with an abort.
    try {
        // FleetError and asio's exceptions from any step both end up in the handlers below.
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "vistrek-devsim: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "vistrek-devsim: unexpected failure\n";
    }
    return 1;
}
