/*
 * Seals a new password for transfer under digests bound to the nonce, user and current password,
 * and opens it again. Sealing writes the new password into a fixed field, XORs it with one session
 * digest as keystream, then appends a second digest, made with another label, over the masked
 * field. Opening checks that tag in constant time before unmasking. Both sides must use the same
 * nonce, user and current password, or the tag does not match and nothing is returned.
 */
#include "vistrek/wire/password_seal.h"

#include <openssl/crypto.h>

#include <array>
#include <cstring>

#include "vistrek/wire/login_proof.h"

namespace vistrek::wire {
namespace {

// The two labels keep the keystream digest and the tag digest apart for the same nonce, user and
// password.
constexpr std::string_view kKeystreamLabel = "vistrek-password";
constexpr std::string_view kMacLabel = "vistrek-password-mac";

using Digest = std::array<std::uint8_t, 32>;

void xorInto(std::uint8_t* field, const Digest& keystream) {
    // Only the first kPasswordFieldSize bytes of the 32-byte digest are used, so this relies on
    // the field being no longer than the digest.
    for (std::size_t i = 0; i < kPasswordFieldSize; ++i) field[i] ^= keystream[i];
}

}  // namespace

Bytes sealNewPassword(const Nonce& nonce, std::string_view user, std::string_view currentPassword,
                      std::string_view newPassword) {
    Bytes out(kSealedPasswordSize, 0);
    // Text beyond kMaxPasswordLength is cut before it is written; the buffer starts zeroed, tag
    // bytes included.
    putText(out.data(), kPasswordFieldSize, newPassword.substr(0, kMaxPasswordLength));
    xorInto(out.data(), sessionDigest(nonce, user, currentPassword, kKeystreamLabel));
    const Digest mac = sessionDigest(nonce, user, currentPassword, kMacLabel,
                                     ByteView(out.data(), kPasswordFieldSize));
    std::memcpy(&out[kPasswordFieldSize], mac.data(), mac.size());
    return out;
}

std::optional<std::string> openNewPassword(const Nonce& nonce, std::string_view user,
                                           std::string_view currentPassword, ByteView payload) {
    // Any other length is refused before a digest is computed.
    if (payload.size() != kSealedPasswordSize) return std::nullopt;
    const Digest mac =
        sessionDigest(nonce, user, currentPassword, kMacLabel, payload.first(kPasswordFieldSize));
    // The tag is checked over the masked bytes before unmasking, so a changed payload or a wrong
    // current password gives nullopt rather than garbled text.
    if (CRYPTO_memcmp(mac.data(), payload.data() + kPasswordFieldSize, mac.size()) != 0)
        return std::nullopt;
    std::array<std::uint8_t, kPasswordFieldSize> field{};
    std::memcpy(field.data(), payload.data(), field.size());
    xorInto(field.data(), sessionDigest(nonce, user, currentPassword, kKeystreamLabel));
    auto password = getText(field.data(), field.size());
    // The unmasked field is wiped once its text has been copied out.
    OPENSSL_cleanse(field.data(), field.size());
    return password;
}

bool passwordLengthAcceptable(std::string_view password) {
    return password.size() >= kMinPasswordLength && password.size() <= kMaxPasswordLength;
}

}  // namespace vistrek::wire
