// What a new login password must be before Change password sends it.
#pragma once

#include <QString>

namespace vistrek {

// The first rule a new password breaks, checked in this order.
enum class PasswordFault {
    kNone,
    kDefaultAccount,  // the factory password every device ships with
    kSameAsUser,
    kLength,       // 8 to 19 bytes in UTF-8: what the login prompt takes back
    kTooFewKinds,  // fewer than three of lower case, upper case, digits, symbols
};

PasswordFault CheckNewPassword(const QString& user, const QString& password);

// The rule as the dialog states it, and the words for a password breaking it.
QString PasswordRuleText();
QString PasswordFaultText(PasswordFault fault);

}  // namespace vistrek
