// Times one firmware transfer two ways over the same link:
//
//   bench_transfer sink IP PORT            device side: take one connection,
//                                          read to its end, answer one byte
//   bench_transfer raw IP PORT FILE        PC side: the file's bytes, plain TCP
//   bench_transfer upgrade IP PORT FILE    PC side: an ITM upgrade of the file
//
// Both PC sides count from the start of the operation (reading the file
// included) to the device's last answer and print "<milliseconds> <bytes>".
// The raw copy streams the file in 64 KiB writes with Nagle off, as the
// upgrade does, but without framing, answers or checks, so the ratio of the
// two shows what the protocol, the library and the device cost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "netclient.h"

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in addressOf(const char* ip, const char* port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
    if (inet_pton(AF_INET, ip, &address.sin_addr) != 1) {
        std::fprintf(stderr, "bench_transfer: bad address %s\n", ip);
        std::exit(2);
    }
    return address;
}

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

int sink(const char* ip, const char* port) {
    const sockaddr_in address = addressOf(ip, port);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("bind");
    if (::listen(listener, 1) != 0) fail("listen");
    std::puts("ready");
    std::fflush(stdout);
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) fail("accept");
    std::vector<char> buffer(1 << 16);
    while (::read(connection, buffer.data(), buffer.size()) > 0) {}
    const char done = 'k';
    if (::write(connection, &done, 1) != 1) fail("write");
    ::close(connection);
    ::close(listener);
    return 0;
}

void report(Clock::time_point start, std::size_t bytes) {
    const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.1f %zu\n", ms, bytes);
}

// Reads the file and writes it in 64 KiB pieces, as any program copying a
// file over TCP would, without framing, answers or checks.
int raw(const char* ip, const char* port, const char* path) {
    const auto start = Clock::now();
    std::ifstream file(path, std::ios::binary);
    if (!file) fail(path);
    const sockaddr_in address = addressOf(ip, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail("connect");
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
           file.gcount() > 0) {
        const std::size_t size = static_cast<std::size_t>(file.gcount());
        for (std::size_t sent = 0; sent < size;) {
            const ssize_t wrote = ::write(fd, buffer.data() + sent, size - sent);
            if (wrote <= 0) fail("write");
            sent += static_cast<std::size_t>(wrote);
        }
        total += size;
    }
    ::shutdown(fd, SHUT_WR);
    char done = 0;
    if (::read(fd, &done, 1) != 1) fail("read");
    report(start, total);
    ::close(fd);
    return 0;
}

int upgrade(const char* ip, const char* port, const char* path) {
    TELAV_ClientInit(0, nullptr, 0, 0, 0);
    const int event = ::eventfd(0, EFD_CLOEXEC);
    const auto start = Clock::now();
    const int handle =
        TELAV_ClientItmUpgradeStart(ip, "246135", "246135", path, event, std::atoi(port), 0);
    pollfd wait{event, POLLIN, 0};
    ::poll(&wait, 1, -1);
    const auto end = Clock::now();
    const int result = TELAV_ClientItmUpgradeResult(handle);
    TELAV_ClientExit();
    if (result != 0) {
        std::fprintf(stderr, "bench_transfer: upgrade ended with %d\n", result);
        return 1;
    }
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const auto ms = std::chrono::duration<double, std::milli>(end - start).count();
    std::printf("%.1f %lld\n", ms, static_cast<long long>(file.tellg()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sink" && argc == 4) return sink(argv[2], argv[3]);
    if (mode == "raw" && argc == 5) return raw(argv[2], argv[3], argv[4]);
    if (mode == "upgrade" && argc == 5) return upgrade(argv[2], argv[3], argv[4]);
    std::fputs("usage: bench_transfer sink IP PORT | raw IP PORT FILE | upgrade IP PORT FILE\n",
               stderr);
    return 2;
}
