/*
 * Tests the password rule, the dialog that enforces it and the batch command that changes
 * passwords on checked devices. CheckNewPassword is tested on its own, and PasswordDialog is
 * driven through its named child widgets. The PasswordChange fixture opens the main window over
 * fake servers and decoders. It queues scripts for the two dialogs the command opens, the password
 * prompt and then the batch report, and runs ChangePasswords. It then inspects the fake client's
 * calls, the status and summary texts, the report rows and the saved CSV.
 */
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "BatchReport.h"
#include "MainWindowFixture.h"
#include "PasswordChange.h"
#include "PasswordDialog.h"
#include "PasswordRule.h"

namespace vistrek::testing {
namespace {

TEST(PasswordRule, TakesOnlyLongMixedPasswordsThatAreNeitherFactoryNorUser)
{
    // Traces: 8 characters with lower, upper and digit pass, and a blank counts as a symbol, which
    // gives three kinds. '246135' is reported as the factory password though it is also too short,
    // so that check comes before length. The match with the user ignores letter case. 7 and 20
    // characters both fail on length though each has four kinds. Two kinds fail.
    const struct {
        const char* user;
        const char* password;
        PasswordFault fault;
    } cases[] = {
        {"admin", "abcdEFG1", PasswordFault::kNone},
        {"admin", "abcd efg1", PasswordFault::kNone},  // a blank is a symbol
        {"admin", "246135", PasswordFault::kDefaultAccount},
        {"Operator-7x", "operator-7X", PasswordFault::kSameAsUser},
        {"admin", "Ab1!xyz", PasswordFault::kLength},
        {"admin", "Abcdefgh1!Abcdefgh1!", PasswordFault::kLength},
        // Counted in UTF-8 bytes, as the login prompt takes them: 22 here.
        {"admin", "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e41A",
         PasswordFault::kLength},
        {"admin", "abcdefgh1", PasswordFault::kTooFewKinds},
        {"admin", "abcdEFGH", PasswordFault::kTooFewKinds},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNewPassword(QString::fromUtf8(c.user), QString::fromUtf8(c.password)),
                  c.fault)
            << c.password;
}

// Looks a line edit up by its object name and gives null when the dialog has no such child.
QLineEdit* Edit(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

TEST(PasswordDialogTest, OkWaitsForTheRuleAndTwoEqualEntries)
{
    PasswordDialog dialog;
    // The dialog opens with the factory value prefilled as both user and current password.
    EXPECT_EQ(Edit(dialog, "userEdit")->text(), "246135");
    EXPECT_EQ(Edit(dialog, "currentPasswordEdit")->text(), "246135");
    EXPECT_EQ(Edit(dialog, "newPasswordEdit")->echoMode(), QLineEdit::Password);
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problemLabel"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("ruleLabel"))->text().isEmpty());

    Edit(dialog, "newPasswordEdit")->setText("abcdEFG1");
    Edit(dialog, "confirmPasswordEdit")->setText("abcdEFG2");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(problem->text(), "The two new passwords differ.");
    // accept() itself refuses while the entries are invalid, so the check is not limited to the
    // disabled button.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "OK reached while disabled";

    Edit(dialog, "confirmPasswordEdit")->setText("abcdEFG1");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(problem->text(), "");
    // The two entries now differ as well, yet the factory message is shown, so the rule's fault is
    // reported ahead of the mismatch.
    Edit(dialog, "newPasswordEdit")->setText("246135");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(problem->text(), "That is the factory password.");
}

// Servers 192.168.1.10.. named dev0.., then decoders; every row checked.
class PasswordChange : public MainWindowFixture {
protected:
    // Long enough and of enough kinds to pass the rule, so each run gets past the prompt to the
    // devices.
    static constexpr const char* kFresh = "n3w-Secret!";
    QStringList statuses, summaries;
    std::vector<ReportLine> report;
    // It is removed with its contents when the fixture ends, so each test saves its report into a
    // fresh folder.
    QTemporaryDir saveFolder;

    void OpenChecked(int servers, int decoders)
    {
        std::vector<FakeDevice> devices = Devices(servers + decoders);
        for (int i = servers; i < servers + decoders; ++i)
            devices[i].deviceType = 2;
        OpenWith(devices);
        for (int row = 0; row < servers + decoders; ++row)
            window->Table().SetChecked(row, true);
    }

    // Answers the prompt with the new password (or cancels), then reads the
    // report's table and saves it.
    void ScriptDialogs(bool ok = true)
    {
        // The scripts are taken in order: this one answers the password prompt, and the next one
        // handles the report dialog.
        prompts.dialogScripts.push_back([ok](QDialog& dialog) {
            Edit(dialog, "userEdit")->setText("admin");
            Edit(dialog, "currentPasswordEdit")->setText("old-Pass1");
            Edit(dialog, "newPasswordEdit")->setText(QString::fromLatin1(kFresh));
            Edit(dialog, "confirmPasswordEdit")->setText(QString::fromLatin1(kFresh));
            if (ok)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
        // This is the path handed out when the report is saved; SavedReport reads the same file
        // back.
        prompts.savedFiles.push_back(saveFolder.filePath("report.csv"));
        prompts.dialogScripts.push_back([this](QDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("results"));
            // The five table columns fill ip, mac, name, result and reason, in the same order as
            // the CSV header.
            for (int row = 0; row < table->rowCount(); ++row)
                report.push_back({table->item(row, 0)->text(), table->item(row, 1)->text(),
                                  table->item(row, 2)->text(), table->item(row, 3)->text(),
                                  table->item(row, 4)->text()});
            EXPECT_TRUE(static_cast<BatchReportDialog&>(dialog).Save());
            // The report is closed as rejected, since the test needs only its rows and the saved
            // file.
            return int(QDialog::Rejected);
        });
    }

    void Run()
    {
        // Status texts and summaries go to separate lists, so each can be compared whole.
        CommandContext context = WindowContext([this](const QString& text) { statuses << text; },
                                               [this](const QString& text) { summaries << text; });
        ChangePasswords(context);
    }

    QString SavedReport() const
    {
        QFile file(saveFolder.filePath("report.csv"));
        // An empty string stands for a report that was never saved.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(PasswordChange, ServersChangeInParallelDecodersAreSkippedAndEachGetsALine)
{
    OpenChecked(3, 1);
    netClient.passwordCauses["192.168.1.11"] = TELAV_ROM_LOGIN_REFUSED;
    ScriptDialogs();
    Run();

    EXPECT_EQ(calls.Count("TELAV_ClientSetPassword"), 3);
    EXPECT_EQ(calls.Count("TELAV_ClientSetPassword(dev0,192.168.1.10,admin,old-Pass1," +
                          std::string(kFresh) + ",5000)"),
              1);
    // Only the three servers are called, because dev3 is the decoder.
    EXPECT_EQ(calls.Count("TELAV_ClientSetPassword(dev3"), 0) << "a decoder is never asked";
    EXPECT_EQ(statuses, QStringList{"Status:Change password over!"});
    EXPECT_EQ(summaries, QStringList{"Passwords changed: 2, failed: 1, decoders skipped: 1"});
    ASSERT_EQ(report.size(), 4u);
    const struct {
        const char* result;
        const char* reason;
    } expected[] = {
        {"Changed", ""},
        {"Failed", "The device refused the user name or current password."},
        {"Changed", ""},
        {"Skipped", "A decoder has no login account to change."},
    };
    for (std::size_t i = 0; i < report.size(); ++i) {
        // Rows come back in table order with the decoder included: row i is 192.168.1.(10+i),
        // named dev i.
        EXPECT_EQ(report[i].ip, QStringLiteral("192.168.1.%1").arg(10 + i));
        EXPECT_EQ(report[i].name, QStringLiteral("dev%1").arg(i));
        EXPECT_EQ(report[i].result, expected[i].result);
        EXPECT_EQ(report[i].reason, expected[i].reason);
    }
    // The CSV opens with its header line, followed by the first device's row.
    EXPECT_TRUE(SavedReport().startsWith("ip,mac,name,result,reason\n192.168.1.10,"));
}

TEST_F(PasswordChange, NeitherPasswordReachesTheReportTheStatusOrTheSummary)
{
    OpenChecked(2, 0);
    // A failing device ensures that a failure reason is also searched for the passwords.
    netClient.passwordCauses["192.168.1.10"] = TELAV_ROM_START_FAILED;
    ScriptDialogs();
    Run();
    // This gathers every text a user can see or keep: status, summary, the saved CSV and each
    // report field.
    QStringList shown = statuses + summaries + QStringList{SavedReport()};
    for (const ReportLine& line : report)
        shown << line.ip << line.mac << line.name << line.result << line.reason;
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(QLatin1String(kFresh))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("old-Pass1"))) << text.toStdString();
    }
}

TEST_F(PasswordChange, TheTableMenuItemRunsTheCommandOnCheckedRowsOnly)
{
    OpenWith(Devices(2));
    // The row is highlighted but not checked. The command works from checks only, so it stops with
    // a message before any dialog opens.
    Highlight({0});
    window->Dispatch(kChangePasswordCommand);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Please check the devices to change password!"});
    EXPECT_EQ(prompts.dialogsRun, 0);
}

TEST_F(PasswordChange, CancelSendsNothing)
{
    OpenChecked(2, 0);
    ScriptDialogs(false);
    Run();
    EXPECT_EQ(calls.Count("TELAV_ClientSetPassword"), 0);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(summaries.isEmpty());
    prompts.dialogScripts.clear();  // the report never opened
}

}  // namespace
}  // namespace vistrek::testing
