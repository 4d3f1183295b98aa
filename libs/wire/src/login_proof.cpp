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

LoginProof computeLoginProof(const Nonce& nonce, std::string_view user, std::string_view password) {
    Bytes message(nonce.begin(), nonce.end());
    message.resize(nonce.size() + kUserFieldSize, 0);
    putText(&message[nonce.size()], kUserFieldSize, user);
    message.insert(message.end(), kLoginLabel.begin(), kLoginLabel.end());

    LoginProof proof{};
    unsigned int length = 0;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), message.data(),
         message.size(), proof.data(), &length);
    return proof;
}

bool loginProofsEqual(const LoginProof& a, const LoginProof& b) {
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
    if (RAND_bytes(bytes, sizeof bytes) == 1) return getU32(bytes);
    std::random_device device;
    return device();
}

}  // namespace vistrek::wire
