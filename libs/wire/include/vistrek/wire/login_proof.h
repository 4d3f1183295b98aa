// Challenge-response login (docs/protocol.md §2.2).
#pragma once

#include <string_view>

#include "vistrek/wire/client_payloads.h"

namespace vistrek::wire {

// HMAC-SHA256(key = password, nonce ‖ 20-byte user field ‖ label ‖ extra):
// the login's proof, and the keystream and MAC of SET_PASSWORD.
std::array<std::uint8_t, 32> sessionDigest(const Nonce& nonce, std::string_view user,
                                           std::string_view password, std::string_view label,
                                           ByteView extra = {});

// sessionDigest with the label "vistrek-login".
LoginProof computeLoginProof(const Nonce& nonce, std::string_view user, std::string_view password);

// Compares in constant time, so a device leaks nothing about a near miss.
bool loginProofsEqual(const LoginProof& a, const LoginProof& b);

// A fresh nonce from the system's cryptographic generator.
Nonce randomNonce();

// A random 32-bit value (transactions, sequence seeds).
std::uint32_t randomU32();

}  // namespace vistrek::wire
