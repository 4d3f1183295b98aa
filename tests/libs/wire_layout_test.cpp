// Message layouts: round trips, and bytes at the offsets docs/protocol.md
// gives (a round trip alone would not notice two symmetric offset mistakes).
#include <gtest/gtest.h>
#include <zlib.h>

#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/discovery_messages.h"
#include "vistrek/wire/firmware.h"
#include "vistrek/wire/login_proof.h"
#include "vistrek/wire/password_seal.h"

using namespace vistrek::wire;

namespace {

// Distinct values in every field, so a misplaced offset shows up: dataPort 0xBEEF has different
// low and high bytes, channelCount is negative to test signed encoding, and the 39-character name
// fills its field up to the terminator.
DeviceDescription sampleDevice() {
    DeviceDescription d;
    d.mac = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
    d.deviceType = 2;
    d.channelCount = -3;
    d.ip = {192, 168, 1, 20};
    d.netmask = {255, 255, 255, 0};
    d.gateway = {192, 168, 1, 1};
    d.multicastIp = {234, 5, 6, 7};
    d.dns = {8, 8, 4, 4};
    d.webPort = 80;
    d.dataPort = 0xBEEF;
    d.multicastPort = 5000;
    d.serverName = std::string(39, 'n');
    return d;
}

TEST(PasswordSeal, MatchesIndependentHmacOfDocumentedLayout) {
    // Sealed field, then MAC, for nonce 32 zero bytes, user "u", current
    // password "key", new "n3w-Secret!"; computed once with python hmac.
    const Bytes expected = {0x0c, 0xc9, 0x9f, 0x7e, 0xdf, 0xa1, 0x40, 0xf9, 0x3e, 0x4b, 0x12,
                            0xaf, 0x64, 0xca, 0xb5, 0x8a, 0x1d, 0x22, 0xa1, 0x88, 0x07, 0xf1,
                            0x23, 0x8e, 0xc3, 0xf1, 0x19, 0x50, 0x21, 0xb1, 0x68, 0x41, 0x8b,
                            0x98, 0xc2, 0xef, 0xe2, 0x76, 0x31, 0xb4, 0xb0, 0xdc, 0xf5, 0xbd,
                            0x4c, 0x55, 0x89, 0xe1, 0x2e, 0x80, 0x5d, 0x5b, 0x49, 0xe2, 0xf4,
                            0x99, 0x7b, 0x11, 0x80, 0xeb, 0xe1, 0x19, 0x44, 0xcb};
    // Compares the whole sealed output byte for byte, so any change to field order, padding or
    // where the MAC sits changes the result.
    EXPECT_EQ(sealNewPassword(Nonce{}, "u", "key", "n3w-Secret!"), expected);
}

// Each refusal alters exactly one input (nonce, user, current password, one bit of the seal, or
// one byte cut off the end), and each must make openNewPassword return nullopt.
TEST(PasswordSeal, OpensOnlyWithTheSameNonceUserAndKeyAndUntouched) {
    Nonce nonce{};
    nonce[3] = 7;
    const Bytes sealed = sealNewPassword(nonce, "246135", "246135", "n3w-Secret!");
    EXPECT_EQ(openNewPassword(nonce, "246135", "246135", sealed), "n3w-Secret!");
    Nonce otherNonce = nonce;
    otherNonce[0] = 1;
    Bytes flipped = sealed;
    flipped[5] ^= 1;
    EXPECT_EQ(openNewPassword(otherNonce, "246135", "246135", sealed), std::nullopt);
    EXPECT_EQ(openNewPassword(nonce, "admin", "246135", sealed), std::nullopt);
    EXPECT_EQ(openNewPassword(nonce, "246135", "wrong-key", sealed), std::nullopt);
    EXPECT_EQ(openNewPassword(nonce, "246135", "246135", flipped), std::nullopt);
    EXPECT_EQ(openNewPassword(nonce, "246135", "246135", ByteView(sealed).first(63)), std::nullopt);
}

}  // namespace

TEST(DiscoveryLayout, SearchReplyRoundTripAndOffsets) {
    const DeviceDescription device = sampleDevice();
    const Bytes bytes = encodeSearchReply(0xA1B2C3D4, device);
    // 100 bytes = 16-byte datagram header + 84-byte description; byte 12 holds that 84.
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VTDS");
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[5], 2);
    // 0xA1B2C3D4 stored least significant byte first puts 0xD4 at offset 8.
    EXPECT_EQ(bytes[8], 0xD4);  // transaction, little-endian
    EXPECT_EQ(bytes[12], 84);   // payload length
    EXPECT_EQ(bytes[16 + 3], 0xaa);
    EXPECT_EQ(bytes[16 + 8], 2);      // device type
    // -3 in two's complement has low byte 0xFD.
    EXPECT_EQ(bytes[16 + 12], 0xFD);  // -3
    EXPECT_EQ(bytes[16 + 16], 192);   // ip, first octet first
    EXPECT_EQ(bytes[16 + 38], 0xEF);  // data port low byte
    EXPECT_EQ(bytes[16 + 44], 'n');
    // The name field runs from payload offset 44 to 83: 39 'n' characters fill 44..82 and the NUL
    // lands at 83.
    EXPECT_EQ(bytes[16 + 83], 0);  // name terminator

    // Decoding the same bytes must give back a device equal to the one encoded, field for field.
    auto datagram = decodeDiscoveryDatagram(bytes);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->type, DiscoveryType::SearchReply);
    EXPECT_EQ(datagram->transaction, 0xA1B2C3D4u);
    EXPECT_EQ(decodeDeviceDescription(datagram->payload), device);
}

TEST(DiscoveryLayout, RequestsAndAcksRoundTrip) {
    const Bytes search = encodeSearch(7);
    EXPECT_EQ(search.size(), 100u);  // as large as the answer: no amplification

    NetParams params;
    params.mac = {1, 2, 3, 4, 5, 6};
    params.ip = {10, 77, 0, 9};
    params.netmask = {255, 255, 0, 0};
    params.webPort = 8080;
    params.dataPort = 9000;
    params.multicastPort = 1;
    params.serverName = "cam";
    const Bytes modify = encodeModify(9, params);
    // 16-byte header plus a 76-byte NetParams payload; the IP starts at payload offset 8, the web
    // port at 28 and the name at 36.
    ASSERT_EQ(modify.size(), 16u + 76u);
    EXPECT_EQ(modify[16 + 8], 10);
    EXPECT_EQ(modify[16 + 28], 0x90);  // web port 8080 = 0x1F90
    EXPECT_EQ(modify[16 + 36], 'c');
    EXPECT_EQ(decodeNetParams(decodeDiscoveryDatagram(modify)->payload), params);

    // The second Ack field is written right after the 6-byte MAC, at payload offset 6.
    const Ack ack{params.mac, 1};
    const Bytes ackBytes = encodeAck(DiscoveryType::RestartAck, 3, ack);
    EXPECT_EQ(ackBytes[16 + 6], 1);
    auto ackDatagram = decodeDiscoveryDatagram(ackBytes);
    EXPECT_EQ(ackDatagram->type, DiscoveryType::RestartAck);
    EXPECT_EQ(decodeAck(ackDatagram->payload), ack);

    // A RESTART payload carries only the MAC, so decoding must return exactly params.mac.
    EXPECT_EQ(decodeRestartPayload(decodeDiscoveryDatagram(encodeRestart(4, params.mac))->payload),
              params.mac);
}

// The spread rides in the padding, where older devices look at nothing;
// KNOWN lists of either dialect fit one Ethernet frame and draw no answer.
TEST(DiscoveryLayout, SearchSpreadAndKnownListsInBothDialects) {
    // Spread 0x1234 is stored low byte first at 16..17; the remaining 82 bytes up to 100 must stay
    // zero.
    const Bytes search = encodeSearch(7, 0x1234);
    ASSERT_EQ(search.size(), 100u);
    EXPECT_EQ(search[16], 0x34);
    EXPECT_EQ(search[17], 0x12);
    EXPECT_EQ(Bytes(search.begin() + 18, search.end()), Bytes(82, 0));
    EXPECT_EQ(decodeSearchRequest(decodeDiscoveryDatagram(search)->payload), SearchRequest{0x1234});

    // The old dialect's search is 104 bytes, with its id at 8 and its second field from offset 12,
    // both low byte first.
    const Bytes oldSearch = encodeOldSearch({0xA1B2C3D4, 500});
    ASSERT_EQ(oldSearch.size(), 104u);
    EXPECT_EQ(oldSearch[8], 0xD4);   // search id
    EXPECT_EQ(oldSearch[12], 0xF4);  // 500 = 0x01F4
    EXPECT_EQ(decodeOldSearch(oldSearch), (OldSearchRequest{0xA1B2C3D4, 500}));

    // A list at the per-datagram maximum; each entry puts its index in the last MAC byte and the
    // last IP byte, so reordered or shifted entries fail the comparison.
    std::vector<KnownAnswer> full(kMaxKnownPerDatagram);
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = {{2, 0, 0, 0, 0, static_cast<std::uint8_t>(i)},
                   {10, 78, 0, static_cast<std::uint8_t>(i)}};
    const Bytes known = encodeKnown(9, full);
    // 16-byte header + 4-byte count field + 10 bytes per entry (6 MAC + 4 IP).
    EXPECT_EQ(known.size(), 16u + 4 + 10 * kMaxKnownPerDatagram);
    EXPECT_LE(known.size(), 1472u) << "one Ethernet frame";
    EXPECT_EQ(known[5], 9);
    // The length field at 12 counts only the payload, not the 16-byte header.
    EXPECT_EQ(getU16(&known[12]), known.size() - 16);
    EXPECT_EQ(getU16(&known[16]), kMaxKnownPerDatagram);
    // 20 skips the header and the count, 10 skips the first entry, and 5 reaches the last MAC
    // byte, which holds index 1.
    EXPECT_EQ(known[20 + 10 + 5], 1);  // second entry's last MAC byte
    auto datagram = decodeDiscoveryDatagram(known);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->type, DiscoveryType::Known);
    EXPECT_EQ(decodeKnown(datagram->payload), full);

    // Three entries in the old dialect: 16-byte header + 3 × 10 bytes, with the count at offset
    // 12.
    const Bytes oldKnown = encodeOldKnown(0xA1B2C3D4, std::span(full).first(3));
    ASSERT_EQ(oldKnown.size(), 16u + 30);
    EXPECT_EQ(oldKnown[4], 0x83);
    EXPECT_EQ(oldKnown[12], 3);
    EXPECT_EQ(decodeOldKnown(oldKnown), (OldKnown{0xA1B2C3D4, {full.begin(), full.begin() + 3}}));
    // isOldSearch must reject old-dialect datagrams of any other type, such as this KNOWN list.
    EXPECT_FALSE(isOldSearch(oldKnown));
}

TEST(DiscoveryLayout, DetectRoundTripAndOffsets) {
    // The two range values sit at 16 and 18 as 16-bit fields, followed by 8 reserved zero bytes,
    // giving 28 bytes in all.
    const DetectRange range{10, 4000};
    const Bytes request = encodeDetect(5, range);
    ASSERT_EQ(request.size(), 28u);
    EXPECT_EQ(request[5], 7);
    EXPECT_EQ(request[12], 12);  // payload length
    EXPECT_EQ(request[16], 10);
    EXPECT_EQ(request[18], 0xA0);  // 4000 = 0x0FA0
    EXPECT_EQ(request[19], 0x0F);
    EXPECT_EQ(Bytes(request.begin() + 20, request.end()), Bytes(8, 0));  // reserved
    EXPECT_EQ(decodeDetectRange(decodeDiscoveryDatagram(request)->payload), range);

    // -7 at 16 encodes as 0xF9; the other three fields sit at 20, 22 and 24, and 3000 is written
    // low byte first as 0xB8.
    const DetectOutcome outcome{-7, 12, 20, 3000};
    const Bytes reply = encodeDetectReply(6, outcome);
    ASSERT_EQ(reply.size(), 28u);
    EXPECT_EQ(reply[5], 8);
    EXPECT_EQ(reply[16], 0xF9);  // -7
    EXPECT_EQ(reply[20], 12);    // bad point count
    EXPECT_EQ(reply[22], 20);
    EXPECT_EQ(reply[24], 0xB8);  // 3000 = 0x0BB8
    EXPECT_EQ(decodeDetectOutcome(decodeDiscoveryDatagram(reply)->payload), outcome);
}

// No request may draw a longer answer, whoever sent it and however it was
// addressed: a forged source must not turn a device into an amplifier.
TEST(DiscoveryLayout, NoAnswerIsLongerThanItsRequest) {
    // sampleDevice has the longest name, so it gives the largest search reply.
    DeviceDescription longest = sampleDevice();
    const struct {
        const char* exchange;
        Bytes request, answer;
    } exchanges[] = {
        {"search", encodeSearch(1), encodeSearchReply(1, longest)},
        {"modify", encodeModify(2, {}), encodeAck(DiscoveryType::ModifyAck, 2, {})},
        {"restart", encodeRestart(3, {}), encodeAck(DiscoveryType::RestartAck, 3, {})},
        {"detect", encodeDetect(4, {}), encodeDetectReply(4, {})},
        {"older search", encodeOldSearch(), encodeOldSearchReply({})},
    };
    // Each answer, including the largest, must be no longer than the request that draws it.
    for (const auto& e : exchanges) EXPECT_LE(e.answer.size(), e.request.size()) << e.exchange;
}

// Old search and its reply are both 104 bytes and differ in the type byte at 4: 0x81 for the
// search, 0x82 for the reply.
TEST(DiscoveryLayout, OldDialectRoundTripAndOffsets) {
    const Bytes request = encodeOldSearch();
    ASSERT_EQ(request.size(), 104u);
    EXPECT_EQ(request[4], 0x81);
    EXPECT_TRUE(isOldSearch(request));

    OldDeviceDescription device;
    device.mac = {9, 8, 7, 6, 5, 4};
    device.webPort = 81;
    device.serverName = std::string(31, 'o');
    device.ip = {255, 255, 255, 255};
    device.netmask = {255, 255, 255, 0};
    device.gateway = {0, 0, 0, 0};
    device.dataPort = 5001;
    device.deviceType = 1;
    device.channelCount = 16;
    const Bytes reply = encodeOldSearchReply(device);
    ASSERT_EQ(reply.size(), 104u);
    EXPECT_EQ(reply[4], 0x82);
    // The old reply keeps the IP as NUL-terminated dotted text at 48; here 15 characters plus the
    // NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[48])), "255.255.255.255");
    EXPECT_EQ(reply[99], 16);
    EXPECT_EQ(decodeOldSearchReply(reply), device);
    EXPECT_FALSE(isOldSearch(reply));
}

// An 88-byte header: 4-byte head mark, 64-byte area, 2-byte command at 68, 14 zero bytes
// (including the length field at 80), and the 4-byte tail mark at 84.
TEST(ClientLayout, RunTimeQueryHeaderMatchesDocumentedBytes) {
    ClientHeader header;
    header.command = Command::RunTime;
    const auto bytes = encodeClientHeader(header);
    Bytes expected = {0x78, 0xB6, 0x3A, 0x12};
    expected.resize(4 + 64, 0);
    expected.insert(expected.end(), {0x2B, 0x01});
    expected.resize(expected.size() + 14, 0);
    expected.insert(expected.end(), {0x21, 0xD3, 0x6C, 0x87});
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

// Fills every settable field with non-default values and uses the largest allowed payload.
TEST(ClientLayout, HeaderAndMessageRoundTrip) {
    ClientHeader header;
    header.command = Command::UpgradeData;
    header.status = Status::Busy;
    header.sequence = 0x01020304;
    header.area[0] = 0x55;
    header.area[63] = 0x66;
    const Bytes payload(kMaxClientPayload, 0x5A);
    const Bytes message = encodeClientMessage(header, payload);
    ASSERT_EQ(message.size(), kClientHeaderSize + payload.size());
    auto decoded = decodeClientHeader(ByteView(message).first(kClientHeaderSize));
    ASSERT_TRUE(decoded);
    // encodeClientMessage writes the payload length itself, so the expected header takes that
    // value before the comparison.
    header.payloadLength = kMaxClientPayload;
    EXPECT_EQ(*decoded, header);
}

TEST(ClientLayout, PayloadsRoundTrip) {
    // A 19-character user name plus its NUL fills the 20-byte user field.
    const LoginRequest login{"admin_user_19_chars", computeLoginProof({}, "a", "b")};
    EXPECT_EQ(decodeLoginRequest(encodeLoginRequest(login)), login);

    // Four 50-byte text fields make 200 bytes; offset 50 is the first character of the second
    // field, and 49 characters plus a NUL fill it.
    const VersionInfo version{"bsp 1", std::string(49, 'p'), "2024-01-02", "now"};
    const Bytes versionBytes = encodeVersionInfo(version);
    ASSERT_EQ(versionBytes.size(), 200u);
    EXPECT_EQ(versionBytes[50], 'p');
    EXPECT_EQ(decodeVersionInfo(versionBytes), version);

    const WebVersionInfo web{"web 3", "yesterday"};
    EXPECT_EQ(decodeWebVersionInfo(encodeWebVersionInfo(web)), web);

    const Clock clock{2024, 2, 29, 5, 23, 59, 58};
    const Bytes clockBytes = encodeClock(clock);
    // Year 2024 = 0x07E8, written low byte first, then two zero bytes, then the remaining six
    // fields one byte each.
    EXPECT_EQ(clockBytes, (Bytes{0xE8, 0x07, 0, 0, 2, 29, 5, 23, 59, 58}));
    EXPECT_EQ(decodeClock(clockBytes), clock);

    const RemoteSettingsValues settings{"OSD", 16384, 30, 0, 100, 7, 8, 2};
    const Bytes settingsBytes = encodeRemoteSettings(settings);
    ASSERT_EQ(settingsBytes.size(), 44u);
    // Bitrate is written low byte first from offset 32, so 0x4000 puts 0x40 at 33.
    EXPECT_EQ(settingsBytes[33], 0x40);  // 16384 = 0x4000
    EXPECT_EQ(settingsBytes[41], 2);
    EXPECT_EQ(decodeRemoteSettings(settingsBytes), settings);

    const Bytes data = {1, 2, 3};
    const Bytes chunkBytes = encodeUpgradeChunk(0x10000, data);
    // chunk->data points into chunkBytes, so chunkBytes must outlive chunk.
    auto chunk = decodeUpgradeChunk(chunkBytes);  // views into chunkBytes
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->offset, 0x10000u);
    EXPECT_EQ(Bytes(chunk->data.begin(), chunk->data.end()), data);
    EXPECT_EQ(decodeU32(encodeU32(64)), 64u);
    EXPECT_EQ(decodeI32(encodeI32(-5)), -5);
}

TEST(ClientLayout, ClientListsRoundTrip) {
    // Fills both the first and the last of kMaxChannelsEx channels: a 47-character text that fills
    // a 48-byte slot, and a channel holding the most clients, which checks that the largest list
    // stays within kMaxClientPayload.
    ClientTextList texts(kMaxChannelsEx);
    texts[0] = {"192.168.1.2", std::string(47, 'x')};
    texts[63] = std::vector<std::string>(kMaxClientsPerChannel, "fe80::1");
    const Bytes textBytes = encodeClientTextList(texts);
    EXPECT_LE(textBytes.size(), static_cast<std::size_t>(kMaxClientPayload));
    EXPECT_EQ(decodeClientTextList(textBytes), texts);

    const ClientAddressList addresses = {{{192, 168, 1, 2}}, {}, {{10, 0, 0, 1}, {10, 0, 0, 2}}};
    const Bytes addressBytes = encodeClientAddressList(addresses);
    // 4-byte channel count + one 4-byte client count per channel (3) + 4 bytes per address (3);
    // byte 8 is the first address's first octet.
    EXPECT_EQ(addressBytes.size(), 4u + 3 * 4 + 3 * 4);
    EXPECT_EQ(addressBytes[8], 192);
    EXPECT_EQ(decodeClientAddressList(addressBytes), addresses);
}

// The decoder caps announced counts at what the format holds, and a negative count consumes
// nothing, so the bytes that follow still decode as the next channel.
TEST(ClientLayout, ClientListCountsAreClamped) {
    // Negative channel count: no channels.
    EXPECT_EQ(decodeClientAddressList(encodeI32(-4)), ClientAddressList{});
    // 17 channels announced, but the old list holds 16: only 16 follow.
    ClientAddressList sixteen(kMaxChannelsOld);
    // Overwrites the channel count in an encoded 16-channel list; only 16 channels' data follow
    // it.
    Bytes bytes = encodeClientAddressList(sixteen);
    putI32(bytes.data(), 17);
    EXPECT_EQ(decodeClientAddressList(bytes), sixteen);
    // 25 clients announced; 20 entries follow.
    ClientAddressList full = {std::vector<Ipv4>(kMaxClientsPerChannel, Ipv4{1, 2, 3, 4})};
    // The first client count sits at 4, right after the channel count.
    bytes = encodeClientAddressList(full);
    putI32(&bytes[4], 25);
    EXPECT_EQ(decodeClientAddressList(bytes), full);
    // A negative client count consumes no entries.
    bytes = encodeClientAddressList({{}, {}});
    putI32(&bytes[4], -1);
    EXPECT_EQ(decodeClientAddressList(bytes), (ClientAddressList{{}, {}}));
}

// 1080 = 80-byte header + 1000-byte payload. Header: magic 0..3, kind 4, format 5, payload size 8,
// payload CRC 12, version text 16, time text 48, header CRC 76 over the first 76 bytes.
TEST(FirmwareLayout, ImageRoundTripAndOffsets) {
    const Bytes payload(1000, 0x3C);
    const Bytes image =
        makeFirmwareImage(FirmwareKind::Itm, "v2.0.1", "2024-05-06 07:08:09", payload);
    ASSERT_EQ(image.size(), 1080u);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "VTFW");
    EXPECT_EQ(image[4], 2);
    EXPECT_EQ(image[5], 1);
    EXPECT_EQ(getU32(&image[8]), 1000u);
    EXPECT_EQ(getU32(&image[12]), crc32Of(payload));
    EXPECT_EQ(image[16], 'v');
    EXPECT_EQ(image[48], '2');
    EXPECT_EQ(getU32(&image[76]), crc32Of(ByteView(image).first(76)));

    auto header = decodeFirmwareHeader(ByteView(image).first(kFirmwareHeaderSize));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, FirmwareKind::Itm);
    EXPECT_EQ(header->version, "v2.0.1");
    EXPECT_TRUE(firmwarePayloadMatches(*header, ByteView(image).subspan(kFirmwareHeaderSize)));
    Bytes damaged = payload;
    damaged[500] ^= 1;
    EXPECT_FALSE(firmwarePayloadMatches(*header, damaged));
    // A payload one byte short must fail even though every byte present matches.
    EXPECT_FALSE(firmwarePayloadMatches(*header, ByteView(payload).first(999)));
}

TEST(FirmwareLayout, CrcIsZlibsAndContinuesAcrossPieces) {
    const std::string check = "123456789";
    const Bytes bytes(check.begin(), check.end());
    EXPECT_EQ(crc32Of(bytes), 0xCBF43926u);  // the CRC-32 check value
    // Devices and the library add chunk after chunk to one running value.
    EXPECT_EQ(crc32Update(crc32Of(ByteView(bytes).first(4)), ByteView(bytes).subspan(4)),
              crc32Of(bytes));
    // An empty piece leaves the running CRC unchanged.
    EXPECT_EQ(crc32Update(crc32Of(bytes), {}), crc32Of(bytes));
}

TEST(FirmwareLayout, FastCrcAgreesWithZlibForEveryLengthAndAlignment) {
    // Linear congruential fill from a fixed seed: the same pseudo-random bytes on every run.
    Bytes data(70'000);
    std::uint32_t seed = 12345;
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    // zlib's crc32 called directly is the reference value.
    auto reference = [](std::uint32_t crc, ByteView bytes) {
        return static_cast<std::uint32_t>(
            ::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
    };
    // Around the 64-byte fold and 16-byte step boundaries, from every alignment.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        // 16 start offsets × sizes 0–299 cover every tail length around the step boundaries; the
        // non-zero start value also tests how an existing running CRC is carried.
        for (std::size_t size = 0; size < 300; ++size) {
            const ByteView piece = ByteView(data).subspan(offset, size);
            ASSERT_EQ(crc32Update(0xA5A5A5A5u, piece), reference(0xA5A5A5A5u, piece))
                << "offset " << offset << " size " << size;
        }
    }
    // Large pieces starting at offset 1, both on and off a 64 KiB multiple.
    for (std::size_t size : {65'536u, 65'540u, 69'999u}) {
        const ByteView piece = ByteView(data).subspan(1, size);
        EXPECT_EQ(crc32Of(piece), reference(0, piece)) << size;
    }
}

// Changing any single input (the last nonce byte, the user or the password) must change the proof;
// two fresh nonces must differ.
TEST(LoginProof, DependsOnEveryInput) {
    Nonce nonce{};
    nonce[0] = 1;
    const LoginProof proof = computeLoginProof(nonce, "246135", "246135");
    Nonce otherNonce = nonce;
    otherNonce[31] = 9;
    EXPECT_TRUE(loginProofsEqual(proof, computeLoginProof(nonce, "246135", "246135")));
    EXPECT_FALSE(loginProofsEqual(proof, computeLoginProof(otherNonce, "246135", "246135")));
    EXPECT_FALSE(loginProofsEqual(proof, computeLoginProof(nonce, "246136", "246135")));
    EXPECT_FALSE(loginProofsEqual(proof, computeLoginProof(nonce, "246135", "246136")));
    EXPECT_NE(randomNonce(), randomNonce());
}

TEST(LoginProof, MatchesIndependentHmacOfDocumentedMessage) {
    // HMAC-SHA256(key "key", 32 zero bytes ‖ "u" + 19 NULs ‖ "vistrek-login"),
    // computed once with a separate tool (python hmac).
    const LoginProof proof = computeLoginProof(Nonce{}, "u", "key");
    const Bytes expected = {0xbf, 0x3a, 0x7c, 0x99, 0x43, 0xe5, 0x80, 0x88, 0xf2, 0x04, 0x13,
                            0x32, 0xe0, 0x15, 0x01, 0xf0, 0x62, 0xe9, 0x2b, 0x23, 0xc3, 0x44,
                            0x2c, 0xad, 0x6d, 0x4d, 0xca, 0xff, 0x20, 0x9b, 0x61, 0x19};
    EXPECT_EQ(Bytes(proof.begin(), proof.end()), expected);
}
