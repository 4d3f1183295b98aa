// vtctl: calls each operation of libvistrek and libnetclient once and prints
// what came back.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netclient.h"
#include "vistrek.h"
#include "vistrek/wire/bytes.h"
#include "vistrek/wire/firmware.h"

namespace {

using Args = std::vector<std::string>;

// This is the search callback and prints one line per device found. The ports arrive as ints and
// are masked with 0xffff so that only their 16-bit value prints.
int printDevice(int type, const char* name, const char* ip, const uint8_t* mac, int web, int data,
                const char* mask, const char* gw, const char* mcast, const char* dns, int mport,
                int channels) {
    vistrek::wire::Mac m;
    // The caller's mac must point to at least 6 bytes.
    std::memcpy(m.data(), mac, 6);
    std::printf("%s  %-15s %-24s type=%d ch=%d web=%d data=%d mask=%s gw=%s mcast=%s:%d dns=%s\n",
                vistrek::wire::formatMac(m).c_str(), ip, name, type, channels, web & 0xffff,
                data & 0xffff, mask, gw, mcast, mport & 0xffff, dns);
    return 1;
}

// Returns false when the text does not parse, and in that case out is left untouched.
bool macArg(const std::string& text, uint8_t* out) {
    auto mac = vistrek::wire::parseMac(text);
    if (mac) std::memcpy(out, mac->data(), 6);
    return mac.has_value();
}

// Exit code 2 marks bad usage, apart from 1 for an operation that failed.
int usage() {
    std::fputs(
        "usage: vtctl COMMAND ...\n"
        "  search [ms] | search-old [ms]\n"
        "  modify MAC NAME IP MASK GW MCAST DNS WEB DATA MPORT   (use \"\" for none)\n"
        "  restart MAC | detect IP [MIN MAX]\n"
        "  version|webversion|synctime|reset|clients|clients-old|settings IP PORT [USER PASS]\n"
        "  channels IP PORT\n"
        "  rom|itm IP PORT USER PASS FILE\n"
        "  mkfw rom|itm VERSION COMPILE_TIME PAYLOAD_BYTES OUT\n",
        stderr);
    return 2;
}

// Expects at least three arguments (command, IP, PORT), which main checks. The port is cut to 16
// bits, so "70000" becomes 4464. A missing user or password falls back to the fixed credentials
// below.
int clientCommand(const Args& a) {
    const char* ip = a[1].c_str();
    const auto port = static_cast<uint16_t>(std::atoi(a[2].c_str()));
    const char* user = a.size() > 3 ? a[3].c_str() : "246135";
    const char* pass = a.size() > 4 ? a[4].c_str() : "246135";
    const std::string& c = a[0];
    int ok = 0;
    if (c == "version") {
        VersionRecord v{};
        if ((ok = TELAV_ClientGetVersion("", ip, user, pass, &v, port)))
            std::printf("bsp %s (%s)\nprogram %s (%s)\n", v.bspVersion, v.bspCompileTime,
                        v.programVersion, v.programCompileTime);
    } else if (c == "webversion") {
        WebVersionRecord v{};
        if ((ok = TELAV_ClientGetWebVersion("", ip, user, pass, &v, port)))
            std::printf("web %s (%s)\n", v.webVersion, v.webCompileTime);
    } else if (c == "synctime") {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        // Year and month move from tm's offsets (years since 1900, months from 0), and the weekday
        // is shifted so that Sunday becomes 1 instead of 0.
        const ClockReading clock{t.tm_year + 1900,       uint8_t(t.tm_mon + 1), uint8_t(t.tm_mday),
                                 uint8_t(t.tm_wday + 1), uint8_t(t.tm_hour),    uint8_t(t.tm_min),
                                 uint8_t(t.tm_sec)};
        ok = TELAV_ClientSyncTime("", ip, user, pass, &clock, port);
    } else if (c == "reset") {
        ok = TELAV_ClientRestoreDefault("", ip, user, pass, port);
    } else if (c == "channels") {
        uint32_t n = 0;
        if ((ok = TELAV_ClientGetChannelCount("", ip, &n, nullptr, nullptr, port)))
            std::printf("%u channels\n", n);
    } else if (c == "clients") {
        // make_unique value-initialises the table, so counts the call leaves unset read as zero.
        auto table = std::make_unique<ConnectIpTableEx>();
        if ((ok = TELAV_ClientGetConnectIPEX("", ip, user, pass, table.get(), port)))
            for (int ch = 0; ch < CONNECT_IP_EX_CHANNELS; ++ch)
                for (int i = 0; i < table->clientCount[ch]; ++i)
                    std::printf("channel %d: %s\n", ch + 1, table->clients[ch][i]);
    } else if (c == "clients-old") {
        ConnectIpTable table{};
        if ((ok = TELAV_ClientGetConnectIP("", ip, user, pass, &table, port)))
            for (int ch = 0; ch < CONNECT_IP_CHANNELS; ++ch)
                for (int i = 0; i < table.clientCount[ch]; ++i) {
                    // Each entry of the old table is four raw address bytes, printed as a dotted
                    // quad.
                    const uint8_t* b = table.clients[ch][i];
                    std::printf("channel %d: %u.%u.%u.%u\n", ch + 1, b[0], b[1], b[2], b[3]);
                }
    } else if (c == "settings") {
        RemoteSettings s{};
        if ((ok = TELAV_ClientGetRemoteSettings("", ip, user, pass, &s, port)))
            std::printf("osd=\"%s\" bitrate=%u fps=%u bri=%u con=%u sat=%u hue=%u res=%u\n",
                        s.osdText, s.bitrateKbps, s.frameRate, s.brightness, s.contrast,
                        s.saturation, s.hue, s.resolution);
    } else {
        // An unknown command prints the usage and exits with 2, without the ok/failed line.
        return usage();
    }
    std::printf("%s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

// Takes exactly six arguments: rom or itm, IP, PORT, USER, PASS and FILE.
int upgrade(const Args& a) {
    const int port = std::atoi(a[2].c_str());
    if (a[0] == "rom") {
        if (!TELAV_ClientRomUpgradeStart("", a[1].c_str(), a[3].c_str(), a[4].c_str(), port,
                                         a[5].c_str()))
            return std::puts("not started"), 1;
        int state;
        // The start call sets the state to running before it returns, so this loop cannot exit on
        // a state left over from an earlier upgrade. It polls every 50 ms until the state is
        // final.
        while ((state = TELAV_ClientRomUpgradeState()) == TELAV_ROM_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("rom state %d\n", state);
        // Only a final state of 0 counts as success.
        return state == 0 ? 0 : 1;
    }
    const int event = eventfd(0, EFD_CLOEXEC);
    const int handle = TELAV_ClientItmUpgradeStart(a[1].c_str(), a[3].c_str(), a[4].c_str(),
                                                   a[5].c_str(), event, port, 0);
    uint64_t value = 0;
    // Blocks until the upgrade thread writes to the eventfd. That happens after it has stored the
    // result and marked the job ended, and also at once when the library was not running, so the
    // next call sees the final result. Fetching the result removes the job, so it is read only
    // once.
    [[maybe_unused]] ssize_t got = read(event, &value, sizeof value);
    const int result = TELAV_ClientItmUpgradeResult(handle);
    std::printf("itm result %d\n", result);
    return result == 0 ? 0 : 1;
}

// Arguments: kind, version, compile time, payload size and output path. Payload byte i is i*131
// cut to 8 bits, so byte 2 is 262 - 256 = 6.
int makeFirmware(const Args& a) {
    using namespace vistrek::wire;
    const FirmwareKind kind = a[1] == "rom" ? FirmwareKind::Rom : FirmwareKind::Itm;
    Bytes payload(std::strtoul(a[4].c_str(), nullptr, 10));
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 131);
    const Bytes image = makeFirmwareImage(kind, a[2], a[3], payload);
    std::ofstream(a[5], std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return 0;
}

int discoveryCommand(const Args& a) {
    const std::string& c = a[0];
    if (c == "search" || c == "search-old") {
        // Without an explicit wait, search listens for 2000 ms and search-old for 1000 ms.
        const int wait = a.size() > 1 ? std::atoi(a[1].c_str()) : (c == "search" ? 2000 : 1000);
        const int ok = c == "search" ? VISTREK_Searchcam(wait, printDevice, 0)
                                     : VISTREK_Searchcam_old(wait, printDevice, 0);
        return ok ? 0 : 1;
    }
    uint8_t mac[6];
    if (c == "restart" && a.size() == 2 && macArg(a[1], mac)) {
        const int ok = VISTREK_Restart(mac, 0);
        std::puts(ok ? "ok" : "failed");
        return ok ? 0 : 1;
    }
    // Exactly 11 arguments: the command, the MAC, six text fields (name, IP, mask, gateway,
    // multicast, DNS) and three ports.
    if (c == "modify" && a.size() == 11 && macArg(a[1], mac)) {
        auto port = [&](int i) { return static_cast<uint16_t>(std::atoi(a[i].c_str())); };
        const int ok =
            VISTREK_ModifyNetParam(mac, a[2].c_str(), a[3].c_str(), a[4].c_str(), a[5].c_str(),
                                   a[6].c_str(), a[7].c_str(), port(8), port(9), port(10), 0);
        std::puts(ok ? "ok" : "failed");
        return ok ? 0 : 1;
    }
    if (c == "detect" && a.size() >= 2) {
        uint16_t count = 0;
        // The range defaults to 0..255. Low and high are passed by pointer and printed after the
        // call, so whatever the call leaves in them is shown.
        uint16_t low = a.size() > 2 ? uint16_t(std::atoi(a[2].c_str())) : 0;
        uint16_t high = a.size() > 3 ? uint16_t(std::atoi(a[3].c_str())) : 255;
        const int result = VISTREK_DetectBadPoints(a[1].c_str(), &count, &low, &high);
        std::printf("result %d, %u bad points, range %u..%u\n", result, count, low, high);
        return result > 0 ? 0 : 1;
    }
    return usage();
}

}  // namespace

// mkfw runs before any initialisation because it only writes a file. Then rom or itm with exactly
// six arguments goes to the upgrade. Any other command with three or more arguments, except modify
// and detect, is treated as IP and PORT work. Everything else goes to discovery: for example
// "restart MAC" has two arguments, and "detect IP 0 10" is excluded by name.
int main(int argc, char** argv) {
    const Args args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    if (args[0] == "mkfw") return args.size() == 6 ? makeFirmware(args) : usage();
    VISTREK_Init();
    TELAV_ClientInit(1025, nullptr, 0, 0, 0);
    int code;
    if ((args[0] == "rom" || args[0] == "itm") && args.size() == 6)
        code = upgrade(args);
    else if (args.size() >= 3 && args[0] != "modify" && args[0] != "detect")
        code = clientCommand(args);
    else
        code = discoveryCommand(args);
    // Ends any upgrade still in flight, waiting up to the library's release limit, before the
    // libraries are released in the reverse of their init order.
    TELAV_ClientExit();
    VISTREK_Cleanup();
    return code;
}
