// The client protocol on the data port, the run-time query and the web page,
// against the running simulator.
#include <regex>
#include <thread>

#include "firmware_maker.h"
#include "sandbox_fixture.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::test {
namespace {

using wire::Command;
using wire::Status;

const char* kFleet =
    "mac=00:56:54:00:02:01 ip=192.168.1.10 name=cam data=8000 web=8080 channels=2 runtime=4000 "
    "program=V1.0 program_time=T1 bsp=B1 bsp_time=TB web_version=W1 web_time=TW restart=500 "
    "clients=\"1:192.168.1.2,pc-name;2:10.77.0.9\"\n"
    "mac=00:56:54:00:02:02 ip=192.168.1.11 name=locked user=admin password=s3cret data=9100 "
    "web_version=none client_list=old clients=\"1:192.168.1.2\"\n"
    "mac=00:56:54:00:02:03 ip=192.168.1.12 name=rejects upgrade=reject\n"
    "mac=00:56:54:00:02:04 ip=192.168.1.13 name=breaks upgrade=break\n"
    "mac=00:56:54:00:02:05 ip=192.168.1.14 name=stalls upgrade=stall\n";

class ClientTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The base SetUp can skip the test or fail fatally without stopping this override, so the
        // simulator is started only when neither happened.
        if (!IsSkipped() && !HasFatalFailure()) startSimulator(kFleet);
    }

    // A connection that has logged in with the default credentials.
    std::unique_ptr<TcpProbe> loggedIn(const std::string& ip, uint16_t port = 8000,
                                       const std::string& user = "246135",
                                       const std::string& password = "246135") {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; a failed connect or login is recorded and the probe is still returned,
        // and since TcpProbe reports failures as empty results, later calls on it yield empty
        // optionals.
        auto probe = std::make_unique<TcpProbe>();
        EXPECT_TRUE(probe->connect(ip, port));
        EXPECT_EQ(probe->login(user, password), Status::Done);
        return probe;
    }

    // BEGIN, DATA in 64 KiB pieces, END; the status of the last step answered.
    std::optional<Status> upgrade(TcpProbe& probe, const wire::Bytes& image, uint8_t kindArea = 0) {
        // The first kFirmwareHeaderSize bytes travel with BEGIN, so the image must be at least
        // that long; `kindArea` goes only into BEGIN's first area byte.
        wire::Bytes header(image.begin(), image.begin() + wire::kFirmwareHeaderSize);
        auto begin = probe.call(Command::UpgradeBegin, header, kindArea);
        // Each step stops the upgrade on failure: a status other than Done is passed back as it
        // is, while a call with no answer at all (broken connection or time-out) becomes nullopt,
        // which is how the break fault shows up.
        if (!begin || begin->header.status != Status::Done)
            return begin ? std::optional(begin->header.status) : std::nullopt;
        // Chunk offsets count from the end of the header: the first piece always carries offset 0,
        // each later one 65536 more, and `end` cuts the last piece at the image's end.
        for (size_t offset = wire::kFirmwareHeaderSize; offset < image.size(); offset += 65536) {
            size_t end = std::min(image.size(), offset + 65536);
            auto chunk =
                wire::encodeUpgradeChunk(static_cast<uint32_t>(offset - wire::kFirmwareHeaderSize),
                                         wire::ByteView(image.data() + offset, end - offset));
            auto data = probe.call(Command::UpgradeData, chunk);
            if (!data || data->header.status != Status::Done)
                return data ? std::optional(data->header.status) : std::nullopt;
        }
        // END is sent only once every DATA was Done, and its status is what the caller sees.
        auto end = probe.call(Command::UpgradeEnd);
        return end ? std::optional(end->header.status) : std::nullopt;
    }
};

// GetChannelCount works before login and returns cam's 2 channels; GetVersion is refused until the
// challenge-response login is done.
TEST_F(ClientTest, LoginIsChallengeResponseAndGuardsTheCommands) {
    TcpProbe anonymous;
    ASSERT_TRUE(anonymous.connect("192.168.1.10", 8000));
    auto count = anonymous.call(Command::GetChannelCount);  // needs no login
    ASSERT_TRUE(count);
    EXPECT_EQ(wire::decodeU32(count->payload), 2u);
    auto refused = anonymous.call(Command::GetVersion);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->header.status, Status::NotLoggedIn);
    // A refused request is still answered with its own sequence number; this is the connection's
    // second call, so it carries 2.
    EXPECT_EQ(refused->header.sequence, 2u);

    auto session = loggedIn("192.168.1.10");
    auto version = session->call(Command::GetVersion);
    ASSERT_TRUE(version);
    EXPECT_EQ(wire::decodeVersionInfo(version->payload),
              (wire::VersionInfo{"B1", "V1.0", "TB", "T1"}));

    // Another device's own credentials; the default ones fail there and end the connection.
    loggedIn("192.168.1.11", 9100, "admin", "s3cret");
    // Just above, the logged-in probe returned for the device's own credentials is discarded and
    // destroyed at the end of the statement, so only its login is checked. Here the default
    // credentials are refused and the device closes this connection.
    TcpProbe wrong;
    ASSERT_TRUE(wrong.connect("192.168.1.11", 9100));
    EXPECT_EQ(wrong.login("246135", "246135"), Status::NotLoggedIn);
    EXPECT_TRUE(wrong.closedByPeer());
}

// A proof is bound to the nonce of the connection that asked for it, so reusing it elsewhere must
// fail.
TEST_F(ClientTest, ARecordedLoginIsUselessOnAnotherConnection) {
    TcpProbe first;
    ASSERT_TRUE(first.connect("192.168.1.10", 8000));
    auto challenge = first.call(Command::Challenge);
    ASSERT_TRUE(challenge);
    wire::LoginRequest recorded{
        "246135",
        wire::computeLoginProof(*wire::decodeNonce(challenge->payload), "246135", "246135")};

    TcpProbe replay;
    ASSERT_TRUE(replay.connect("192.168.1.10", 8000));
    // The replaying connection fetches its own challenge first, so its refusal can only come from
    // the proof not matching that nonce, not from a missing challenge.
    ASSERT_TRUE(replay.call(Command::Challenge));
    auto answer = replay.call(Command::Login, wire::encodeLoginRequest(recorded));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.status, Status::NotLoggedIn);
    // On the connection whose nonce it answers, the same proof is good.
    auto late = first.call(Command::Login, wire::encodeLoginRequest(recorded));
    // The refused replay did not spend the first connection's nonce: the proof still logs that
    // connection in.
    ASSERT_TRUE(late);
    EXPECT_EQ(late->header.status, Status::Done);
}

TEST_F(ClientTest, CommandsAnswerWhatTheDeviceHolds) {
    auto cam = loggedIn("192.168.1.10");
    auto web = cam->call(Command::GetWebVersion);
    EXPECT_EQ(wire::decodeWebVersionInfo(web->payload), (wire::WebVersionInfo{"W1", "TW"}));
    auto ex = cam->call(Command::GetConnectIpEx);
    EXPECT_EQ(wire::decodeClientTextList(ex->payload),
              (wire::ClientTextList{{"192.168.1.2", "pc-name"}, {"10.77.0.9"}}));
    auto old = cam->call(Command::GetConnectIp);
    EXPECT_EQ(wire::decodeClientAddressList(old->payload),
              (wire::ClientAddressList{{*wire::parseIpv4("192.168.1.2")},
                                       {*wire::parseIpv4("10.77.0.9")}}));
    // 2024-02-30 is not a real date, so it is Invalid; the same clock with 2024-03-01 is Done.
    EXPECT_EQ(
        cam->call(Command::SyncTime, wire::encodeClock({2024, 2, 30, 6, 1, 2, 3}))->header.status,
        Status::Invalid);
    EXPECT_EQ(
        cam->call(Command::SyncTime, wire::encodeClock({2024, 3, 1, 6, 1, 2, 3}))->header.status,
        Status::Done);
    // 77 is a code no command answers to, and it gets UnknownCommand rather than a dropped
    // connection.
    EXPECT_EQ(cam->call(static_cast<Command>(77))->header.status, Status::UnknownCommand);

    wire::RemoteSettingsValues settings{"LOBBY", 4096, 15, 60, 40, 30, 20, 2};
    EXPECT_EQ(
        cam->call(Command::SetRemoteSettings, wire::encodeRemoteSettings(settings))->header.status,
        Status::Done);
    EXPECT_EQ(wire::decodeRemoteSettings(cam->call(Command::GetRemoteSettings)->payload), settings);
    // Settings round-trip unchanged; a bitrate of 20000 is then refused as Invalid.
    settings.bitrateKbps = 20000;
    EXPECT_EQ(
        cam->call(Command::SetRemoteSettings, wire::encodeRemoteSettings(settings))->header.status,
        Status::Invalid);

    // `locked` has web_version=none, giving NotSupported, and client_list=old, so only the old
    // GetConnectIp exists and the extended query is an unknown command.
    auto locked = loggedIn("192.168.1.11", 9100, "admin", "s3cret");
    EXPECT_EQ(locked->call(Command::GetWebVersion)->header.status, Status::NotSupported);
    EXPECT_EQ(locked->call(Command::GetConnectIpEx)->header.status, Status::UnknownCommand);
    EXPECT_EQ(locked->call(Command::GetConnectIp)->header.status, Status::Done);
}

// The RestoreDefault answer arrives before the device moves to factory settings.
TEST_F(ClientTest, RestoreDefaultAnswersThenMovesToFactoryPortsAndCredentials) {
    auto locked = loggedIn("192.168.1.11", 9100, "admin", "s3cret");
    auto answer = locked->call(Command::RestoreDefault);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.status, Status::Done);
    // Still reachable, on the factory data port with the factory credentials.
    loggedIn("192.168.1.11", 8000);
    // The device was just reachable on data port 8000 with the default credentials. All five fleet
    // devices answer this search; `at` throws if the restored one is missing. The restore keeps
    // the name but resets the data port to 8000 and the web port to 80.
    auto answers = search(5);
    auto restored = wire::decodeDeviceDescription(
        wire::decodeDiscoveryDatagram(answers.at("192.168.1.11").bytes)->payload);
    EXPECT_EQ(restored->serverName, "locked");
    EXPECT_EQ(restored->dataPort, 8000);
    EXPECT_EQ(restored->webPort, 80);
}

// An ITM image replaces the program version at once; a ROM image (web version) is held until
// restart, so the web version stays W1 until then.
TEST_F(ClientTest, ItmTakesEffectAtOnceAndRomAfterARestart) {
    auto cam = loggedIn("192.168.1.10");
    auto itm = sim::makeFirmware({wire::FirmwareKind::Itm, "V2.0", "T2", 150000});
    EXPECT_EQ(upgrade(*cam, itm, uint8_t(wire::FirmwareKind::Itm)), Status::Done);
    EXPECT_EQ(wire::decodeVersionInfo(cam->call(Command::GetVersion)->payload)->programVersion,
              "V2.0");

    auto rom = sim::makeFirmware({wire::FirmwareKind::Rom, "W2", "TW2", 70000});
    EXPECT_EQ(upgrade(*cam, rom), Status::Done);
    EXPECT_EQ(wire::decodeWebVersionInfo(cam->call(Command::GetWebVersion)->payload)->webVersion,
              "W1");

    // The RESTART names cam's MAC from kFleet; the test then waits for the logged answer and for
    // the data port to accept again before logging in anew.
    ASSERT_TRUE(broadcastAndWait(wire::encodeRestart(9, {0x00, 0x56, 0x54, 0x00, 0x02, 0x01})));
    ASSERT_TRUE(sim_->waitForLog("RESTART answered"));
    ASSERT_TRUE(waitUntilAnswering("192.168.1.10", 8000));
    auto after = loggedIn("192.168.1.10");
    EXPECT_EQ(wire::decodeWebVersionInfo(after->call(Command::GetWebVersion)->payload)->webVersion,
              "W2");
}

// A bad CRC, a bad header, and an ITM image announced as ROM in BEGIN's area byte are all
// FirmwareRejected.
TEST_F(ClientTest, BadFirmwareIsRefused) {
    auto cam = loggedIn("192.168.1.10");
    auto badCrc =
        sim::makeFirmware({wire::FirmwareKind::Itm, "V3", "T3", 5000, sim::FirmwareBreak::Crc});
    EXPECT_EQ(upgrade(*cam, badCrc), Status::FirmwareRejected);
    auto badHeader =
        sim::makeFirmware({wire::FirmwareKind::Itm, "V3", "T3", 5000, sim::FirmwareBreak::Header});
    EXPECT_EQ(upgrade(*cam, badHeader), Status::FirmwareRejected);
    auto itm = sim::makeFirmware({wire::FirmwareKind::Itm, "V3", "T3", 5000});
    EXPECT_EQ(upgrade(*cam, itm, uint8_t(wire::FirmwareKind::Rom)), Status::FirmwareRejected);
    // Data out of order.
    wire::Bytes header(itm.begin(), itm.begin() + wire::kFirmwareHeaderSize);
    // A fresh BEGIN succeeds; then the first DATA claims offset 100 instead of 0, which is
    // Invalid, and the running program stays V1.0.
    EXPECT_EQ(cam->call(Command::UpgradeBegin, header)->header.status, Status::Done);
    EXPECT_EQ(cam->call(Command::UpgradeData,
                        wire::encodeUpgradeChunk(100, wire::ByteView(itm).subspan(180, 10)))
                  ->header.status,
              Status::Invalid);
    EXPECT_EQ(wire::decodeVersionInfo(cam->call(Command::GetVersion)->payload)->programVersion,
              "V1.0");
}

// rejects answers the upgrade with FirmwareRejected; breaks drops the connection during DATA, so
// `upgrade` returns nullopt; stalls keeps the connection open and never answers.
TEST_F(ClientTest, UpgradeFaultsRejectBreakAndStall) {
    auto itm = sim::makeFirmware({wire::FirmwareKind::Itm, "V9", "T9", 5000});
    auto rejects = loggedIn("192.168.1.12");
    EXPECT_EQ(upgrade(*rejects, itm), Status::FirmwareRejected);

    auto breaks = loggedIn("192.168.1.13");
    EXPECT_EQ(upgrade(*breaks, itm), std::nullopt);
    EXPECT_TRUE(sim_->waitForLog("192.168.1.13 tcp:8000 UPGRADE_DATA broken"));

    auto stalls = loggedIn("192.168.1.14");
    wire::Bytes header(itm.begin(), itm.begin() + wire::kFirmwareHeaderSize);
    EXPECT_EQ(stalls->call(Command::UpgradeBegin, header)->header.status, Status::Done);
    // DATA is sent by hand with sendAll, because `call` would wait for an answer the stalling
    // device never sends.
    wire::ClientHeader data;
    data.command = Command::UpgradeData;
    // The chunk starts at image byte 80 with offset 0; only BEGIN was answered before it.
    ASSERT_TRUE(stalls->sendAll(wire::encodeClientMessage(
        data, wire::encodeUpgradeChunk(0, wire::ByteView(itm).subspan(80, 1000)))));
    ASSERT_TRUE(sim_->waitForLog("192.168.1.14 tcp:8000 UPGRADE_DATA stalled"));
    EXPECT_FALSE(stalls->readExactly(1, 0ms));  // no answer, no close
    // Stopping with that connection still open lets go of it before the
    // devices it points at (a sanitizer build tells when not).
    EXPECT_EQ(sim_->stop(), 0);
}

TEST_F(ClientTest, WhatClientsSendCannotBendTheLogOrTheMemory) {
    // A user name with a line break: still one line per event in the log.
    TcpProbe forger;
    ASSERT_TRUE(forger.connect("192.168.1.10", 8000));
    EXPECT_EQ(forger.login("x\n0.0 forged", "246135"), Status::NotLoggedIn);
    ASSERT_TRUE(sim_->waitForLog("LOGIN refused"));
    // Every log line must be seconds with three decimals, a 17-character MAC, an IP, proto:port
    // and two more words. The text after the injected line break, "0.0 forged", would fail this on
    // its own line: it has only one decimal and no MAC.
    const std::regex event(R"(^[0-9]+\.[0-9]{3} [0-9a-f:]{17} [0-9.]+ (udp|tcp):[0-9]+ \S+ \S+.*)");
    for (const auto& line : sim_->logLines()) EXPECT_TRUE(std::regex_match(line, event)) << line;

    // A request line that never ends is cut off at the page's limit, not
    // buffered for as long as the client keeps sending.
    TcpProbe endless;
    ASSERT_TRUE(endless.connect("192.168.1.10", 8080));
    // 60000 bytes with no line end. The send may fail partway when the page has already reset the
    // connection, so its result is ignored; only the close is checked.
    std::string get = "GET /" + std::string(60000, 'a');
    endless.sendAll(wire::Bytes(get.begin(), get.end()));  // may meet the reset already
    EXPECT_TRUE(endless.closedByPeer(1s));
}

TEST_F(ClientTest, RunTimeQueryAndWebPage) {
    TcpProbe runTime;
    ASSERT_TRUE(runTime.connect("192.168.1.10", 3001));
    wire::ClientHeader request;
    request.command = Command::RunTime;
    ASSERT_TRUE(runTime.sendAll(wire::encodeClientMessage(request, {})));
    // 92 bytes: an 88-byte client header followed by the 4-byte run time.
    auto reply = runTime.readExactly(92);
    ASSERT_TRUE(reply);
    auto header = wire::decodeClientHeader(wire::ByteView(*reply).first(88));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->command, Command::RunTime);
    EXPECT_EQ(header->payloadLength, 4);
    int32_t seconds = *wire::decodeI32(wire::ByteView(*reply).subspan(88));
    // cam starts at runtime=4000, and this allows up to 60 s of test run time since then; the port
    // closes after one answer.
    EXPECT_GE(seconds, 4000);
    EXPECT_LE(seconds, 4060);
    EXPECT_TRUE(runTime.closedByPeer());

    TcpProbe web;
    ASSERT_TRUE(web.connect("192.168.1.10", 8080));
    std::string get = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_TRUE(web.sendAll(wire::Bytes(get.begin(), get.end())));
    std::string page;
    while (auto byte = web.readExactly(1, 1s)) page += char((*byte)[0]);
    // rfind with position 0 only matches at the start, so this checks that the page begins with
    // the status line. The page is read one byte per call until nothing arrives within 1 s or the
    // peer closes.
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK", 0), 0u);
    for (const char* part : {"<h1>cam</h1>", "V1.0", "W1", "00:56:54:00:02:01"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace vistrek::test
