/*
 * Converts the payloads that client messages carry to and from bytes: login requests, nonces,
 * version texts, clock readings, single integers, upgrade chunks and remote settings. Each decoder
 * first demands the exact byte count (upgrade chunks allow a range) and returns nothing on a
 * mismatch or when getText rejects a text field. Decoding does not check values; clockIsPossible
 * and remoteSettingsInRange are separate checks for a decoded clock or settings record.
 */
#include "vistrek/wire/client_payloads.h"

#include <cstring>

namespace vistrek::wire {

Bytes encodeLoginRequest(const LoginRequest& login) {
    Bytes out(kUserFieldSize + login.proof.size(), 0);
    putText(out.data(), kUserFieldSize, login.user);
    std::memcpy(&out[kUserFieldSize], login.proof.data(), login.proof.size());
    return out;
}

std::optional<LoginRequest> decodeLoginRequest(ByteView payload) {
    // Exactly one user field plus 32 proof bytes; the copy below fills login.proof from that tail.
    if (payload.size() != kUserFieldSize + 32) return std::nullopt;
    auto user = getText(payload.data(), kUserFieldSize);
    if (!user) return std::nullopt;
    LoginRequest login{std::move(*user), {}};
    std::memcpy(login.proof.data(), payload.data() + kUserFieldSize, login.proof.size());
    return login;
}

std::optional<Nonce> decodeNonce(ByteView payload) {
    if (payload.size() != kNonceSize) return std::nullopt;
    Nonce nonce;
    std::memcpy(nonce.data(), payload.data(), kNonceSize);
    return nonce;
}

namespace {

// Lays the strings out one after another, each in its own fieldSize slot of a zero-filled buffer,
// in the order given; two pointers with a field size of N give 2N bytes.
Bytes encodeTexts(std::initializer_list<const std::string*> texts, std::size_t fieldSize) {
    Bytes out(texts.size() * fieldSize, 0);
    std::size_t at = 0;
    for (const std::string* text : texts) {
        putText(&out[at], fieldSize, *text);
        at += fieldSize;
    }
    return out;
}

// Reverse of encodeTexts: the payload must hold exactly one slot per pointer. Slots before a
// failing one are already written when false returns, so callers throw the target away on false.
bool decodeTexts(ByteView payload, std::initializer_list<std::string*> texts,
                 std::size_t fieldSize) {
    if (payload.size() != texts.size() * fieldSize) return false;
    std::size_t at = 0;
    for (std::string* text : texts) {
        auto value = getText(payload.data() + at, fieldSize);
        if (!value) return false;
        *text = std::move(*value);
        at += fieldSize;
    }
    return true;
}

// Gregorian rule: 2024 and 2000 are leap years, but 1900 is not, being divisible by 100 and not by
// 400.
bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

Bytes encodeVersionInfo(const VersionInfo& v) {
    return encodeTexts({&v.bspVersion, &v.programVersion, &v.bspCompileTime, &v.programCompileTime},
                       kVersionTextSize);
}

std::optional<VersionInfo> decodeVersionInfo(ByteView payload) {
    VersionInfo v;
    if (!decodeTexts(payload,
                     {&v.bspVersion, &v.programVersion, &v.bspCompileTime, &v.programCompileTime},
                     kVersionTextSize))
        return std::nullopt;
    return v;
}

Bytes encodeWebVersionInfo(const WebVersionInfo& v) {
    return encodeTexts({&v.webVersion, &v.webCompileTime}, kVersionTextSize);
}

std::optional<WebVersionInfo> decodeWebVersionInfo(ByteView payload) {
    WebVersionInfo v;
    if (!decodeTexts(payload, {&v.webVersion, &v.webCompileTime}, kVersionTextSize))
        return std::nullopt;
    return v;
}

// Year as a 32-bit integer at 0, then month, day, weekday, hour, minute and second as one byte
// each at 4 to 9.
Bytes encodeClock(const Clock& c) {
    Bytes out(kClockSize, 0);
    putI32(out.data(), c.year);
    out[4] = c.month;
    out[5] = c.day;
    out[6] = c.weekday;
    out[7] = c.hour;
    out[8] = c.minute;
    out[9] = c.second;
    return out;
}

std::optional<Clock> decodeClock(ByteView payload) {
    if (payload.size() != kClockSize) return std::nullopt;
    const std::uint8_t* p = payload.data();
    return Clock{getI32(p), p[4], p[5], p[6], p[7], p[8], p[9]};
}

// Example: year 1900, month 2, day 29 gives days 28 and fails, while year 2000 gives 29 and
// passes. Weekdays count from 1 to 7.
bool clockIsPossible(const Clock& c) {
    static constexpr std::uint8_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12) return false;
    std::uint8_t days = kDaysInMonth[c.month - 1];
    if (c.month == 2 && isLeapYear(c.year)) days = 29;
    if (c.day < 1 || c.day > days) return false;
    if (c.weekday < 1 || c.weekday > 7) return false;
    return c.hour < 24 && c.minute < 60 && c.second < 60;
}

Bytes encodeU32(std::uint32_t value) {
    Bytes out(4);
    putU32(out.data(), value);
    return out;
}

std::optional<std::uint32_t> decodeU32(ByteView payload) {
    if (payload.size() != 4) return std::nullopt;
    return getU32(payload.data());
}

Bytes encodeI32(std::int32_t value) {
    Bytes out(4);
    putI32(out.data(), value);
    return out;
}

std::optional<std::int32_t> decodeI32(ByteView payload) {
    if (payload.size() != 4) return std::nullopt;
    return getI32(payload.data());
}

Bytes encodeUpgradeChunk(std::uint32_t offset, ByteView data) {
    Bytes out(4 + data.size());
    putU32(out.data(), offset);
    if (!data.empty()) std::memcpy(&out[4], data.data(), data.size());
    return out;
}

std::optional<UpgradeChunk> decodeUpgradeChunk(ByteView payload) {
    // An offset with zero data bytes is accepted; data longer than kMaxUpgradeChunk is refused.
    if (payload.size() < 4 || payload.size() > 4 + kMaxUpgradeChunk) return std::nullopt;
    return UpgradeChunk{getU32(payload.data()), payload.subspan(4)};
}

// OSD text in the first kOsdTextSize bytes, bitrate at 32, then frame rate, brightness, contrast,
// saturation, hue and resolution as bytes 36 to 41.
Bytes encodeRemoteSettings(const RemoteSettingsValues& s) {
    Bytes out(kRemoteSettingsSize, 0);
    putText(out.data(), kOsdTextSize, s.osdText);
    putU32(&out[32], s.bitrateKbps);
    out[36] = s.frameRate;
    out[37] = s.brightness;
    out[38] = s.contrast;
    out[39] = s.saturation;
    out[40] = s.hue;
    out[41] = s.resolution;
    return out;
}

std::optional<RemoteSettingsValues> decodeRemoteSettings(ByteView payload) {
    if (payload.size() != kRemoteSettingsSize) return std::nullopt;
    auto osd = getText(payload.data(), kOsdTextSize);
    if (!osd) return std::nullopt;
    const std::uint8_t* p = payload.data();
    RemoteSettingsValues s;
    s.osdText = std::move(*osd);
    s.bitrateKbps = getU32(p + 32);
    s.frameRate = p[36];
    s.brightness = p[37];
    s.contrast = p[38];
    s.saturation = p[39];
    s.hue = p[40];
    s.resolution = p[41];
    return s;
}

// Bitrate 64 to 16384 kbps, frame rate 1 to 30, the four picture values 0 to 100, and resolution
// code 0 to 2.
bool remoteSettingsInRange(const RemoteSettingsValues& s) {
    return s.bitrateKbps >= 64 && s.bitrateKbps <= 16384 && s.frameRate >= 1 && s.frameRate <= 30 &&
           s.brightness <= 100 && s.contrast <= 100 && s.saturation <= 100 && s.hue <= 100 &&
           s.resolution <= 2;
}

}  // namespace vistrek::wire
