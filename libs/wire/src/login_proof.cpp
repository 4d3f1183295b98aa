/*
 * Derives login proofs as HMAC-SHA256 keyed by the password over the nonce, the user name and a
 * fixed label. It compares proofs in constant time and supplies random nonces and 32-bit numbers
 * from OpenSSL.
 */
#include "vistrek/wire/login_proof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <random>
#include <stdexcept>

namespace vistrek::wire {
namespace {
constexpr std::string_view kLoginLabel = "vistrek-login";
}

std::array<std::uint8_t, 32> sessionDigest(const Nonce& nonce, std::string_view user,
                                           std::string_view password, std::string_view label,
                                           ByteView extra) {
    // The message is the nonce, then the user name in a zero-padded kUserFieldSize slot, then the
    // label, then extra; the fixed slot keeps the name from running into the label.
    Bytes message(nonce.begin(), nonce.end());
    message.resize(nonce.size() + kUserFieldSize, 0);
    putText(&message[nonce.size()], kUserFieldSize, user);
    message.insert(message.end(), label.begin(), label.end());
    message.insert(message.end(), extra.begin(), extra.end());
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), message.data(),
         message.size(), digest.data(), &length);
    return digest;
}

LoginProof computeLoginProof(const Nonce& nonce, std::string_view user, std::string_view password) {
    return sessionDigest(nonce, user, password, kLoginLabel);
}

bool loginProofsEqual(const LoginProof& a, const LoginProof& b) {
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Nonce randomNonce() {
    Nonce nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        // Never hand out a predictable nonce.
        throw std::runtime_error("no random bytes available");
    }
    return nonce;
}

std::uint32_t randomU32() {
    std::uint8_t bytes[4];
    // Falls back to std::random_device when OpenSSL yields no random bytes, unlike randomNonce,
    // which throws.
    if (RAND_bytes(bytes, sizeof bytes) == 1) return getU32(bytes);
    std::random_device device;
    return device();
}

}  // namespace vistrek::wire
