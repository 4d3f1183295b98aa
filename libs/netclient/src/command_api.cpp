// The C entry points for the one-shot commands: one connection each, no
// retries, 0 on any failure, whose cause TELAV_ClientGetLastError tells.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "client_session.h"
#include "failure_code.h"
#include "library_state.h"
#include "netclient.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/password_seal.h"

namespace {

using namespace vistrek;
using namespace vistrek::netclient;

using AnswerReader = std::function<bool(wire::ByteView payload)>;
// The request's payload, made once the session is open (and logged in).
using RequestMaker = std::function<wire::Bytes(const ClientSession& session)>;

// This reader is for commands whose answer must carry no payload. Any payload bytes fail the call
// with TELAV_ROM_SEND_FAILED, as a broken protocol.
const AnswerReader kNoAnswerPayload = [](wire::ByteView payload) { return payload.empty(); };

// Connects, logs in when asked to, sends one command and hands the payload
// of a status-0 answer to `read`. Returns 0 or the failure's code.
int runSession(const char* ip, uint16_t port, const char* user, const char* password,
               bool needsLogin, wire::Command command, const RequestMaker& makeRequest,
               const AnswerReader& read) {
    // This is checked before any socket or allocation. A library that is not running reports
    // TELAV_ITM_NOT_INITIALISED.
    if (!libraryRunning()) return TELAV_ITM_NOT_INITIALISED;
    // Out of memory is one more failure: nothing may unwind into a C caller.
    try {
        // The session lives inside the try, so its destructor detaches the connection on every
        // return path, including an exception.
        ClientSession session;
        // Each step's code is tested as an integer, so only a non-zero failure code leaves at once
        // and the next step runs otherwise.
        if (int code = codeFor(session.open(ip, port))) return code;
        if (needsLogin) {
            if (int code = codeFor(session.login(user, password))) return code;
        }
        // makeRequest runs only after open and any login have succeeded, so a maker may rely on
        // the session's login nonce.
        const auto answer = session.call(command, makeRequest(session));
        // A missing answer maps to the send-failure code, and an answer whose status is not Done
        // maps to the refusal code.
        if (int code = codeFor(answer)) return code;
        // An answer without the layout of its command broke the protocol.
        return read(answer->payload) ? TELAV_ROM_DONE : TELAV_ROM_SEND_FAILED;
    } catch (const std::exception&) {
        // Any standard exception, such as a failed allocation, is reported as a send failure.
        return TELAV_ROM_SEND_FAILED;
    }
}

// The C calls' answer, 1 or 0; why it failed is kept for this thread.
int finish(int code) {
    // The code is stored before being reduced to 1 or 0, so TELAV_ClientGetLastError on this
    // thread reports it afterwards, the success code included.
    setLastError(code);
    return code == TELAV_ROM_DONE ? 1 : 0;
}

int runCommand(const char* ip, uint16_t port, const char* user, const char* password,
               bool needsLogin, wire::Command command, wire::ByteView request,
               const AnswerReader& read) {
    // The view's bytes are copied only when the session asks for the request. The callers'
    // temporaries, such as encodeClock's result, live until the end of the full expression, which
    // outlasts runSession.
    const RequestMaker fixed = [request](const ClientSession&) {
        return wire::Bytes(request.begin(), request.end());
    };
    return finish(runSession(ip, port, user, password, needsLogin, command, fixed, read));
}

// A call refused before anything was sent: a record pointer is missing, or a
// value cannot travel.
int refuseArguments() { return finish(TELAV_ROM_BAD_ADDRESS); }

// The whole field is zeroed, then at most size-1 bytes are copied, so the text is always
// NUL-terminated and longer text is cut. For example, 40 characters into a 32-byte field keep 31
// characters and a NUL. size must be at least 1.
void copyText(char* to, std::size_t size, const std::string& text) {
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

// Either client table from a decoded list (its counts already clamped to the
// table's bounds); channels and entries the device did not send stay zero.
template <typename List, typename Table, typename CopyEntry>
bool fillClientTable(const std::optional<List>& list, Table& table, CopyEntry copyEntry) {
    // A list that failed to decode leaves the table untouched and fails the call.
    if (!list) return false;
    // Zeroing first leaves the counts and entries of every channel beyond the list at zero.
    std::memset(&table, 0, sizeof table);
    for (std::size_t channel = 0; channel < list->size(); ++channel) {
        const auto& clients = (*list)[channel];
        // For example, channel 1 with three clients gets clientCount[1] = 3 and entries 0..2
        // filled, and the rest stay zero.
        table.clientCount[channel] = static_cast<int32_t>(clients.size());
        for (std::size_t i = 0; i < clients.size(); ++i)
            copyEntry(table.clients[channel][i], clients[i]);
    }
    return true;
}

}  // namespace

extern "C" {

// Each call starts a new library life. The window and message arguments are ignored, and the
// result is always 1.
int TELAV_ClientInit(unsigned int /*message*/, void* /*window*/, int, int, int) {
    inflight::beginLife();
    return 1;
}

int TELAV_ClientGetVersion(const char*, const char* ip, const char* user, const char* password,
                           VersionRecord* version, uint16_t port) {
    // A null record fails before any connection is made, leaving TELAV_ROM_BAD_ADDRESS as the last
    // error.
    if (version == nullptr) return refuseArguments();
    return runCommand(
        ip, port, user, password, true, wire::Command::GetVersion, {}, [&](wire::ByteView payload) {
            auto info = wire::decodeVersionInfo(payload);
            if (!info) return false;
            // Each text is cut to its record field and NUL-terminated by copyText.
            copyText(version->bspVersion, sizeof version->bspVersion, info->bspVersion);
            copyText(version->programVersion, sizeof version->programVersion, info->programVersion);
            copyText(version->bspCompileTime, sizeof version->bspCompileTime, info->bspCompileTime);
            copyText(version->programCompileTime, sizeof version->programCompileTime,
                     info->programCompileTime);
            return true;
        });
}

int TELAV_ClientGetWebVersion(const char*, const char* ip, const char* user, const char* password,
                              WebVersionRecord* version, uint16_t port) {
    if (version == nullptr) return refuseArguments();
    return runCommand(
        ip, port, user, password, true, wire::Command::GetWebVersion, {},
        [&](wire::ByteView payload) {
            auto info = wire::decodeWebVersionInfo(payload);
            if (!info) return false;
            copyText(version->webVersion, sizeof version->webVersion, info->webVersion);
            copyText(version->webCompileTime, sizeof version->webCompileTime, info->webCompileTime);
            return true;
        });
}

int TELAV_ClientSyncTime(const char*, const char* ip, const char* user, const char* password,
                         const ClockReading* clock, uint16_t port) {
    if (clock == nullptr) return refuseArguments();
    // The caller's reading is copied field by field and sent as given; nothing here checks the
    // date.
    const wire::Clock value{clock->year, clock->month,  clock->day,   clock->weekday,
                            clock->hour, clock->minute, clock->second};
    return runCommand(ip, port, user, password, true, wire::Command::SyncTime,
                      wire::encodeClock(value), kNoAnswerPayload);
}

int TELAV_ClientGetTime(const char*, const char* ip, const char* user, const char* password,
                        ClockReading* clock, uint16_t port) {
    if (clock == nullptr) return refuseArguments();
    return runCommand(ip, port, user, password, true, wire::Command::GetTime, {},
                      [&](wire::ByteView payload) {
                          auto value = wire::decodeClock(payload);
                          // An impossible date is no reading: the caller
                          // would compute nonsense from it.
                          if (!value || !wire::clockIsPossible(*value)) return false;
                          *clock = {value->year, value->month,  value->day,   value->weekday,
                                    value->hour, value->minute, value->second};
                          return true;
                      });
}

int TELAV_ClientSetPassword(const char*, const char* ip, const char* user, const char* password,
                            const char* newPassword, uint16_t port) {
    // What cannot travel in the 32-byte field is refused before connecting;
    // the device judges the rest.
    if (newPassword == nullptr || std::strlen(newPassword) > wire::kMaxPasswordLength)
        return refuseArguments();
    // Null user or password pointers become empty text, as in login. The maker below needs the
    // user name and the current password text to seal the new password.
    const std::string current = password == nullptr ? "" : password;
    const std::string userText = user == nullptr ? "" : user;
    return finish(runSession(
        ip, port, user, password, true, wire::Command::SetPassword,
        [&](const ClientSession& session) {
            // The nonce is present here because runSession calls the maker only after a successful
            // login. The nonce of this session's login keys the sealed new password.
            return wire::sealNewPassword(*session.loginNonce(), userText, current, newPassword);
        },
        kNoAnswerPayload));
}

int TELAV_ClientRestoreDefault(const char*, const char* ip, const char* user, const char* password,
                               uint16_t port) {
    return runCommand(ip, port, user, password, true, wire::Command::RestoreDefault, {},
                      kNoAnswerPayload);
}

int TELAV_ClientGetChannelCount(const char*, const char* ip, uint32_t* channelCount,
                                int32_t* unused1, int32_t* unused2, uint16_t port) {
    // The two unused outputs are zeroed before any check, so they read as zero even when the call
    // then fails.
    if (unused1) *unused1 = 0;
    if (unused2) *unused2 = 0;
    if (channelCount == nullptr) return refuseArguments();
    // The channel count is asked without a login, so user and password go unused.
    return runCommand(ip, port, nullptr, nullptr, false, wire::Command::GetChannelCount, {},
                      [&](wire::ByteView payload) {
                          // A payload that is not a u32 leaves *channelCount untouched and fails
                          // the call.
                          auto count = wire::decodeU32(payload);
                          if (count) *channelCount = *count;
                          return count.has_value();
                      });
}

int TELAV_ClientGetConnectIPEX(const char*, const char* ip, const char* user, const char* password,
                               ConnectIpTableEx* table, uint16_t port) {
    if (table == nullptr) return refuseArguments();
    return runCommand(ip, port, user, password, true, wire::Command::GetConnectIpEx, {},
                      [&](wire::ByteView payload) {
                          return fillClientTable(wire::decodeClientTextList(payload), *table,
                                                 [](char* entry, const std::string& text) {
                                                     // Each text entry is cut to CONNECT_CLIENT_TEXT
                                                     // bytes with a NUL in its last place.
                                                     copyText(entry, CONNECT_CLIENT_TEXT, text);
                                                 });
                      });
}

int TELAV_ClientGetConnectIP(const char*, const char* ip, const char* user, const char* password,
                             ConnectIpTable* table, uint16_t port) {
    if (table == nullptr) return refuseArguments();
    return runCommand(ip, port, user, password, true, wire::Command::GetConnectIp, {},
                      [&](wire::ByteView payload) {
                          return fillClientTable(wire::decodeClientAddressList(payload), *table,
                                                 [](uint8_t* entry, const wire::Ipv4& address) {
                                                     // Each address is stored as its four raw bytes.
                                                     std::memcpy(entry, address.data(), 4);
                                                 });
                      });
}

int TELAV_ClientGetRemoteSettings(const char*, const char* ip, const char* user,
                                  const char* password, RemoteSettings* settings, uint16_t port) {
    if (settings == nullptr) return refuseArguments();
    return runCommand(ip, port, user, password, true, wire::Command::GetRemoteSettings, {},
                      [&](wire::ByteView payload) {
                          auto values = wire::decodeRemoteSettings(payload);
                          if (!values) return false;
                          // The record is zeroed first, so any bytes not set below, padding
                          // included, read as zero.
                          std::memset(settings, 0, sizeof *settings);
                          copyText(settings->osdText, sizeof settings->osdText, values->osdText);
                          settings->bitrateKbps = values->bitrateKbps;
                          settings->frameRate = values->frameRate;
                          settings->brightness = values->brightness;
                          settings->contrast = values->contrast;
                          settings->saturation = values->saturation;
                          settings->hue = values->hue;
                          settings->resolution = values->resolution;
                          return true;
                      });
}

int TELAV_ClientSetRemoteSettings(const char*, const char* ip, const char* user,
                                  const char* password, const RemoteSettings* settings,
                                  uint16_t port) {
    if (settings == nullptr) return refuseArguments();
    // The caption must carry its NUL inside the field, as on the wire.
    if (std::memchr(settings->osdText, 0, sizeof settings->osdText) == nullptr)
        return refuseArguments();
    // The values are built only after both checks have passed, from the caller's record as it
    // stands.
    const wire::RemoteSettingsValues values{
        settings->osdText,  settings->bitrateKbps, settings->frameRate, settings->brightness,
        settings->contrast, settings->saturation,  settings->hue,       settings->resolution};
    // The encoded settings are a temporary that lives until runCommand returns. The answer must
    // carry no payload.
    return runCommand(ip, port, user, password, true, wire::Command::SetRemoteSettings,
                      wire::encodeRemoteSettings(values), kNoAnswerPayload);
}

}  // extern "C"
