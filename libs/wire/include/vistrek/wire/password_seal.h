// SET_PASSWORD's payload (docs/protocol.md §2.3): the new password travels
// sealed under the current one, bound to the session's login nonce, so
// neither a listener nor a replay on another connection learns or reuses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vistrek/wire/client_payloads.h"

namespace vistrek::wire {

constexpr std::size_t kPasswordFieldSize = 32;
constexpr std::size_t kSealedPasswordSize = kPasswordFieldSize + 32;  // field, then its MAC
constexpr std::size_t kMinPasswordLength = 8;
constexpr std::size_t kMaxPasswordLength = kPasswordFieldSize - 1;

// The sealed request for `newPassword` (at most 31 bytes, no NUL), keyed by
// the password the session logged in with.
Bytes sealNewPassword(const Nonce& nonce, std::string_view user, std::string_view currentPassword,
                      std::string_view newPassword);

// The new password, or nothing when the payload has the wrong size, its MAC
// does not match (another key, or bytes changed on the way) or the opened
// field holds no NUL.
std::optional<std::string> openNewPassword(const Nonce& nonce, std::string_view user,
                                           std::string_view currentPassword, ByteView payload);

bool passwordLengthAcceptable(std::string_view password);

}  // namespace vistrek::wire
