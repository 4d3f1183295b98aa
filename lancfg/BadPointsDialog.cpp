/*
 * Shows the bad points dialog and checks what the user typed before the dialog may close. The
 * constructor builds the dialog from its resource description and fills the three edits from the
 * given values. In results mode it shows the count label and edit and hides the advice. accept
 * reads the edits through ReadEdits, where each ReadUnsigned trims, checks digits and range, and
 * writes its member only on success. It then requires the minimum to be below the maximum. Every
 * refusal goes through Refuse, which leaves the offending edit focused and selected.
 */
#include "BadPointsDialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "Prompts.h"

namespace vistrek {
namespace {

// Text past 31 characters is ignored before trimming, so a long entry is judged by its first 31
// characters.
constexpr int kReadRoom = 31;  // characters of an edit that are read
constexpr unsigned kHighestCount = 10240;
constexpr unsigned kHighestMax = 1024;

}  // namespace

BadPointsDialog::BadPointsDialog(Prompts& prompts, QWidget* parent, BadPointValues values,
                                 bool results)
    : QDialog(parent),
      badPointCount(values.badPointCount),
      minAllowed(values.minAllowed),
      maxAllowed(values.maxAllowed),
      showResults(results),
      prompts_(prompts)
{
    res::BuildDialog(*res::FindDialog(res::kBadPointsDialog), *this);
    res::Control<QLineEdit>(*this, kBadPointsCountEdit)->setText(QString::number(badPointCount));
    res::Control<QLineEdit>(*this, kBadPointsMaxEdit)->setText(QString::number(maxAllowed));
    res::Control<QLineEdit>(*this, kBadPointsMinEdit)->setText(QString::number(minAllowed));
    setWindowTitle(tr("Bad points detect"));
    res::SetControlText(*this, kBadPointsMinLabel, tr("Static BP min:"));
    res::SetControlText(*this, kBadPointsMaxLabel, tr("Static BP max:"));
    res::SetControlText(*this, kBadPointsCountLabel, tr("Static BP NUM:"));
    res::SetControlText(*this, kBadPointsAdviceLabel,
                        tr("Before SENSOR,please close aperture or make lens dark"));
    res::SetControlText(*this, kOkButton, tr("OK"));
    res::SetControlText(*this, kCancelButton, tr("CANCLE"));
    // Results mode relabels the title and reveals the count fields, which input mode leaves as the
    // resource builds them.
    if (showResults) {
        setWindowTitle(tr("Detect results"));
        res::FindControl(*this, kBadPointsCountLabel)->show();
        res::FindControl(*this, kBadPointsCountEdit)->show();
        res::FindControl(*this, kBadPointsAdviceLabel)->hide();
    }
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &BadPointsDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    res::FindControl(*this, kOkButton)->setFocus(Qt::OtherFocusReason);
}

void BadPointsDialog::Refuse(QLineEdit& edit, const QString& why)
{
    prompts_.ShowMessage(this, why, Prompts::Buttons::Ok, Prompts::Icon::Warning);
    edit.setFocus(Qt::OtherFocusReason);
    edit.selectAll();
}

bool BadPointsDialog::ReadUnsigned(int editId, unsigned& member, unsigned lowest, unsigned highest)
{
    QLineEdit* edit = res::Control<QLineEdit>(*this, editId);
    QString text = edit->text().left(kReadRoom);
    // Only spaces and tabs are stripped from either end; other whitespace stays and then fails the
    // digit check.
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    // Empty text counts as not all digits, so "" or "  " gets the first refusal, as do "-5" and
    // "1e3". For example, " 12\t" becomes "12" and is read as 12.
    bool digitsOnly = !text.isEmpty();
    for (QChar c : text)
        digitsOnly &= c >= u'0' && c <= u'9';
    QString refusal;
    bool inRange = false;
    // At most 31 digits reach this call, so a 25-digit number sets inRange false and falls into
    // the range refusal rather than wrapping.
    const qulonglong value = text.toULongLong(&inRange);  // fails only past 64 bits
    if (!digitsOnly)
        refusal = QStringLiteral("\u201C请填入一个正整数。\u201D");
    else if (!inRange || value < lowest || value > highest)
        refusal =
            QStringLiteral("\u201C请填入一个在%1和%2之间的整数。\u201D").arg(lowest).arg(highest);
    if (!refusal.isEmpty()) {
        Refuse(*edit, refusal);
        return false;
    }
    // The cast cannot lose bits, because the value was checked against highest, an unsigned, just
    // above.
    member = unsigned(value);
    return true;
}

bool BadPointsDialog::ReadEdits()
{
    // The edits are read as count, then max, then min, stopping at the first refusal. Members read
    // before it keep their new values, and later ones are untouched.
    return ReadUnsigned(kBadPointsCountEdit, badPointCount, 0, kHighestCount) &&
           ReadUnsigned(kBadPointsMaxEdit, maxAllowed, 0, kHighestMax) &&
           ReadUnsigned(kBadPointsMinEdit, minAllowed, 0, kHighestCount);
}

void BadPointsDialog::accept()
{
    if (!ReadEdits())
        return;
    // The test is strict, so min 5 with max 5 is refused. The largest passing pair is min 1023
    // with max 1024.
    if (minAllowed < maxAllowed) {
        QDialog::accept();
        return;
    }
    // Each edit passed its own range but the pair did not; a minimum of 1024
    // or more never can, as the maximum stops there: say which values pass.
    Refuse(*res::Control<QLineEdit>(*this, kBadPointsMinEdit),
           tr("Static BP min must be less than Static BP max: min 0 to %1, max 1 to %2!")
               .arg(kHighestMax - 1)
               .arg(kHighestMax));
}

}  // namespace vistrek
