// The client protocol on a device's data port: challenge, login, commands,
// firmware upgrades.
#pragma once

#include <optional>

#include "connection.h"
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::sim {

class ClientSession : public Connection {
public:
    using Connection::Connection;
    ~ClientSession() override;
    void start() override { readRequest(); }

private:
    struct Answer {
        wire::Status status = wire::Status::Done;
        wire::Bytes payload;
        std::string detail;
        // Held back this long before it leaves (the flash write after END).
        std::chrono::milliseconds after{0};
    };
    struct Upgrade {
        wire::FirmwareHeader header;
        uint32_t received = 0;
        uint32_t crc = 0;
        uint64_t ticket = 0;
    };

    void readRequest();
    void onRequest(const wire::ClientHeader& header, wire::ByteView payload);
    Answer handle(const wire::ClientHeader& header, wire::ByteView payload);
    Answer login(wire::ByteView payload);
    Answer setClock(wire::ByteView payload);
    Answer readClock();
    Answer setPassword(wire::ByteView payload);
    Answer setPicture(wire::ByteView payload);
    Answer beginUpgrade(const wire::ClientHeader& header, wire::ByteView payload);
    Answer upgradeData(wire::ByteView payload);
    Answer endUpgrade();
    void stopUpgrade();
    // The upgrade faults: they act at the first data chunk, mid-transfer.
    bool injectUpgradeFault();

    std::optional<wire::Nonce> nonce_;
    // The nonce of the login that succeeded and its user: they key the one
    // SET_PASSWORD the login allows.
    std::optional<wire::Nonce> loginNonce_;
    std::string loginUser_;
    bool loggedIn_ = false;
    bool closeAfterAnswer_ = false;
    bool restoreAfterAnswer_ = false;
    std::optional<Upgrade> upgrade_;
};

std::string_view commandName(wire::Command command);

}  // namespace vistrek::sim
