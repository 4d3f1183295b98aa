/*
 * Tests run-time formatting and the socket query that reads run times from devices.
 * ScriptedResponder plays one device on a loopback address. It accepts one connection, reads the
 * request, sends scripted reply pieces and may then stay silent. The tests compare the answers
 * QueryRunTimes returns for each address, in input order, and check that the device received
 * exactly the fixed request.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QString>
#include <thread>
#include <vector>

#include "RunTimeQuery.h"
#include "UnlistenedPort.h"

namespace vistrek::testing {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FormatRunTime, DaysHoursMinutesSecondsWithTheSignOfTheCount)
{
    // 90061 = 86400 + 3600 + 60 + 1, one of each unit. A negative count carries its sign into
    // every field, and zero gives an empty string.
    const std::pair<int32_t, const char*> cases[] = {
        {90061, "1 DAYS 1 HOURS 1 MINUTES 1 SECONDS"},
        {59, "0 DAYS 0 HOURS 0 MINUTES 59 SECONDS"},
        {86400, "1 DAYS 0 HOURS 0 MINUTES 0 SECONDS"},
        {-90061, "-1 DAYS -1 HOURS -1 MINUTES -1 SECONDS"},
        {0, ""},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatRunTime(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(RunTimeRequest, IsTheFixedEightyEightBytes)
{
    // The layout is four bytes, zeros up to offset 68, two bytes, zeros up to 84, then four bytes:
    // 4 + 64 + 2 + 16 + 4 = 88.
    Bytes expected = {0x78, 0xB6, 0x3A, 0x12};
    expected.resize(68, 0);
    expected.insert(expected.end(), {0x2B, 0x01});
    expected.resize(84, 0);
    expected.insert(expected.end(), {0x21, 0xD3, 0x6C, 0x87});
    const auto request = RunTimeRequest();
    EXPECT_EQ(Bytes(request.begin(), request.end()), expected);
}

// A device on loopback that reads the request, then sends its reply in the
// given pieces; it stays silent until the client leaves when told to.
class ScriptedResponder {
public:
    ScriptedResponder(std::vector<Bytes> pieces, bool silent, const char* ip = "127.0.0.1",
                      uint16_t port = 0)
    {
        // Port 0 lets the system choose a free port, which getsockname reads back. A given port
        // lets several responders share one port on different loopback addresses.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, ip, &address.sin_addr);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // The thread reads the request a byte at a time, up to the header size or until the client
        // closes, then sends each piece separately. A silent device keeps reading until the client
        // leaves.
        thread_ = std::thread([this, pieces = std::move(pieces), silent] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            // accept fails once Join shuts the listener down, which ends the thread for a
            // responder no client reached.
            if (fd < 0)
                return;
            uint8_t byte;
            while (received_.size() < kRunTimeHeaderSize && ::recv(fd, &byte, 1, 0) == 1)
                received_.push_back(byte);
            for (const Bytes& piece : pieces)
                ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (silent)
                while (::recv(fd, &byte, 1, 0) > 0) {}
            ::close(fd);
        });
    }
    ~ScriptedResponder()
    {
        Join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }
    // What the device read, once it is done with its connection.
    const Bytes& Received()
    {
        // Joining first means received_ is read only after the thread has finished writing it.
        Join();
        return received_;
    }

private:
    // Shutting the listener down wakes an accept that is still waiting, so the join cannot hang.
    void Join()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    Bytes received_;
};

// The header is all zeros except a little-endian 16-bit status at offsets 70–71 and a
// little-endian 32-bit length at offsets 80–83.
Bytes Reply(uint16_t status, int32_t length)
{
    Bytes reply(kRunTimeHeaderSize, 0);
    reply[70] = uint8_t(status);
    reply[71] = uint8_t(status >> 8);
    for (int i = 0; i < 4; ++i)
        reply[80 + i] = uint8_t(uint32_t(length) >> (8 * i));
    return reply;
}

Bytes Le32(int32_t value)
{
    Bytes bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    return bytes;
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(QueryRunTimes, RepliesAsTheDeviceSendsThem)
{
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;
        bool silent;
        std::optional<int32_t> expected;
    };
    // A header announcing four bytes, followed by 90061 as four little-endian bytes.
    const Bytes whole = Join(Reply(0, 4), Le32(90061));
    // Status 1 and a zero length each give 0, not an empty answer. A length of 8 still yields only
    // the first four bytes, 77. The split case sends the reply in four pieces cut at bytes 3, 85
    // and 90, then stays silent. A header cut short at 40 bytes, or a silent device, gives no
    // answer.
    const Case cases[] = {
        {"run time follows", {whole}, false, 90061},
        {"status 1: no run time", {Join(Reply(1, 4), Le32(5))}, false, 0},
        {"length 0: no run time", {Reply(0, 0)}, false, 0},
        {"length 8: only four bytes read",
         {Join(Join(Reply(0, 8), Le32(77)), Le32(99))},
         false,
         77},
        {"reply in pieces",
         {Bytes(whole.begin(), whole.begin() + 3), Bytes(whole.begin() + 3, whole.begin() + 85),
          Bytes(whole.begin() + 85, whole.begin() + 90), Bytes(whole.begin() + 90, whole.end())},
         true,
         90061},
        {"closed after part of the header",
         {Bytes(whole.begin(), whole.begin() + 40)},
         false,
         std::nullopt},
        {"silent until the time-out", {}, true, std::nullopt},
    };
    RunTimeOptions options;
    // A short time-out keeps the silent cases quick.
    options.replyTimeout = std::chrono::milliseconds(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<int32_t>> answers;
        Bytes request;
        {
            // Scoped so that the responder's destructor joins its thread before the next case
            // opens a new one.
            ScriptedResponder device(c.pieces, c.silent);
            options.port = device.Port();
            answers = QueryRunTimes({"127.0.0.1"}, options);
            request = device.Received();
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expected);
        const auto sent = RunTimeRequest();
        EXPECT_EQ(request, Bytes(sent.begin(), sent.end()));
    }
}

TEST(QueryRunTimes, RefusedAndMalformedAddressesAreNotAsked)
{
    const test::UnlistenedPort nobodyListens;
    RunTimeOptions options;
    options.port = nobodyListens.port();
    // A port nobody listens on, a string that is no address and an empty string each give an empty
    // answer, in input order.
    EXPECT_EQ(QueryRunTimes({"127.0.0.1", "not an address", ""}, options),
              (std::vector<std::optional<int32_t>>{std::nullopt, std::nullopt, std::nullopt}));
}

TEST(QueryRunTimes, DevicesBeyondTheFanOutWaitForAFreePlace)
{
    // One place only: the silent first device holds it until its time-out,
    // then the second is asked and answers.
    RunTimeOptions options;
    options.maxInFlight = 1;
    options.replyTimeout = std::chrono::milliseconds(300);
    ScriptedResponder silent({}, true, "127.0.0.1");
    options.port = silent.Port();
    // All three share the port chosen by the first, each on its own loopback address.
    ScriptedResponder answering({Join(Reply(0, 4), Le32(59))}, false, "127.0.0.2", options.port);
    ScriptedResponder later({Join(Reply(0, 4), Le32(61))}, false, "127.0.0.3", options.port);
    // Answers keep input order, even though the later devices are asked only after the first one
    // times out.
    EXPECT_EQ(QueryRunTimes({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, options),
              (std::vector<std::optional<int32_t>>{std::nullopt, 59, 61}));
}

}  // namespace
}  // namespace vistrek::testing
