// The prompts a person answers, shown for real and answered from inside
// their own modal loop.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "QtPrompts.h"

namespace vistrek::testing {
namespace {

// Hands the modal window of this kind to `answer` once it is up.
template <typename Window>
void WhenShown(std::function<void(Window&)> answer)
{
    // A zero-delay single shot queues the check on the event loop, which the modal window's own
    // loop keeps running. If the window is not yet the active modal widget, the check queues
    // itself again, with no limit on the number of tries.
    QTimer::singleShot(0, [answer] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget()))
            answer(*window);
        else
            WhenShown<Window>(answer);  // not up yet: look again on the next turn
    });
}

TEST(QtPrompts, MessagesShowTheirTextsAsPlainText)
{
    // The text holds HTML link markup, and the label must show it as literal text.
    const QString text = QStringLiteral("Version:<a href=\"http://x.test/fw\">Click to fix</a>");
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        format = label->textFormat();
        shown = label->text();
        // Clicking OK ends the box's modal loop, so ShowMessage returns kOk.
        box.button(QMessageBox::Ok)->click();
    });
    QtPrompts prompts;
    EXPECT_EQ(prompts.ShowMessage(nullptr, text, Prompts::Buttons::Ok, Prompts::Icon::Warning),
              Prompts::kOk);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

TEST(QtPrompts, TheFilePickerShowsEachFilterByItsNameAndKeepsItsPattern)
{
    const struct {
        const char* filter;
        const char* shown;
        const char* pattern;
    } cases[] = {
        {"ROM Files(*.rom)|*.rom||", "ROM Files(*.rom)", "*.rom"},
        {"ITM Files(*.itm)|*.itm||", "ITM Files(*.itm)", "*.itm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        QStringList shown, patterns;
        WhenShown<QFileDialog>([&](QFileDialog& picker) {
            const auto* list = picker.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; i < list->count(); ++i)
                shown << list->itemText(i);
            patterns = picker.findChild<QFileSystemModel*>()->nameFilters();
            // Rejecting the picker makes PickOpenFile return an empty path.
            picker.reject();
        });
        QtPrompts prompts;
        EXPECT_TRUE(
            prompts.PickOpenFile(nullptr, QString::fromLatin1(c.filter), "open File").isEmpty());
        EXPECT_EQ(shown, QStringList{c.shown});
        EXPECT_EQ(patterns, QStringList{c.pattern});
    }
}

}  // namespace
}  // namespace vistrek::testing
