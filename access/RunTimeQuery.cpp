/*
 * Asks many devices at once how long they have been running. Each address gets an Exchange that
 * moves through waiting, connecting, sending, reading the header, reading the run time, and done.
 * A single poll loop in AskAll drives every Exchange, and Advance dispatches on each one's step.
 * The connect phase has its own deadline; sending and both reads share one reply deadline, set
 * when the connection is made. Multi-byte fields on the wire are little-endian, and results come
 * back in address order.
 */
#include "RunTimeQuery.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

namespace vistrek {
namespace {

using Clock = std::chrono::steady_clock;

// Both marks are written into the request; the reply's marks are never checked.
constexpr uint32_t kHeadMark = 0x123AB678;
constexpr uint32_t kTailMark = 0x876CD321;
constexpr uint16_t kRunTimeCommand = 299;
// Offsets into the 88-byte reply header: a 16-bit status at 70 and a 32-bit payload length at 80.
constexpr std::size_t kStatusOffset = 70;
constexpr std::size_t kLengthOffset = 80;

// Little-endian: 0x123AB678 becomes the bytes 78 B6 3A 12.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// One device's exchange, moved along as its socket becomes ready.
struct Exchange {
    enum class Step { kWaiting, kConnecting, kSending, kReadingHeader, kReadingRunTime, kDone };

    int fd = -1;
    Step step = Step::kWaiting;
    Clock::time_point deadline;
    // Request and reply share the buffer, as on the wire.
    std::array<uint8_t, kRunTimeHeaderSize> buffer{};
    // Reset to 0 at each change of step, so one counter serves the send and both reads.
    std::size_t done = 0;  // bytes of the current step sent or received
    uint8_t runTime[4] = {};
    // Stays empty unless a full answer arrives.
    std::optional<int32_t> result;

    // Setting fd to -1 lets the final sweep in AskAll skip exchanges that are already closed.
    void Finish(std::optional<int32_t> answer)
    {
        result = answer;
        step = Step::kDone;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// False when the process has no descriptor to spare: the exchange waits.
bool Start(Exchange& exchange, const std::string& ip, const RunTimeOptions& options)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    // A bad address finishes at once and returns true, so it never takes an in-flight place.
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        exchange.Finish(std::nullopt);
        return true;
    }
    exchange.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Out of descriptors: the exchange is left in kWaiting so that AskAll can retry it.
    if (exchange.fd < 0 && (errno == EMFILE || errno == ENFILE))
        return false;
    if (exchange.fd < 0) {
        exchange.Finish(std::nullopt);
        return true;
    }
    // The request is copied into the buffer here; the reply header later overwrites it in the same
    // buffer.
    exchange.buffer = RunTimeRequest();
    exchange.deadline = Clock::now() + options.connectTimeout;
    // A connect that completes at once skips kConnecting and starts the reply deadline
    // immediately.
    if (::connect(exchange.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        exchange.step = Exchange::Step::kSending;
        exchange.deadline = Clock::now() + options.replyTimeout;
    } else if (errno == EINPROGRESS)
        exchange.step = Exchange::Step::kConnecting;
    else
        exchange.Finish(std::nullopt);
    return true;
}

void OnConnected(Exchange& exchange, const RunTimeOptions& options)
{
    int error = 0;
    socklen_t size = sizeof error;
    // POLLOUT on a connecting socket only says the attempt has ended; SO_ERROR tells whether it
    // succeeded.
    if (::getsockopt(exchange.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return exchange.Finish(std::nullopt);
    exchange.step = Exchange::Step::kSending;
    exchange.deadline = Clock::now() + options.replyTimeout;
}

void OnWritable(Exchange& exchange)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE signal
    // that would end the process.
    const ssize_t sent = ::send(exchange.fd, exchange.buffer.data() + exchange.done,
                                exchange.buffer.size() - exchange.done, MSG_NOSIGNAL);
    if (sent < 0)
        return (errno == EAGAIN || errno == EINTR) ? void() : exchange.Finish(std::nullopt);
    exchange.done += std::size_t(sent);
    if (exchange.done == exchange.buffer.size()) {
        exchange.done = 0;
        exchange.step = Exchange::Step::kReadingHeader;
    }
}

void OnReadable(Exchange& exchange)
{
    const bool header = exchange.step == Exchange::Step::kReadingHeader;
    // The header fills the shared buffer first, then the 4 run-time bytes go into their own array.
    uint8_t* into = header ? exchange.buffer.data() : exchange.runTime;
    const std::size_t wanted = header ? exchange.buffer.size() : sizeof exchange.runTime;
    const ssize_t got = ::recv(exchange.fd, into + exchange.done, wanted - exchange.done, 0);
    if (got < 0)
        return (errno == EAGAIN || errno == EINTR) ? void() : exchange.Finish(std::nullopt);
    if (got == 0)  // closed before the whole answer came
        return exchange.Finish(std::nullopt);
    exchange.done += std::size_t(got);
    if (exchange.done < wanted)
        return;
    exchange.done = 0;
    if (!header)
        return exchange.Finish(int32_t(GetU32(exchange.runTime)));
    // Status is read little-endian from bytes 70 and 71.
    const uint16_t status =
        uint16_t(exchange.buffer[kStatusOffset] | exchange.buffer[kStatusOffset + 1] << 8);
    const int32_t length = int32_t(GetU32(&exchange.buffer[kLengthOffset]));
    // Only these two fields of the reply mean anything; any payload beyond the
    // first four bytes is never read.
    if (status != 0 || length <= 0)
        return exchange.Finish(0);
    exchange.step = Exchange::Step::kReadingRunTime;
}

short EventsFor(const Exchange& exchange)
{
    switch (exchange.step) {
    case Exchange::Step::kConnecting:
    case Exchange::Step::kSending:
        return POLLOUT;
    case Exchange::Step::kReadingHeader:
    case Exchange::Step::kReadingRunTime:
        return POLLIN;
    default:
        return 0;
    }
}

void Advance(Exchange& exchange, short revents, const RunTimeOptions& options)
{
    // A connect failure also raises POLLERR, so the connecting step is handled before the error
    // check and reads the cause through SO_ERROR.
    if (exchange.step == Exchange::Step::kConnecting)
        return OnConnected(exchange, options);
    if (revents & (POLLERR | POLLNVAL))
        return exchange.Finish(std::nullopt);
    if (exchange.step == Exchange::Step::kSending)
        return OnWritable(exchange);
    OnReadable(exchange);  // POLLHUP still lets the last bytes be read
}

}  // namespace

// A failed setrlimit is ignored; the second getrlimit reports whatever limit is in force. Returns
// 0 only when the limit cannot be read.
std::size_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return std::size_t(limit.rlim_cur);
}

std::array<uint8_t, kRunTimeHeaderSize> RunTimeRequest()
{
    std::array<uint8_t, kRunTimeHeaderSize> request{};
    PutU32(&request[0], kHeadMark);
    // Command 299 is 0x012B, written as 2B 01.
    request[68] = uint8_t(kRunTimeCommand & 0xFF);
    request[69] = uint8_t(kRunTimeCommand >> 8);
    PutU32(&request[84], kTailMark);
    return request;
}

QString FormatRunTime(int32_t seconds)
{
    // 90061 gives 1 day, 1 hour, 1 minute and 1 second, and -90061 gives -1 for each part.
    if (seconds == 0)
        return {};
    // Integer division truncates toward zero: remainders keep the sign.
    return QCoreApplication::translate("vistrek::RunTimeQuery",
                                       "%1 DAYS %2 HOURS %3 MINUTES %4 SECONDS")
        .arg(seconds / 86400)
        .arg(seconds % 86400 / 3600)
        .arg(seconds % 3600 / 60)
        .arg(seconds % 60);
}

namespace {

// Descriptors the query may hold at once: the open-file limit less room for
// the rest of the program (upgrade workers, the log, the libraries), which
// goes on while the devices are asked.
std::size_t DescriptorRoom()
{
    constexpr std::size_t kReserve = 256;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return SIZE_MAX;
    const std::size_t soft = std::size_t(limit.rlim_cur);
    // A soft limit of 1024 leaves 768; a limit of 400, being under twice the reserve, leaves half,
    // 200.
    return soft > 2 * kReserve ? soft - kReserve : soft / 2;
}

std::vector<Exchange> AskAll(const std::vector<std::string>& ips, const RunTimeOptions& options)
{
    std::vector<Exchange> exchanges(ips.size());
    std::size_t next = 0, open = 0;
    // At least one place, even if the option or the descriptor room is 0.
    const std::size_t maxInFlight =
        std::max<std::size_t>(1, std::min(options.maxInFlight, DescriptorRoom()));
    std::vector<pollfd> polled;
    std::vector<Exchange*> owners;
    while (true) {
        for (; next < ips.size() && open < maxInFlight; ++next) {
            if (!Start(exchanges[next], ips[next], options)) {
                // Only a connection that ends frees a descriptor. With none open, no descriptor
                // will come free, so this address fails and the loop moves on instead of waiting
                // forever.
                if (open > 0)
                    break;  // asked again once a connection has ended
                exchanges[next].Finish(std::nullopt);
                continue;
            }
            // Addresses that finished inside Start do not count as open.
            open += exchanges[next].step != Exchange::Step::kDone;
        }
        polled.clear();
        owners.clear();
        const Clock::time_point now = Clock::now();
        Clock::time_point soonest = Clock::time_point::max();
        for (Exchange& exchange : exchanges) {
            if (exchange.step == Exchange::Step::kDone || exchange.step == Exchange::Step::kWaiting)
                continue;
            // Deadlines are checked on every pass, so a silent socket is dropped even when poll
            // reports nothing for it.
            if (now >= exchange.deadline) {
                exchange.Finish(std::nullopt);
                --open;
                continue;
            }
            soonest = std::min(soonest, exchange.deadline);
            polled.push_back({exchange.fd, EventsFor(exchange), 0});
            owners.push_back(&exchange);
        }
        if (polled.empty() && next == ips.size())
            break;
        // All in-flight exchanges have ended but addresses remain, so go back and start more.
        if (polled.empty())
            continue;
        // The extra millisecond makes up for truncation, so poll does not wake just before the
        // deadline and spin.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(soonest - now).count() + 1;
        // A poll error other than EINTR abandons the loop; unfinished exchanges are closed below
        // and their results stay empty.
        if (::poll(polled.data(), polled.size(), int(wait)) < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].revents == 0)
                continue;
            Exchange& exchange = *owners[i];
            Advance(exchange, polled[i].revents, options);
            if (exchange.step == Exchange::Step::kDone)
                --open;
        }
    }
    // Closes whatever is still open after an abandoned loop.
    for (Exchange& exchange : exchanges)
        if (exchange.fd >= 0)
            exchange.Finish(std::nullopt);
    return exchanges;
}

}  // namespace

std::vector<std::optional<int32_t>> QueryRunTimes(const std::vector<std::string>& ips,
                                                  const RunTimeOptions& options)
{
    std::vector<std::optional<int32_t>> results;
    results.reserve(ips.size());
    for (const Exchange& exchange : AskAll(ips, options))
        results.push_back(exchange.result);
    return results;
}

}  // namespace vistrek
