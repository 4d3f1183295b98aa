/*
 * Serves the client protocol one request at a time: readRequest reads a fixed header and then its
 * payload, onRequest answers through handle, and the next header is read only after the answer is
 * written. Login needs a fresh challenge nonce, and the nonce of a successful login then keys one
 * password change. An upgrade lives in upgrade_ with a ticket from the device, which stopUpgrade
 * hands back on END, on a new BEGIN, on a break fault and in the destructor. The close and restore
 * flags set while handling act only once the answer has gone out.
 */
#include "client_session.h"

#include <ctime>

#include "device_views.h"
#include "vistrek/wire/login_proof.h"
#include "vistrek/wire/password_seal.h"

namespace vistrek::sim {

namespace {

using wire::Command;
using wire::Status;

// The wait for the next header; the connection's timer closes a client that stays silent this
// long.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
// Once a header has been read, its declared payload must arrive within this time.
constexpr auto kPayloadTimeout = std::chrono::seconds(10);
// A stalled upgrade holds the connection this long before giving up on it.
constexpr auto kStallTimeout = std::chrono::seconds(120);

// Only the challenge, the login itself and the channel count work before login.
bool needsLogin(Command command) {
    return command != Command::Challenge && command != Command::Login &&
           command != Command::GetChannelCount;
}

}  // namespace

// The name each request is logged under; a value outside the switch falls through to UNKNOWN.
std::string_view commandName(Command command) {
    switch (command) {
        case Command::Challenge: return "CHALLENGE";
        case Command::Login: return "LOGIN";
        case Command::GetVersion: return "GET_VERSION";
        case Command::GetWebVersion: return "GET_WEB_VERSION";
        case Command::SyncTime: return "SYNC_TIME";
        case Command::RestoreDefault: return "RESTORE_DEFAULT";
        case Command::GetChannelCount: return "GET_CHANNEL_COUNT";
        case Command::GetConnectIpEx: return "GET_CONNECT_IP_EX";
        case Command::GetConnectIp: return "GET_CONNECT_IP";
        case Command::SetPassword: return "SET_PASSWORD";
        case Command::GetTime: return "GET_TIME";
        case Command::UpgradeBegin: return "UPGRADE_BEGIN";
        case Command::UpgradeData: return "UPGRADE_DATA";
        case Command::UpgradeEnd: return "UPGRADE_END";
        case Command::GetRemoteSettings: return "GET_REMOTE_SETTINGS";
        case Command::SetRemoteSettings: return "SET_REMOTE_SETTINGS";
        case Command::RunTime: return "RUNTIME";
    }
    return "UNKNOWN";
}

// Hands back the upgrade ticket if the connection ends mid-transfer.
ClientSession::~ClientSession() { stopUpgrade(); }

void ClientSession::stopUpgrade() {
    if (upgrade_) device_.endUpgrade(upgrade_->ticket);
    upgrade_.reset();
}

void ClientSession::readRequest() {
    readExactly(wire::kClientHeaderSize, kIdleTimeout, [this](wire::ByteView bytes) {
        auto header = wire::decodeClientHeader(bytes);
        if (!header) {
            log("?", "invalid", "bad header");
            return close();
        }
        // A zero-length payload is answered at once; otherwise a second read, sized by the header,
        // fetches the payload.
        if (header->payloadLength == 0) return onRequest(*header, {});
        // The payload callback copies the header by value, because the decoded header is local to
        // this callback and is gone by the time the payload arrives.
        auto keep = std::static_pointer_cast<ClientSession>(shared_from_this());
        readExactly(
            static_cast<size_t>(header->payloadLength), kPayloadTimeout,
            [this, keep, header = *header](wire::ByteView payload) { onRequest(header, payload); });
    });
}

void ClientSession::onRequest(const wire::ClientHeader& request, wire::ByteView payload) {
    // A break or stall fault swallows the chunk without any answer.
    if (request.command == Command::UpgradeData && injectUpgradeFault()) return;
    Answer answer = handle(request, payload);
    wire::ClientHeader header;
    header.command = request.command;
    header.status = answer.status;
    // The answer echoes the command and the sequence, so the client can match it to its request.
    header.sequence = request.sequence;
    std::string detail = "seq=" + std::to_string(request.sequence) +
                         " status=" + std::to_string(uint16_t(answer.status));
    if (!answer.detail.empty()) detail += " " + answer.detail;
    std::string_view outcome = answer.status == Status::Done ? "ok" : "refused";
    reply(wire::encodeClientMessage(header, answer.payload), commandName(request.command), outcome,
          detail, answer.after, [this, keep = shared_from_this()] {
              // Set by a failed login: the refusal is sent first, then the connection closes.
              if (closeAfterAnswer_) return close();
              if (restoreAfterAnswer_) {
                  // The answer went out on the old ports; the new ones follow now.
                  restoreAfterAnswer_ = false;
                  device_.restoreDefaults();
                  if (sim_.portsChanged) sim_.portsChanged();
              }
              // Only now is the next header read, so at most one request is in flight.
              readRequest();
          });
}

ClientSession::Answer ClientSession::handle(const wire::ClientHeader& header,
                                            wire::ByteView payload) {
    // Checked before the switch, so every other command answers NotLoggedIn, without decoding its
    // payload, until a login succeeds.
    if (needsLogin(header.command) && !loggedIn_) return {Status::NotLoggedIn, {}, "not-logged-in"};
    const DeviceConfig& config = device_.config();
    switch (header.command) {
        case Command::Challenge:
            // Each challenge replaces any earlier nonce; only the latest one can be used to log
            // in.
            nonce_ = wire::randomNonce();
            return {Status::Done, wire::Bytes(nonce_->begin(), nonce_->end()), {}};
        case Command::Login: return login(payload);
        case Command::GetVersion:
            return {Status::Done, wire::encodeVersionInfo(versionInfo(device_)), {}};
        case Command::GetWebVersion:
            if (!config.web) return {Status::NotSupported, {}, "no-web-version"};
            return {Status::Done,
                    wire::encodeWebVersionInfo({config.web->version, config.web->compileTime}),
                    "web=" + config.web->version};
        case Command::SyncTime: return setClock(payload);
        // Answers Done with no payload; the restore itself runs after this answer is written.
        case Command::RestoreDefault: restoreAfterAnswer_ = true; return {};
        case Command::GetChannelCount:
            return {Status::Done, wire::encodeU32(static_cast<uint32_t>(config.channelCount)), {}};
        case Command::GetConnectIpEx:
            if (config.oldClientListOnly) return {Status::UnknownCommand, {}, "old-list-only"};
            return {Status::Done, wire::encodeClientTextList(clientTexts(device_)), {}};
        case Command::GetConnectIp:
            return {Status::Done, wire::encodeClientAddressList(clientAddresses(device_)), {}};
        case Command::UpgradeBegin: return beginUpgrade(header, payload);
        case Command::UpgradeData: return upgradeData(payload);
        case Command::UpgradeEnd: return endUpgrade();
        case Command::GetRemoteSettings:
            return {Status::Done, wire::encodeRemoteSettings(config.picture), {}};
        case Command::SetRemoteSettings: return setPicture(payload);
        case Command::SetPassword: return setPassword(payload);
        case Command::GetTime: return readClock();
        default:
            return {
                Status::UnknownCommand, {}, "command=" + std::to_string(uint16_t(header.command))};
    }
}

ClientSession::Answer ClientSession::login(wire::ByteView payload) {
    // A nonce is good for one attempt only, right or wrong.
    std::optional<wire::Nonce> nonce = std::exchange(nonce_, std::nullopt);
    auto request = wire::decodeLoginRequest(payload);
    // Set before any check, so every failure path, whether malformed or wrong, closes the
    // connection after the refusal; it is cleared only on success.
    closeAfterAnswer_ = true;
    if (!nonce || !request) return {Status::NotLoggedIn, {}, "no-challenge-or-malformed"};
    // The expected proof comes from the consumed nonce, the claimed user and the device's current
    // password.
    auto expected = wire::computeLoginProof(*nonce, request->user, device_.password());
    if (!device_.checkCredentials(request->user) ||
        !wire::loginProofsEqual(expected, request->proof)) {
        return {Status::NotLoggedIn, {}, "user=" + request->user + " wrong-credentials"};
    }
    closeAfterAnswer_ = false;
    loggedIn_ = true;
    // Kept for setPassword, which uses it as its key exactly once.
    loginNonce_ = nonce;
    loginUser_ = request->user;
    return {Status::Done, {}, "user=" + request->user};
}

namespace {

// "clock=..." for what SYNC_TIME set, "reads=..." for what GET_TIME answered.
std::string clockText(const char* label, const wire::Clock& clock) {
    // Room for either label and a four-digit year; snprintf truncates rather than overruns if a
    // field is wider.
    char text[48];
    std::snprintf(text, sizeof text, "%s=%04d-%02u-%02u_%02u:%02u:%02u", label, clock.year,
                  clock.month, clock.day, clock.hour, clock.minute, clock.second);
    return text;
}

// The host's local time of day as the fields a device clock shows.
std::chrono::sys_seconds localWallClock() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Adding the zone offset makes the UTC-based value read as local time of day; for example,
    // 12:00 UTC at +08:00 becomes 20:00.
    return std::chrono::sys_seconds(std::chrono::seconds(now + local.tm_gmtoff));
}

}  // namespace

ClientSession::Answer ClientSession::setClock(wire::ByteView payload) {
    auto clock = wire::decodeClock(payload);
    if (!clock) return {Status::Invalid, {}, "malformed"};
    return {device_.setClock(*clock, Clock::now()), {}, clockText("clock", *clock)};
}

ClientSession::Answer ClientSession::readClock() {
    wire::Clock clock = device_.readClock(Clock::now(), localWallClock());
    return {Status::Done, wire::encodeClock(clock), clockText("reads", clock)};
}

ClientSession::Answer ClientSession::setPassword(wire::ByteView payload) {
    // One change per login: the keystream is never used twice.
    std::optional<wire::Nonce> nonce = std::exchange(loginNonce_, std::nullopt);
    // A second change within the same login is refused here.
    if (!nonce) return {Status::Invalid, {}, "user=" + loginUser_ + " once-per-login"};
    // The new password arrives sealed with the login nonce, the user and the current password;
    // nullopt means the seal did not open.
    auto password = wire::openNewPassword(*nonce, loginUser_, device_.password(), payload);
    // The log names the account and the outcome, never a password.
    if (!password) return {Status::Invalid, {}, "user=" + loginUser_ + " seal-refused"};
    // The nonce is already spent at this point, so a length refusal also uses up this login's one
    // change.
    if (!wire::passwordLengthAcceptable(*password))
        return {Status::Invalid, {}, "user=" + loginUser_ + " length-refused"};
    device_.setPassword(std::move(*password));
    return {Status::Done, {}, "user=" + loginUser_ + " password-changed"};
}

ClientSession::Answer ClientSession::setPicture(wire::ByteView payload) {
    auto settings = wire::decodeRemoteSettings(payload);
    if (!settings) return {Status::Invalid, {}, "malformed"};
    // The device's own status for the new settings is the answer; the OSD text goes to the log.
    return {device_.setPicture(*settings), {}, "osd=" + settings->osdText};
}

ClientSession::Answer ClientSession::beginUpgrade(const wire::ClientHeader& header,
                                                  wire::ByteView payload) {
    auto firmware = wire::decodeFirmwareHeader(payload);
    if (!firmware) return {Status::FirmwareRejected, {}, "bad-header"};
    std::string detail = std::string("kind=") +
                         (firmware->kind == FirmwareKind::Rom ? "rom" : "itm") +
                         " version=" + firmware->version;
    // Area byte 0, when set, names the kind the client's flow expects.
    uint8_t expectedKind = header.area[0];
    // Zero accepts either kind.
    if (expectedKind != 0 && expectedKind != uint8_t(firmware->kind)) {
        return {Status::FirmwareRejected, {}, detail + " wrong-kind"};
    }
    // A ROM image is a web page: a device that serves none has no place for it.
    if (firmware->kind == FirmwareKind::Rom && !device_.config().web) {
        return {Status::FirmwareRejected, {}, detail + " no-web-page"};
    }
    // Every refusal before this point leaves a running upgrade and its ticket intact.
    if (device_.faults().upgrade == UpgradeFault::Reject) {
        return {Status::FirmwareRejected, {}, detail + " fault=reject"};
    }
    // A new BEGIN on the same session drops the earlier transfer and its ticket before asking for
    // a fresh one.
    if (upgrade_) stopUpgrade();
    auto ticket = device_.tryBeginUpgrade();
    // Without a ticket the client gets Busy, and no upgrade state is kept.
    if (!ticket) return {Status::Busy, {}, detail + " busy"};
    upgrade_ = Upgrade{*firmware, 0, 0, *ticket};
    return {Status::Done, {}, detail};
}

ClientSession::Answer ClientSession::upgradeData(wire::ByteView payload) {
    auto chunk = wire::decodeUpgradeChunk(payload);
    if (!upgrade_ || !chunk) return {Status::Invalid, {}, "no-upgrade-or-malformed"};
    std::string detail =
        "offset=" + std::to_string(chunk->offset) + " size=" + std::to_string(chunk->data.size());
    // Chunks must arrive in order, with no gap or overlap, and must not pass the declared length;
    // with payloadLength 1000 and 800 received, a chunk at offset 800 may carry at most 200 bytes,
    // and received never exceeds payloadLength, so the subtraction cannot wrap.
    if (chunk->offset != upgrade_->received ||
        chunk->data.size() > upgrade_->header.payloadLength - upgrade_->received) {
        return {Status::Invalid, {}, detail + " expected=" + std::to_string(upgrade_->received)};
    }
    // A running CRC lets END check the whole image without storing it.
    upgrade_->crc = wire::crc32Update(upgrade_->crc, chunk->data);
    upgrade_->received += static_cast<uint32_t>(chunk->data.size());
    return {Status::Done, {}, detail};
}

ClientSession::Answer ClientSession::endUpgrade() {
    if (!upgrade_) return {Status::Invalid, {}, "no-upgrade"};
    // Copied before stopUpgrade resets it; the ticket goes back whether or not the image checks
    // out.
    Upgrade done = *upgrade_;
    stopUpgrade();
    // Both the byte count and the CRC must match the header, so a short transfer is refused even
    // if its CRC happens to match.
    if (done.received != done.header.payloadLength || done.crc != done.header.payloadCrc) {
        return {Status::FirmwareRejected,
                {},
                "received=" + std::to_string(done.received) + " mismatch"};
    }
    device_.applyFirmware(done.header.kind, {done.header.version, done.header.compileTime});
    bool rom = done.header.kind == FirmwareKind::Rom;
    const auto flash = device_.config().flashTime;
    std::string detail = std::string(rom ? "rom" : "itm") + " version=" + done.header.version +
                         (rom ? " after-restart" : " applied");
    // The flash time also holds the answer back through Answer::after; for example, 1500 ms delays
    // the Done by that much on top of any delay fault.
    if (flash.count() > 0) detail += " flash=" + std::to_string(flash.count()) + "ms";
    return {Status::Done, {}, detail, flash};
}

bool ClientSession::injectUpgradeFault() {
    UpgradeFault fault = device_.faults().upgrade;
    // With no upgrade running, or with any other fault, the chunk is handled normally.
    if (!upgrade_ || (fault != UpgradeFault::Stall && fault != UpgradeFault::Break)) return false;
    if (fault == UpgradeFault::Break) {
        log("UPGRADE_DATA", "broken", "fault=break");
        stopUpgrade();
        close();
        return true;
    }
    // Stall: never answer, never read again; hold the connection open.
    log("UPGRADE_DATA", "stalled", "fault=stall");
    stall(kStallTimeout);
    return true;
}

}  // namespace vistrek::sim
