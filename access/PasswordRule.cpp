/*
 * Checks a candidate password against a fixed sequence of rules and returns the first one it
 * breaks. It also provides translated words for the rule as a whole and for each fault. Length is
 * counted in UTF-8 bytes, not characters.
 */
#include "PasswordRule.h"

#include <QCoreApplication>

#include "DeviceDefaults.h"
#include "LoginDialog.h"

namespace vistrek {
namespace {

// Gives this file tr() under the translation context vistrek::PasswordChange.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(vistrek::PasswordChange)
};

constexpr int kMinLength = 8;
// Longer would not fit the login prompt the other commands ask with.
constexpr int kMaxLength = LoginDialog::kMaxTextLength;

// One character can count toward more than one kind. A space or punctuation mark counts as a
// symbol. A letter that is neither upper nor lower case counts toward no kind. For example, "aB3!"
// gives 4 and "abc12" gives 2.
int KindsOfCharacters(const QString& password)
{
    bool lower = false, upper = false, digit = false, symbol = false;
    for (const QChar c : password) {
        lower |= c.isLower();
        upper |= c.isUpper();
        digit |= c.isDigit();
        symbol |= !c.isLetterOrNumber();
    }
    return int(lower) + int(upper) + int(digit) + int(symbol);
}

}  // namespace

PasswordFault CheckNewPassword(const QString& user, const QString& password)
{
    // This comparison is exact and case-sensitive, unlike the user-name comparison below.
    if (password == QLatin1String(kDefaultAccount))
        return PasswordFault::kDefaultAccount;
    // An empty user name skips this rule instead of matching an empty password.
    if (!user.isEmpty() && password.compare(user, Qt::CaseInsensitive) == 0)
        return PasswordFault::kSameAsUser;
    // For example, "Pässwort" is 8 characters but 9 bytes, because ä takes two bytes in UTF-8.
    const qsizetype bytes = password.toUtf8().size();
    if (bytes < kMinLength || bytes > kMaxLength)
        return PasswordFault::kLength;
    // For example, "password12" has only lower case letters and digits, which makes 2 kinds, so it
    // fails here.
    if (KindsOfCharacters(password) < 3)
        return PasswordFault::kTooFewKinds;
    return PasswordFault::kNone;
}

QString PasswordRuleText()
{
    return Text::tr(
               "The new password has %1 to %2 characters with at least three of: lower-case "
               "letters, upper-case letters, digits, symbols. It is neither the factory "
               "password nor the user name.")
        .arg(kMinLength)
        .arg(kMaxLength);
}

QString PasswordFaultText(PasswordFault fault)
{
    switch (fault) {
    case PasswordFault::kNone:
        return {};
    case PasswordFault::kDefaultAccount:
        return Text::tr("That is the factory password.");
    case PasswordFault::kSameAsUser:
        return Text::tr("That is the user name.");
    case PasswordFault::kLength:
        return Text::tr("It needs %1 to %2 characters.").arg(kMinLength).arg(kMaxLength);
    case PasswordFault::kTooFewKinds:
        return Text::tr("It needs three kinds of characters.");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace vistrek
