/*
 * Implements the two one-shot TCP services on top of Connection. RunTimeSession reads one client
 * header, accepts only a RunTime command with an empty payload, and replies with the device's run
 * time in seconds. WebSession reads a request head of at most 8192 bytes and serves the device
 * page at "/" or a 404 page. Each session closes after its single reply, and both read under the
 * same five-second timeout.
 */
#include "small_sessions.h"

#include "address.h"
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::sim {

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(5);

// The page shows fleet-given texts, so they must not be able to inject markup.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

void RunTimeSession::start() {
    readExactly(wire::kClientHeaderSize, kRequestTimeout, [this](wire::ByteView bytes) {
        auto request = wire::decodeClientHeader(bytes);
        // Anything else, including a RunTime header that announces a payload, is logged as
        // invalid, and the connection is closed without a reply.
        if (!request || request->command != wire::Command::RunTime || request->payloadLength != 0) {
            log("?", "invalid");
            return close();
        }
        int32_t seconds = device_.runTimeSeconds(Clock::now());
        wire::ClientHeader header;
        header.command = wire::Command::RunTime;
        // The completion closes the connection. keep holds a shared_ptr to the session, so the
        // session stays alive until then.
        reply(wire::encodeClientMessage(header, wire::encodeI32(seconds)), "RUNTIME", "ok",
              "runtime=" + std::to_string(seconds), [this, keep = shared_from_this()] { close(); });
    });
}

std::string webPage(const Device& device, Clock::time_point now) {
    const DeviceConfig& config = device.config();
    std::string web = config.web ? escaped(config.web->version) : "none";
    // Every fleet-given text passes through escaped, while the MAC, address and run time come from
    // formatting code. Any type other than 1 is shown as decoder.
    return "<!DOCTYPE html>\n<html><head><title>" + escaped(config.net.name) +
           "</title></head><body>\n<h1>" + escaped(config.net.name) + "</h1>\n<table>\n" +
           "<tr><td>MAC</td><td>" + wire::formatMac(config.mac) + "</td></tr>\n" +
           "<tr><td>IP</td><td>" + addressText(config.net.ip) + "</td></tr>\n" +
           "<tr><td>Type</td><td>" + (config.deviceType == 1 ? "server" : "decoder") +
           "</td></tr>\n<tr><td>BSP</td><td>" + escaped(config.bsp.version) + "</td></tr>\n" +
           "<tr><td>Program</td><td>" + escaped(config.program.version) + "</td></tr>\n" +
           "<tr><td>Web</td><td>" + web + "</td></tr>\n" + "<tr><td>Run time</td><td>" +
           std::to_string(device.runTimeSeconds(now)) + " s</td></tr>\n</table>\n</body></html>\n";
}

void WebSession::start() {
    readUntil("\r\n\r\n", 8192, kRequestTimeout, [this](wire::ByteView bytes) {
        std::string request(bytes.begin(), bytes.end());
        std::string line = request.substr(0, request.find("\r\n"));
        // Matches "GET / HTTP/1.x" and a bare "GET /"; paths such as "/index.html" or "/?x" get
        // the 404 page.
        bool root = line.rfind("GET / ", 0) == 0 || line == "GET /";
        std::string body = root ? webPage(device_, Clock::now()) : "<h1>404 Not Found</h1>\n";
        std::string response = std::string(root ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                               "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // The log detail holds at most the first 60 characters of the request line.
        reply(wire::Bytes(response.begin(), response.end()), "HTTP", root ? "ok" : "not-found",
              "\"" + line.substr(0, 60) + "\"", [this, keep = shared_from_this()] { close(); });
    });
}

}  // namespace vistrek::sim
