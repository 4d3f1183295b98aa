// Every parser drops what does not validate: one table of damaged inputs.
#include <gtest/gtest.h>

#include <functional>

#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/discovery_messages.h"
#include "vistrek/wire/firmware.h"

using namespace vistrek::wire;

namespace {

// One damaged case: its name for listings, a builder for the bytes, and the parser wrapper that
// must refuse them.
struct DamagedInput {
    const char* name;
    std::function<Bytes()> make;
    std::function<bool(ByteView)> accepts;
};

// Takes a copy and writes through at(), so an offset past the end throws rather than writing out
// of bounds.
Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// Overwrites a text field with 'x' across its whole width, leaving no NUL terminator.
Bytes filledName(Bytes bytes, std::size_t at, std::size_t size) {
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), size, 'x');
    return bytes;
}

// Valid baselines: each case damages exactly one thing in one of them, so the refusal is caused by
// that one change.
Bytes reply() { return encodeSearchReply(1, DeviceDescription{}); }
Bytes oldReply() {
    OldDeviceDescription device;
    // A real address makes the dotted-text IP field valid in the baseline.
    device.ip = {192, 168, 1, 9};
    return encodeOldSearchReply(device);
}
Bytes oldReplyWithIpText(const char* text) {
    Bytes bytes = oldReply();
    // The old reply's IP text field is 16 bytes at offset 48.
    putText(&bytes[48], 16, text);
    return bytes;
}
Bytes header() {
    ClientHeader h;
    h.command = Command::GetVersion;
    const auto bytes = encodeClientHeader(h);
    return Bytes(bytes.begin(), bytes.end());
}
Bytes headerWithLength(std::int32_t length) {
    Bytes bytes = header();
    // The payload length field sits at 80, inside the span that is zero in the documented header.
    putI32(&bytes[80], length);
    return bytes;
}
Bytes firmwareHeader() {
    const auto bytes = encodeFirmwareHeader(FirmwareHeader{FirmwareKind::Rom, 10, 0, "v", "t"});
    return Bytes(bytes.begin(), bytes.end());
}
// A header edit that keeps the header CRC right, so only the edited check can fail.
Bytes firmwareHeaderResigned(std::size_t at, std::uint8_t value) {
    // Edits one byte, then recomputes the header CRC at 76 over bytes 0..75, so the CRC check
    // still passes.
    Bytes bytes = withByte(firmwareHeader(), at, value);
    putU32(&bytes[76], crc32Of(ByteView(bytes).first(76)));
    return bytes;
}

bool acceptsDatagram(ByteView b) { return decodeDiscoveryDatagram(b).has_value(); }
// Datagram-level checks run first, then the payload decoder; either one can refuse.
bool acceptsDevice(ByteView b) {
    auto d = decodeDiscoveryDatagram(b);
    return d && decodeDeviceDescription(d->payload).has_value();
}
bool acceptsModify(ByteView b) {
    auto d = decodeDiscoveryDatagram(b);
    return d && decodeNetParams(d->payload).has_value();
}
bool acceptsOld(ByteView b) { return decodeOldSearchReply(b).has_value(); }
bool acceptsKnown(ByteView b) {
    auto d = decodeDiscoveryDatagram(b);
    return d && decodeKnown(d->payload).has_value();
}
bool acceptsOldKnown(ByteView b) { return decodeOldKnown(b).has_value(); }
// n default entries with a consistent count and length, for cases to damage.
Bytes known(std::size_t entries) { return encodeKnown(1, std::vector<KnownAnswer>(entries)); }
bool acceptsHeader(ByteView b) { return decodeClientHeader(b).has_value(); }
bool acceptsFirmware(ByteView b) { return decodeFirmwareHeader(b).has_value(); }
bool acceptsTextList(ByteView b) { return decodeClientTextList(b).has_value(); }
bool acceptsAddressList(ByteView b) { return decodeClientAddressList(b).has_value(); }

// Offsets in the datagram cases: 0 magic, 4 version, 5 type, 12 payload length (84 for a reply, so
// 83 disagrees).
const DamagedInput kDamagedInputs[] = {
    {"empty datagram", [] { return Bytes{}; }, acceptsDatagram},
    {"wrong magic", [] { return withByte(reply(), 0, 'X'); }, acceptsDatagram},
    {"wrong version", [] { return withByte(reply(), 4, 1); }, acceptsDatagram},
    {"unknown type", [] { return withByte(reply(), 5, 10); }, acceptsDatagram},
    {"length field disagrees with type", [] { return withByte(reply(), 12, 83); }, acceptsDatagram},
    {"datagram one byte short",
     [] {
         // The byte removed or added is at the end, so the header still reads as valid and only
         // the total size is wrong.
         Bytes b = reply();
         b.pop_back();
         return b;
     },
     acceptsDatagram},
    {"datagram one byte long",
     [] {
         Bytes b = reply();
         b.push_back(0);
         return b;
     },
     acceptsDatagram},
    {"search shorter than 100 bytes",
     [] {
         // Cut to its 16-byte header: searches must be the full 100 bytes.
         Bytes b = encodeSearch(1);
         b.resize(16);
         return b;
     },
     acceptsDatagram},
    // The unpadded DETECT of old: shorter than its answer, so never answered.
    {"detect with an 8-byte payload",
     [] {
         // Header length lowered to match the 8-byte payload: a consistent datagram that still has
         // the wrong size for DETECT.
         Bytes b = encodeDetect(1, {0, 500});
         b.resize(24);
         b[12] = 8;
         return b;
     },
     acceptsDatagram},
    {"detect without its reserved bytes",
     [] {
         // The length field still says 12, but only 8 payload bytes follow.
         Bytes b = encodeDetect(1, {0, 500});
         b.resize(24);
         return b;
     },
     acceptsDatagram},
    {"known list shorter than its count", [] { return withByte(known(2), 16, 3); }, acceptsKnown},
    {"known list longer than its count", [] { return withByte(known(2), 16, 1); }, acceptsKnown},
    {"known list of none", [] { return withByte(known(1), 16, 0); }, acceptsKnown},
    {"known list length not whole entries",
     [] {
         // Drops one byte and lowers the length to match: a 23-byte payload that is 4 + 19, not a
         // whole number of 10-byte entries.
         Bytes b = known(2);
         b.pop_back();
         b[12] -= 1;
         return b;
     },
     acceptsKnown},
    {"known list above one frame",
     [] {
         // Room and count for one entry past the maximum, with lengths kept consistent, so only
         // the cap can refuse it.
         Bytes b = known(kMaxKnownPerDatagram);
         b.resize(b.size() + 10);
         putU16(&b[12], static_cast<std::uint16_t>(b.size() - 16));
         putU16(&b[16], kMaxKnownPerDatagram + 1);
         return b;
     },
     acceptsKnown},
    {"old known list shorter than its count",
     [] { return withByte(encodeOldKnown(1, std::vector<KnownAnswer>(2)), 12, 3); },
     acceptsOldKnown},
    {"server name without NUL", [] { return filledName(reply(), 16 + 44, 40); }, acceptsDevice},
    {"modify name without NUL", [] { return filledName(encodeModify(1, {}), 16 + 36, 40); },
     acceptsModify},
    {"old reply wrong type", [] { return withByte(oldReply(), 4, 0x81); }, acceptsOld},
    {"old reply short",
     [] {
         // Byte 4 is the old type, byte 16 starts the 32-byte name, and 48 starts the 16-byte IP
         // text; "192.168.1" has three parts and 256 is out of range.
         Bytes b = oldReply();
         b.pop_back();
         return b;
     },
     acceptsOld},
    {"old reply name without NUL", [] { return filledName(oldReply(), 16, 32); }, acceptsOld},
    {"old reply ip text not dotted", [] { return oldReplyWithIpText("192.168.1"); }, acceptsOld},
    {"old reply ip part above 255", [] { return oldReplyWithIpText("192.168.1.256"); }, acceptsOld},
    {"old reply ip text without NUL", [] { return filledName(oldReply(), 48, 16); }, acceptsOld},
    {"client header wrong head mark", [] { return withByte(header(), 0, 0x79); }, acceptsHeader},
    {"client header wrong tail mark", [] { return withByte(header(), 87, 0x88); }, acceptsHeader},
    {"client header negative length", [] { return headerWithLength(-1); }, acceptsHeader},
    {"client header length too large", [] { return headerWithLength(kMaxClientPayload + 1); },
     acceptsHeader},
    {"client header short",
     [] {
         // Header cases: head mark at 0 (0x78 changed), tail mark ending at 87, length at 80
         // either negative or one over kMaxClientPayload, or a header one byte short.
         Bytes b = header();
         b.pop_back();
         return b;
     },
     acceptsHeader},
    {"firmware header crc broken", [] { return withByte(firmwareHeader(), 20, 'z'); },
     acceptsFirmware},
    {"firmware wrong magic", [] { return firmwareHeaderResigned(0, 'X'); }, acceptsFirmware},
    {"firmware unknown kind", [] { return firmwareHeaderResigned(4, 3); }, acceptsFirmware},
    {"firmware unknown format", [] { return firmwareHeaderResigned(5, 2); }, acceptsFirmware},
    {"firmware payload above 64 MiB", [] { return firmwareHeaderResigned(11, 0x04); },
     acceptsFirmware},
    {"firmware version without NUL",
     [] {
         // Fills the 32-byte version field at 16 and then re-signs the header, so only the missing
         // NUL is wrong; the CRC-broken case edits byte 20 without re-signing.
         Bytes b = filledName(firmwareHeader(), 16, 32);
         putU32(&b[76], crc32Of(ByteView(b).first(76)));
         return b;
     },
     acceptsFirmware},
    {"client list entries missing",
     [] {
         // Cuts one 48-byte text slot off a channel announcing two entries.
         Bytes b = encodeClientTextList({{"a", "b"}});
         b.resize(b.size() - 48);
         return b;
     },
     acceptsTextList},
    {"client list text without NUL",
     [] { return filledName(encodeClientTextList({{"a"}}), 8, 48); }, acceptsTextList},
    {"client list trailing bytes",
     [] {
         // The address list refuses anything after its last entry; a 2-byte input cannot even hold
         // the 4-byte count.
         Bytes b = encodeClientAddressList({{}});
         b.push_back(0);
         return b;
     },
     acceptsAddressList},
    {"client list truncated count",
     [] {
         return Bytes{1, 0};
     },
     acceptsAddressList},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DamagedInput& input, std::ostream* out) { *out << input.name; }

class DamagedInputTest : public testing::TestWithParam<DamagedInput> {};

// Every case must be refused; its name is printed on failure.
TEST_P(DamagedInputTest, IsDropped) {
    const DamagedInput& input = GetParam();
    EXPECT_FALSE(input.accepts(input.make())) << input.name;
}

INSTANTIATE_TEST_SUITE_P(Wire, DamagedInputTest, testing::ValuesIn(kDamagedInputs),
                         [](const auto& info) {
                             // Test names may contain only letters, digits and underscores, so
                             // every other character in a case name becomes '_'.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(Ipv4Text, StrictDottedQuad) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {{"0.0.0.0", true},     {"255.255.255.255", true}, {"192.168.1.2", true},
                          {"", false},           {"1.2.3", false},          {"1.2.3.4.", false},
                          {"1.2.3.4.5", false},  {"01.2.3.4", false},       {"1.2.3.256", false},
                          {"1.2.3.1000", false}, {" 1.2.3.4", false},       {"1.2.3.4 ", false},
                          {"1..3.4", false},     {"a.b.c.d", false}};
    // Only plain dotted quads with parts 0–255 and no leading zeros, spaces or empty parts are
    // accepted.
    for (const Case& c : cases) EXPECT_EQ(parseIpv4(c.text).has_value(), c.valid) << c.text;
    // Empty text gives the default address instead of being refused.
    EXPECT_EQ(parseOptionalIpv4(""), Ipv4{});
    EXPECT_EQ(formatIpv4(*parseIpv4("10.77.0.255")), "10.77.0.255");
}

TEST(ValueChecks, NetParamsRefusals) {
    NetParams good;
    good.ip = {192, 168, 1, 50};
    good.netmask = {255, 255, 254, 0};
    good.webPort = 80;
    good.dataPort = 5000;
    EXPECT_TRUE(netParamsAcceptable(good));
    auto with = [&](auto change) {
        NetParams p = good;
        change(p);
        return netParamsAcceptable(p);
    };
    EXPECT_FALSE(with([](NetParams& p) { p.ip = {0, 0, 0, 0}; }));
    EXPECT_FALSE(with([](NetParams& p) { p.ip = {255, 1, 1, 1}; }));
    EXPECT_FALSE(with([](NetParams& p) { p.ip = {224, 0, 0, 0}; }));
    EXPECT_TRUE(with([](NetParams& p) { p.ip = {223, 255, 255, 255}; }));
    EXPECT_FALSE(with([](NetParams& p) { p.netmask = {255, 0, 255, 0}; }));
    EXPECT_TRUE(with([](NetParams& p) { p.netmask = {0, 0, 0, 0}; }));
    EXPECT_FALSE(with([](NetParams& p) { p.webPort = 0; }));
    EXPECT_FALSE(with([](NetParams& p) { p.dataPort = 0; }));
}

TEST(ValueChecks, ClockDates) {
    // Leap days: 2024 and 2000 accept 29 February, while 2023 and 1900 do not; then a 31st of
    // April, month 13, a fourth field of 8, hour 24 and minute 60 are refused.
    EXPECT_TRUE(clockIsPossible({2024, 2, 29, 5, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2023, 2, 29, 4, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({1900, 2, 29, 4, 0, 0, 0}));
    EXPECT_TRUE(clockIsPossible({2000, 2, 29, 3, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2024, 4, 31, 1, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2024, 13, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2024, 1, 1, 8, 0, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2024, 1, 1, 1, 24, 0, 0}));
    EXPECT_FALSE(clockIsPossible({2024, 1, 1, 1, 0, 60, 0}));
}

TEST(ValueChecks, RemoteSettingsRanges) {
    // The default settings must be in range; each check resets to the default and changes one
    // field to just past its limit.
    RemoteSettingsValues s;
    EXPECT_TRUE(remoteSettingsInRange(s));
    s.bitrateKbps = 63;
    EXPECT_FALSE(remoteSettingsInRange(s));
    s = {};
    s.frameRate = 31;
    EXPECT_FALSE(remoteSettingsInRange(s));
    s = {};
    s.hue = 101;
    EXPECT_FALSE(remoteSettingsInRange(s));
    s = {};
    s.resolution = 3;
    EXPECT_FALSE(remoteSettingsInRange(s));
}

}  // namespace
