// Discovery and management over UDP, against the running simulator.
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

#include "sandbox_fixture.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::test {
namespace {

// Builds MODIFY parameters with a /24 mask and the name "moved", which a later search reads back
// to prove the change took effect.
wire::NetParams paramsFor(const wire::Mac& mac, const std::string& ip, uint16_t web,
                          uint16_t data) {
    wire::NetParams params;
    params.mac = mac;
    params.ip = *wire::parseIpv4(ip);
    params.netmask = *wire::parseIpv4("255.255.255.0");
    params.webPort = web;
    params.dataPort = data;
    params.serverName = "moved";
    return params;
}

// The MAC of the first device in the fleets below (00:56:54:00:01:01).
const wire::Mac kCamera = {0x00, 0x56, 0x54, 0x00, 0x01, 0x01};

using DiscoveryTest = SandboxTest;

TEST_F(DiscoveryTest, SearchIsAnsweredByEveryListeningDeviceFromItsOwnAddress) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=cam-a type=server channels=4 gw=192.168.1.1 "
        "mcast=239.0.0.1 dns=192.168.1.1 web=8080 data=8000 mport=9000\n"
        "mac=00:56:54:00:01:02 ip=10.77.0.5 name=foreign type=decoder channels=1 "
        "mask=255.255.255.0\n"
        "mac=00:56:54:00:01:03 ip=192.168.1.14 name=slow delay=300\n"
        "mac=00:56:54:00:01:04 ip=192.168.1.15 name=noisy garbage\n"
        "mac=00:56:54:00:01:05 ip=192.168.1.16 name=mute silent\n");
    // The second argument is the transaction, which the reply must echo.
    auto answers = search(4, 0xABCD1234);  // all but the silent one

    ASSERT_EQ(answers.count("192.168.1.10"), 1u);
    auto camera = wire::decodeDiscoveryDatagram(answers["192.168.1.10"].bytes);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->type, wire::DiscoveryType::SearchReply);
    EXPECT_EQ(camera->transaction, 0xABCD1234u);
    wire::DeviceDescription expected{kCamera,
                                     1,
                                     4,
                                     *wire::parseIpv4("192.168.1.10"),
                                     *wire::parseIpv4("255.255.255.0"),
                                     *wire::parseIpv4("192.168.1.1"),
                                     *wire::parseIpv4("239.0.0.1"),
                                     *wire::parseIpv4("192.168.1.1"),
                                     8080,
                                     8000,
                                     9000,
                                     "cam-a"};
    EXPECT_EQ(wire::decodeDeviceDescription(camera->payload), expected);
    // Replies leave from the discovery port itself.
    EXPECT_EQ(answers["192.168.1.10"].port, wire::kDiscoveryPort);

    // The foreign subnet hears the limited broadcast and answers from its own address.
    ASSERT_EQ(answers.count("10.77.0.5"), 1u);
    auto foreign = wire::decodeDiscoveryDatagram(answers["10.77.0.5"].bytes);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(wire::decodeDeviceDescription(foreign->payload)->deviceType, 2);

    ASSERT_EQ(answers.count("192.168.1.14"), 1u);
    // delay=300 holds the answer back; 10 ms of slack allows for timing resolution.
    EXPECT_GE(answers["192.168.1.14"].after, 290ms);
    ASSERT_EQ(answers.count("192.168.1.15"), 1u);
    // The `garbage` device answers, but with bytes that do not decode as a discovery datagram.
    EXPECT_FALSE(wire::decodeDiscoveryDatagram(answers["192.168.1.15"].bytes));
    EXPECT_EQ(answers.count("192.168.1.16"), 0u);
    EXPECT_TRUE(sim_->waitForLog("192.168.1.16 udp:47800 SEARCH off"));

    // No reply is over 100 bytes, so a short request cannot draw a much larger answer.
    for (auto& [from, datagram] : answers) {
        EXPECT_LE(datagram.bytes.size(), 100u) << from << " amplifies";
    }
    EXPECT_TRUE(sim_->waitForLog("192.168.1.15 udp:47800 SEARCH garbage"));
}

TEST_F(DiscoveryTest, ShortOrMalformedRequestsGetNoAnswer) {
    // A short measurement: an accepted DETECT would be answered within the window.
    startSimulator("mac=00:56:54:00:01:01 ip=192.168.1.10 name=cam measure=50\n");
    // Takes the bytes by value, so every case edits its own copy and goodSearch and goodDetect
    // stay intact.
    auto edited = [](wire::Bytes bytes, auto edit) {
        edit(bytes);
        return bytes;
    };
    const wire::Bytes goodSearch = wire::encodeSearch(5);
    const wire::Bytes goodDetect = wire::encodeDetect(6, {0, 500});
    const char* everyone = "255.255.255.255";
    const char* camera = "192.168.1.10";
    const struct {
        const char* name;
        wire::Bytes request;
        const char* to;
    } cases[] = {
        {"search one byte short", edited(goodSearch, [](auto& b) { b.pop_back(); }), everyone},
        {"search wrong magic", edited(goodSearch, [](auto& b) { b[0] = 'X'; }), everyone},
        {"search one byte long", edited(goodSearch, [](auto& b) { b.push_back(0); }), everyone},
        // DETECT shorter than its answer, even sent to the device alone.
        {"detect with an 8-byte payload",
         edited(goodDetect,
                [](auto& b) {
                    // Cuts the packet to 24 bytes and writes 8 into byte 12, giving the case the
                    // name calls a DETECT with an 8-byte payload.
                    b.resize(24);
                    b[12] = 8;
                }),
         camera},
        {"detect without its reserved bytes", edited(goodDetect, [](auto& b) { b.resize(24); }),
         camera},
        {"detect one byte short", edited(goodDetect, [](auto& b) { b.pop_back(); }), camera},
    };
    // A new probe for each case. The fence is a SEARCH to the same device and is handled after the
    // bad request, so an empty result means the bad request went unanswered.
    for (const auto& c : cases) {
        UdpProbe probe;
        probe.send(c.request, c.to, wire::kDiscoveryPort);
        EXPECT_TRUE(probe.collectUpToFence().empty()) << c.name << " answered";
    }
    // Each of the six cases must be logged as invalid exactly once, and none may start a
    // measurement.
    EXPECT_EQ(sim_->countLog("udp:47800 ? invalid"), static_cast<int>(std::size(cases)));
    EXPECT_EQ(sim_->countLog("DETECT measuring"), 0);
    // The device still answers proper requests afterwards.
    EXPECT_EQ(search(1).count("192.168.1.10"), 1u);
    UdpProbe probe;
    probe.send(goodDetect, camera, wire::kDiscoveryPort);
    EXPECT_EQ(probe.collect(1).size(), 1u);
}

TEST_F(DiscoveryTest, EachDialectIsAnsweredOnlyOnItsOwnPort) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=current-only dialect=current\n"
        "mac=00:56:54:00:01:02 ip=192.168.1.11 name=old-only dialect=old web=8081 data=8001 "
        "type=decoder channels=2\n"
        "mac=00:56:54:00:01:03 ip=192.168.1.12 name=both dialect=both\n");
    UdpProbe currentProbe;
    currentProbe.send(wire::encodeSearch(1), "255.255.255.255", wire::kDiscoveryPort);
    std::map<std::string, Datagram> current;
    // The default fence goes to current-only itself. Only the fence's own answer is dropped, so
    // that device's answer to the broadcast still counts once.
    for (auto& datagram : currentProbe.collectUpToFence()) current[datagram.from] = datagram;
    EXPECT_EQ(current.size(), 2u);
    EXPECT_EQ(current.count("192.168.1.10"), 1u);
    EXPECT_EQ(current.count("192.168.1.12"), 1u);

    UdpProbe probe;
    // The old search goes to the subnet broadcast on the old port; collect(2) stops at the two
    // devices that speak that dialect.
    probe.send(wire::encodeOldSearch(), "192.168.1.255", wire::kOldDiscoveryPort);
    std::map<std::string, Datagram> old;
    for (auto& datagram : probe.collect(2)) old[datagram.from] = datagram;
    EXPECT_EQ(old.size(), 2u);
    EXPECT_EQ(old.count("192.168.1.12"), 1u);
    ASSERT_EQ(old.count("192.168.1.11"), 1u);
    EXPECT_EQ(old["192.168.1.11"].port, wire::kOldDiscoveryPort);
    auto reply = wire::decodeOldSearchReply(old["192.168.1.11"].bytes);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->serverName, "old-only");
    EXPECT_EQ(wire::formatIpv4(reply->ip), "192.168.1.11");
    EXPECT_EQ(reply->webPort, 8081);
    EXPECT_EQ(reply->dataPort, 8001);
    EXPECT_EQ(reply->deviceType, 2);
    EXPECT_EQ(reply->channelCount, 2);
}

TEST_F(DiscoveryTest, ModifyMovesTheDeviceAndItsListeners) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=cam web=8080 data=8000\n"
        "mac=00:56:54:00:01:02 ip=192.168.1.11 name=bystander\n");
    // A refused change leaves everything as it was.
    auto refused =
        broadcastAndWait(wire::encodeModify(40, paramsFor(kCamera, "0.0.0.0", 81, 9001)));
    ASSERT_TRUE(refused);
    auto refusedAck = wire::decodeDiscoveryDatagram(refused->bytes);
    ASSERT_TRUE(refusedAck);
    EXPECT_EQ(wire::decodeAck(refusedAck->payload)->status, uint16_t(wire::AckStatus::Refused));

    auto answer =
        broadcastAndWait(wire::encodeModify(41, paramsFor(kCamera, "192.168.1.50", 81, 9001)));
    ASSERT_TRUE(answer);
    auto ack = wire::decodeDiscoveryDatagram(answer->bytes);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, wire::DiscoveryType::ModifyAck);
    EXPECT_EQ(ack->transaction, 41u);
    EXPECT_EQ(wire::decodeAck(ack->payload), (wire::Ack{kCamera, 0}));

    // Two answers: the bystander and the moved camera, now only at .50 and named "moved".
    auto answers = search(2);
    EXPECT_EQ(answers.count("192.168.1.10"), 0u);
    ASSERT_EQ(answers.count("192.168.1.50"), 1u);
    auto moved = wire::decodeDeviceDescription(
        wire::decodeDiscoveryDatagram(answers["192.168.1.50"].bytes)->payload);
    EXPECT_EQ(moved->serverName, "moved");
    EXPECT_EQ(moved->dataPort, 9001);

    TcpProbe newData;
    ASSERT_TRUE(newData.connect("192.168.1.50", 9001));
    auto count = newData.call(wire::Command::GetChannelCount);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->header.status, wire::Status::Done);
    // The listeners are shared, so the old address and the old port may
    // accept and then reset at once; the reset can even beat the connect's
    // completion. Either way nobody is home.
    TcpProbe oldAddress;
    // Connect failing and connect followed by an immediate close both count as nobody listening;
    // || only asks closedByPeer when the connect succeeded.
    EXPECT_TRUE(!oldAddress.connect("192.168.1.10", 3001) || oldAddress.closedByPeer());
    TcpProbe oldPort;
    EXPECT_TRUE(!oldPort.connect("192.168.1.50", 8000) || oldPort.closedByPeer());
    // Both MODIFY requests, the refused one included, are logged as answered.
    EXPECT_EQ(sim_->countLog("MODIFY answered"), 2);
}

TEST_F(DiscoveryTest, RestartSilencesTheDeviceThenItRunsFromZero) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=cam restart=1500 runtime=5000\n"
        "mac=00:56:54:00:01:02 ip=192.168.1.11 name=bystander\n");
    // cam has restart=1500 and runtime=5000, so a run time near zero after the restart shows the
    // counter began again.
    auto answer = broadcastAndWait(wire::encodeRestart(77, kCamera));
    ASSERT_TRUE(answer);
    auto ack = wire::decodeDiscoveryDatagram(answer->bytes);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, wire::DiscoveryType::RestartAck);
    EXPECT_EQ(wire::decodeAck(ack->payload), (wire::Ack{kCamera, 0}));

    // Transaction 2; during the restart only the bystander answers, and the camera logs SEARCH
    // off.
    auto during = search(1, 2);  // the bystander
    EXPECT_EQ(during.count("192.168.1.10"), 0u);
    EXPECT_EQ(during.count("192.168.1.11"), 1u);
    TcpProbe refused;
    EXPECT_TRUE(!refused.connect("192.168.1.10", 3001) || refused.closedByPeer());
    EXPECT_TRUE(sim_->waitForLog("192.168.1.10 udp:47800 SEARCH off"));

    // Waits for the data port before searching again with transaction 3.
    ASSERT_TRUE(waitUntilAnswering("192.168.1.10", 8000));
    EXPECT_EQ(search(2, 3).count("192.168.1.10"), 1u);
    TcpProbe runTime;
    ASSERT_TRUE(runTime.connect("192.168.1.10", 3001));
    wire::ClientHeader request;
    request.command = wire::Command::RunTime;
    ASSERT_TRUE(runTime.sendAll(wire::encodeClientMessage(request, {})));
    auto reply = runTime.readExactly(92);
    ASSERT_TRUE(reply);
    // At most 2 s of run time, far below the configured 5000.
    EXPECT_LE(*wire::decodeI32(wire::ByteView(*reply).subspan(88)), 2);
}

TEST_F(DiscoveryTest, LossDropsRoughlyThatShareOfRequests) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=lossy loss=0.5\n"
        "mac=00:56:54:00:01:02 ip=192.168.1.11 name=fence\n");
    // With loss=0.5, about 20 of the 40 searches should be answered; 9 to 31 leaves a wide margin
    // for chance.
    const int requests = 40;
    UdpProbe probe;
    for (int i = 0; i < requests; ++i)
        probe.send(wire::encodeSearch(100 + i), "192.168.1.10", wire::kDiscoveryPort);
    // The fence goes to the device without loss, because a fence sent to the lossy one could
    // itself be dropped.
    const int answered = static_cast<int>(probe.collectUpToFence("192.168.1.11").size());
    EXPECT_GT(answered, 8);
    EXPECT_LT(answered, 32);
    // Each request is logged exactly once, as either lost or answered, and the answered count
    // matches what arrived.
    EXPECT_EQ(sim_->countLog("192.168.1.10 udp:47800 SEARCH lost") +
                  sim_->countLog("192.168.1.10 udp:47800 SEARCH answered"),
              requests);
    EXPECT_EQ(sim_->countLog("192.168.1.10 udp:47800 SEARCH answered"), answered);
}

// A device listed in a KNOWN of a search stays silent to that search's
// requests, in either dialect; another search, an older-dialect request
// without a search id, or a list naming the MAC at another address leave
// it answering.
TEST_F(DiscoveryTest, ADeviceListedAsKnownStaysSilentToThatSearch) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=listed dialect=both\n"
        "mac=00:56:54:00:01:02 ip=192.168.1.11 name=unlisted dialect=both\n");
    // `listed` names the camera at its real address; `elsewhere` names the second device's MAC at
    // .99, while that device sits at .11, so it stays answering.
    const wire::KnownAnswer listed{kCamera, *wire::parseIpv4("192.168.1.10")};
    const wire::KnownAnswer elsewhere{{0x00, 0x56, 0x54, 0x00, 0x01, 0x02},
                                      *wire::parseIpv4("192.168.1.99")};
    const std::vector<wire::KnownAnswer> list{listed, elsewhere};
    const struct {
        const char* name;
        uint16_t port;
        wire::Bytes known, search, otherSearch;
    } dialects[] = {
        {"current", wire::kDiscoveryPort, wire::encodeKnown(50, list), wire::encodeSearch(50),
         wire::encodeSearch(51)},
        {"older", wire::kOldDiscoveryPort, wire::encodeOldKnown(60, list),
         wire::encodeOldSearch({60, 0}), wire::encodeOldSearch({0, 0})},
    };
    // The same KNOWN, then a matching search, then an unrelated search, in each dialect, each with
    // fresh probes.
    for (const auto& d : dialects) {
        UdpProbe probe;
        probe.send(d.known, "255.255.255.255", d.port);
        probe.send(d.search, "255.255.255.255", d.port);
        // The unlisted device's answer comes after the listed one would
        // have: the simulator handles datagrams in order.
        auto answers = probe.collect(1);
        ASSERT_EQ(answers.size(), 1u) << d.name;
        EXPECT_EQ(answers[0].from, "192.168.1.11") << d.name;

        // A search not matching the KNOWN id draws answers from both devices again.
        UdpProbe again;
        again.send(d.otherSearch, "255.255.255.255", d.port);
        std::set<std::string> from;
        for (auto& datagram : again.collect(2)) from.insert(datagram.from);
        EXPECT_EQ(from, (std::set<std::string>{"192.168.1.10", "192.168.1.11"})) << d.name;
    }
    EXPECT_EQ(sim_->countLog("192.168.1.10 udp:47800 KNOWN listed"), 1);
    EXPECT_EQ(sim_->countLog("192.168.1.10 udp:47800 SEARCH known"), 1);
    EXPECT_EQ(sim_->countLog("192.168.1.10 udp:47801 OLD_SEARCH known"), 1);
    // countLog matches substrings, so .11 logs no KNOWN event at all on 47800.
    EXPECT_EQ(sim_->countLog("192.168.1.11 udp:47800 KNOWN"), 0) << "listed at another address";
}

// Each device draws its moment within the spread the request names; a
// repeat that comes while its answer waits adds none. Checked against the
// simulator's own account of each answer, and no answer may arrive before
// the moment logged for it.
TEST_F(DiscoveryTest, AnswersAreSpreadWithinTheNamedSpreadAndRepeatsWhilePendingAddNone) {
    constexpr int kDevices = 40;
    constexpr int kSpreadMs = 400;
    std::string fleet;
    for (int i = 1; i <= kDevices; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "mac=00:56:54:00:02:%02x ip=192.168.1.%d\n", i, 100 + i);
        fleet += line;
    }
    startSimulator(fleet);
    UdpProbe probe;
    // Transaction 70 with a spread of 400 ms.
    const wire::Bytes request = wire::encodeSearch(70, kSpreadMs);
    const auto first = std::chrono::steady_clock::now();
    probe.send(request, "255.255.255.255", wire::kDiscoveryPort);
    probe.send(request, "192.168.1.255", wire::kDiscoveryPort);  // reaches them all again
    // The probe counts from its second send, the devices from the first
    // copy; both in whole milliseconds.
    const auto slackMs =
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first)
            .count() +
        1;
    // slackMs is the time between the two sends rounded up, plus 1. For example, 0.3 ms gives ceil
    // 1 + 1 = 2 ms: the probe's `after` counts from the second send, while the device counts from
    // the first.
    auto answers = probe.collect(kDevices);
    ASSERT_EQ(answers.size(), static_cast<size_t>(kDevices));
    // Waits until all 40 devices have logged the repeat as pending before the log is parsed.
    ASSERT_TRUE(sim_->waitForLogCount("udp:47800 SEARCH pending", kDevices));

    // "<seconds> <mac> <ip> udp:47800 SEARCH answered from=... spread=400 after=N"
    std::map<std::string, int> afterMs;  // by device address
    for (const std::string& line : sim_->logLines()) {
        if (line.find("SEARCH answered") == std::string::npos) continue;
        std::istringstream words(line);
        std::string seconds, mac, ip;
        words >> seconds >> mac >> ip;
        EXPECT_NE(line.find(" spread=400 after="), std::string::npos) << line;
        // +7 skips " after="; stoi reads the digits that follow, so "... after=123" gives 123.
        afterMs[ip] = std::stoi(line.substr(line.find(" after=") + 7));
    }
    ASSERT_EQ(afterMs.size(), static_cast<size_t>(kDevices));
    // Splits the answers at half the spread (200 ms); answers on both sides show they were spread
    // rather than sent together.
    int early = 0, late = 0;
    for (const auto& [ip, ms] : afterMs) {
        EXPECT_GE(ms, 0) << ip;
        EXPECT_LT(ms, kSpreadMs) << ip;
        (ms < kSpreadMs / 2 ? early : late) += 1;
    }
    EXPECT_GT(early, 0);
    EXPECT_GT(late, 0) << "answers went out at once, not spread";
    // Adding the slack to each arrival time must reach the moment the device logged for it.
    for (const Datagram& answer : answers)
        EXPECT_GE(answer.after.count() + slackMs, afterMs[answer.from])
            << answer.from << " came too soon";
    // The fence goes to .101 after all 40 answers; a repeat answered by any device would arrive
    // before the fence's answer and appear here.
    EXPECT_TRUE(probe.collectUpToFence("192.168.1.101").empty()) << "a repeat was answered";
}

TEST_F(DiscoveryTest, DetectAnswersOnlyUnicastAndAfterMeasuring) {
    startSimulator(
        "mac=00:56:54:00:01:01 ip=192.168.1.10 name=cam badpixels=9 measure=400 sensor=10-200\n");
    UdpProbe probe;
    // A broadcast DETECT is logged as ignored and starts no measurement.
    probe.send(wire::encodeDetect(3, {0, 500}), "255.255.255.255", wire::kDiscoveryPort);
    EXPECT_TRUE(sim_->waitForLog("DETECT ignored"));
    EXPECT_EQ(sim_->countLog("DETECT measuring"), 0) << "a broadcast DETECT started a measurement";

    // The second identical DETECT arrives while the first is still measuring and is logged as busy
    // instead of being answered.
    probe.send(wire::encodeDetect(4, {0, 500}), "192.168.1.10", wire::kDiscoveryPort);
    probe.send(wire::encodeDetect(4, {0, 500}), "192.168.1.10", wire::kDiscoveryPort);  // ignored
    auto replies = probe.collect(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(sim_->countLog("DETECT busy"), 1);
    EXPECT_TRUE(probe.collectUpToFence().empty())
        << "the repeat during the measurement was answered";
    // measure=400, with 10 ms of slack; the reply may not be longer than the request.
    EXPECT_GE(replies[0].after, 390ms);
    EXPECT_LE(replies[0].bytes.size(), wire::encodeDetect(4, {0, 500}).size()) << "amplifies";
    auto reply = wire::decodeDiscoveryDatagram(replies[0].bytes);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->transaction, 4u);
    // 9 bad pixels and the 10-200 sensor range come from the fleet line.
    EXPECT_EQ(wire::decodeDetectOutcome(reply->payload), (wire::DetectOutcome{1, 9, 10, 200}));

    probe.send(wire::encodeDetect(4, {0, 500}), "192.168.1.10", wire::kDiscoveryPort);
    auto repeat = probe.collect(1);  // the same answer at once
    ASSERT_EQ(repeat.size(), 1u);
    // Sent again after measuring, the same transaction is answered byte for byte as before.
    EXPECT_EQ(repeat[0].bytes, replies[0].bytes);
}

}  // namespace
}  // namespace vistrek::test
