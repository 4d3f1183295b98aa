// Writes one folder of valid inputs per fuzz target: fuzz_seeds DIR.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/discovery_messages.h"
#include "vistrek/wire/firmware.h"

namespace {

using namespace vistrek::wire;
namespace fs = std::filesystem;

// Creates the target's folder on first use, then writes the bytes unchanged in binary mode, so one
// call yields one seed file.
void put(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Copies the string's characters as bytes, without a terminator, for the seeds that are plain
// text.
Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the root folder, is accepted; anything else returns 2 without writing.
    if (argc != 2) return 2;
    const fs::path root = argv[1];

    // Each folder is named after the fuzz target that reads it, one folder per target.
    const fs::path discovery = root / "fuzz_discovery";
    DeviceDescription device;
    device.mac = {0x00, 0x56, 0x54, 0, 0, 1};
    device.ip = {192, 168, 1, 10};
    device.netmask = {255, 255, 255, 0};
    device.webPort = 80;
    device.dataPort = 8000;
    device.serverName = "cam";
    // The parameters reuse the device's MAC and addresses but carry a different server name, so
    // the modify seed differs from the reply seed.
    NetParams params;
    params.mac = device.mac;
    params.ip = device.ip;
    params.netmask = device.netmask;
    params.webPort = 80;
    params.dataPort = 8000;
    params.serverName = "moved";
    OldDeviceDescription old;
    old.mac = device.mac;
    old.ip = device.ip;
    old.netmask = device.netmask;
    old.serverName = "old";
    put(discovery, "search", encodeSearch(1));
    put(discovery, "reply", encodeSearchReply(1, device));
    put(discovery, "modify", encodeModify(2, params));
    put(discovery, "restart", encodeRestart(3, device.mac));
    put(discovery, "ack", encodeAck(DiscoveryType::ModifyAck, 2, {device.mac, 0}));
    put(discovery, "detect", encodeDetect(4, {10, 200}));
    put(discovery, "detect-reply", encodeDetectReply(4, {1, 3, 10, 200}));
    // Three default-constructed answers give the known-list encoders a non-empty list.
    put(discovery, "known", encodeKnown(1, std::vector<KnownAnswer>(3)));
    put(discovery, "old-search", encodeOldSearch({1, 500}));
    put(discovery, "old-known", encodeOldKnown(1, std::vector<KnownAnswer>(3)));
    put(discovery, "old-reply", encodeOldSearchReply(old));

    const fs::path client = root / "fuzz_client_messages";
    ClientHeader header;
    header.command = Command::GetVersion;
    header.sequence = 3;
    // The header seed is a complete GetVersion message, with sequence 3, wrapping an encoded
    // version info payload.
    put(client, "header", encodeClientMessage(header, encodeVersionInfo({"B", "P", "T1", "T2"})));
    put(client, "login", encodeLoginRequest({"246135", {}}));
    // February 29 of a leap year is used, so the seed clock is a valid but uncommon date.
    put(client, "clock", encodeClock({2024, 2, 29, 5, 12, 0, 0}));
    // The chunk's offset is 65536 and its data is 100 bytes, each of value 7.
    put(client, "chunk", encodeUpgradeChunk(65536, Bytes(100, 7)));
    put(client, "settings", encodeRemoteSettings({}));
    put(client, "web", encodeWebVersionInfo({"W", "T"}));
    // The middle entry is empty and the last has only an address, so the list seed mixes filled,
    // partly filled and empty entries.
    put(client, "texts", encodeClientTextList({{"192.168.1.2", "pc"}, {}, {"10.0.0.1"}}));
    put(client, "addresses", encodeClientAddressList({{{192, 168, 1, 2}}, {}}));

    const fs::path firmware = root / "fuzz_firmware";
    // The two images differ in kind and payload size: 300 bytes of 1 for Itm and 40 bytes of 2 for
    // Rom.
    put(firmware, "itm", makeFirmwareImage(FirmwareKind::Itm, "V2", "2024-01-01", Bytes(300, 1)));
    put(firmware, "rom", makeFirmwareImage(FirmwareKind::Rom, "W2", "2024-01-01", Bytes(40, 2)));

    const fs::path texts = root / "fuzz_text_fields";
    put(texts, "ip", text("192.168.1.10"));
    put(texts, "mac", text("00:56:54:aa:bb:cc"));

    const fs::path fleet = root / "fuzz_fleet_file";
    // The fleet seed has a defaults line and two device lines. Between them they use both colon
    // and dash MAC separators, quoted values, an unknown word and a trailing # comment.
    put(fleet, "fleet",
        text("defaults mask=255.255.255.0 web=80 restart=500\n"
             "mac=00:56:54:00:00:01 ip=192.168.1.10 name=\"Cam 1\" channels=2 "
             "clients=\"1:192.168.1.2,pc;2:10.0.0.1\" sensor=10-200 loss=0.25 garbage\n"
             "mac=00-56-54-00-00-02 ip=10.77.0.5 type=decoder dialect=both upgrade=stall # x\n"));
    return 0;
}
