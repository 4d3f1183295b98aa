// The program's texts are English unless a translation is installed; the
// Chinese one gives every control whose resource text was replaced by an
// English text its resource text back.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTranslator>
#include <functional>

#include "AboutDialog.h"
#include "BadPointsDialog.h"
#include "ConnectedUsersDialog.h"
#include "DialogBuilder.h"
#include "LoginDialog.h"
#include "MainWindowFixture.h"
#include "NetParamDialog.h"
#include "ResetModeDialog.h"
#include "Translation.h"
#include "UpgradeFileDialog.h"

namespace vistrek::testing {
namespace {

const QLocale kChinese(QLocale::Chinese, QLocale::China);

QString TextOf(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return {};
}

// The caption and every control the template gives a text show that text.
void ExpectTemplateTexts(const QWidget& dialog, int templateId)
{
    const res::DialogTemplate& shape = *res::FindDialog(templateId);
    if (*shape.caption) {  // the login prompt has none to give back
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(shape.caption));
    }
    for (const res::ControlTemplate& control : shape.controls) {
        if (control.id < 0 || !*control.text)
            continue;
        SCOPED_TRACE(control.id);
        EXPECT_EQ(TextOf(res::FindControl(dialog, control.id)), QString::fromUtf8(control.text));
    }
}

// Each table menu item by command id, separators left out.
std::map<int, QString> MenuTexts(const QMenu& menu)
{
    std::map<int, QString> texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts[action->data().toInt()] = action->text();
    return texts;
}

class Translation : public MainWindowFixture {
protected:
    // Opens the window with a row highlighted, so the table menu can open.
    std::unique_ptr<QMenu> OpenWithMenu()
    {
        OpenWith(Devices(1));
        Highlight({0});
        return window->MakeTableMenu();
    }
};

TEST_F(Translation, OtherLanguagesHaveNoTranslationAndTheWindowStaysEnglish)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c(),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        EXPECT_EQ(res::InstallTranslation(locale), nullptr);
    }
    const std::unique_ptr<QMenu> menu = OpenWithMenu();
    for (const res::ControlText& english : res::MainDialogEnglishTexts())
        if (english.id != kStatusControl) {  // the search has written it since
            EXPECT_EQ(TextOf(res::FindControl(*window, english.id)), english.text);
        }
    EXPECT_EQ(TextOf(res::FindControl(*window, kStatusControl)), "Status:search done!");
    const std::map<int, QString> items = MenuTexts(*menu);
    for (const res::ControlText& english : res::TableMenuEnglishTexts())
        EXPECT_EQ(items.at(english.id), english.text);
}

TEST_F(Translation, ChineseGivesTheWindowAndItsMenuTheirResourceTexts)
{
    const std::unique_ptr<QTranslator> chinese = res::InstallTranslation(kChinese);
    ASSERT_NE(chinese, nullptr);
    ExpectTemplateTexts(Open(), res::kMainDialog);

    const std::unique_ptr<QMenu> menu = OpenWithMenu();
    const std::map<int, QString> items = MenuTexts(*menu);
    const std::vector<res::MenuItemTemplate> resource = res::LoadMenu(res::kTableMenu);
    for (const res::MenuItemTemplate& item : resource)
        if (item.command != 0) {
            EXPECT_EQ(items.at(item.command), QString::fromUtf8(item.text)) << item.command;
        }
    // The status texts written later begin as the resource's status label does.
    const QString status = TextOf(res::FindControl(*window, kStatusControl));
    EXPECT_TRUE(status.startsWith(QString::fromUtf8("状态:"))) << status.toStdString();
}

TEST_F(Translation, TheTranslationGoesWithItsPointer)
{
    res::InstallTranslation(kChinese);  // dropped at once
    const LoginDialog login;
    EXPECT_EQ(login.windowTitle(), "LOGIN");
    EXPECT_EQ(TextOf(res::FindControl(login, kLoginUserLabel)), "Username:");
}

TEST_F(Translation, ChineseGivesEveryDialogItsResourceTexts)
{
    const std::unique_ptr<QTranslator> chinese = res::InstallTranslation(kChinese);
    ASSERT_NE(chinese, nullptr);
    const DeviceRecord record{};
    const struct {
        int templateId;
        std::function<std::unique_ptr<QWidget>()> make;
    } dialogs[] = {
        {res::kNetParamDialog, [&] { return std::make_unique<NetParamDialog>(record, prompts); }},
        {res::kBadPointsDialog, [&] { return std::make_unique<BadPointsDialog>(prompts); }},
        {res::kUpgradeFileDialog, [&] { return std::make_unique<UpgradeFileDialog>(prompts); }},
        {res::kConnectedUsersDialog,
         [&] { return std::make_unique<ConnectedUsersDialog>(netClient, prompts); }},
        {res::kLoginDialog, [] { return std::make_unique<LoginDialog>(); }},
        {res::kResetModeDialog, [] { return std::make_unique<ResetModeDialog>(); }},
        {res::kAboutDialog, [] { return std::make_unique<AboutDialog>(); }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.templateId);
        ExpectTemplateTexts(*dialog.make(), dialog.templateId);
    }
    // The results of a detection, with their count, under the same caption.
    const BadPointsDialog results(prompts, nullptr, {}, true);
    ExpectTemplateTexts(results, res::kBadPointsDialog);
}

}  // namespace
}  // namespace vistrek::testing
