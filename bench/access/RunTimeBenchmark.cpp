// Run Time over a large fleet: the whole query of every device, silent ones
// included, against one time-out; the longest the window's thread goes
// without running a 10 ms timer while the command asks them (as the command
// does: off that thread, the thread waiting in a local event loop); and the
// cost per answering device against a plain blocking connect and 88-byte
// exchange, one device after another. Run inside the sandbox by
// bench/access/run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <algorithm>

#include "BlockingCall.h"
#include "RunTimeQuery.h"
#include "WindowStall.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One blocking exchange, the way a simple client would do it.
bool RawExchange(const std::string& ip)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3001);
    inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    const auto request = vistrek::RunTimeRequest();
    uint8_t reply[92];
    auto receive = [&](std::size_t from, std::size_t to) {
        for (ssize_t n; from < to && (n = recv(fd, reply + from, to - from, 0)) > 0;)
            from += std::size_t(n);
        return from == to;
    };
    bool answered = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), 0) == ssize_t(request.size()) && receive(0, 88)) {
        const bool runTimeFollows = reply[70] == 0 && reply[71] == 0 && int8_t(reply[83]) >= 0 &&
                                    (reply[80] | reply[81] | reply[82] | reply[83]) != 0;
        answered = !runTimeFollows || receive(88, 92);
    }
    close(fd);
    return answered;
}

}  // namespace

// Asks every device as the command does and returns the longest gap between
// ticks of a 10 ms timer on this (the window's) thread meanwhile.
qint64 LongestStall(const std::vector<std::string>& ips, const vistrek::RunTimeOptions& options)
{
    vistrek::bench::WindowStall stall;
    stall.Start();
    vistrek::RunBlockingCall([&] {
        vistrek::QueryRunTimes(ips, options);
        return 1;
    });
    return stall.Stop();
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_run_time FLEET_FILE\n");
        return 2;
    }
    // Devices whose line holds "delay=" take the connection and never answer.
    std::vector<std::string> all, answering;
    std::ifstream fleet(argv[1]);
    for (std::string line; std::getline(fleet, line);) {
        const std::size_t at = line.find(" ip=");
        if (line.rfind("mac=", 0) != 0 || at == std::string::npos)
            continue;
        const std::string ip = line.substr(at + 4, line.find(' ', at + 4) - at - 4);
        all.push_back(ip);
        if (line.find(" delay=") == std::string::npos)
            answering.push_back(ip);
    }
    const int devices = int(all.size());
    const vistrek::RunTimeOptions options;  // the program's time-outs
    vistrek::RaiseOpenFileLimit();          // as the program does at start

    Clock::time_point start = Clock::now();
    const auto results = vistrek::QueryRunTimes(all, options);
    const double whole = SecondsSince(start);
    int asked = 0;
    for (const auto& result : results)
        asked += result.has_value();
    const double timeout = std::chrono::duration<double>(options.replyTimeout).count();
    std::printf(
        "run time of %d devices, %d silent: %.2f s, %d answered; one time-out %.1f s;"
        " ratio %.2f (goal <= 1.2)\n",
        devices, devices - int(answering.size()), whole, asked, timeout, whole / timeout);

    std::printf(
        "window thread: longest gap between ticks of a 10 ms timer while %d devices are"
        " asked: %lld ms (goal <= 100 ms)\n",
        devices, static_cast<long long>(LongestStall(all, options)));

    start = Clock::now();
    const auto reachable = vistrek::QueryRunTimes(answering, options);
    const double polled = SecondsSince(start) / double(answering.size());
    start = Clock::now();
    int raw = 0;
    for (const std::string& ip : answering)
        raw += RawExchange(ip);
    const double sequential = SecondsSince(start) / double(answering.size());
    std::printf(
        "per answering device: %.1f us asked together, %.1f us by a raw blocking exchange"
        " one after another (%d/%zu answered)\n",
        polled * 1e6, sequential * 1e6, raw, answering.size());
    return reachable.size() == answering.size() ? 0 : 1;
}
