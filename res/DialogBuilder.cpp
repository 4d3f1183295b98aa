/*
 * Turns dialog templates into Qt widgets, placed in pixels computed from dialog units, and finds
 * them again by the id stored on each one. BuildDialog derives the font and its base units, fixes
 * the size of the target, then makes each control through MakeControl, places it, and tags it with
 * the controlId property and with an object name built from its id and kind. FindControl,
 * ControlId and SetControlText(s) read that property back, so they find only direct children that
 * carry it.
 */
#include "DialogBuilder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QWidget>

namespace vistrek::res {
namespace {

// Dynamic property that holds each control's template id.
const char kIdProperty[] = "controlId";

QStringList FontFamilies(const QString& face)
{
    // The resource fonts are Windows fonts; fall back to an installed CJK font
    // so the Chinese texts render instead of boxes.
    QStringList families;
    // A face of 宋体 is tried as SimSun first, then under its own name. Every face then falls back
    // to the same three families, in that order.
    if (face == QString::fromUtf8("宋体"))
        families << QStringLiteral("SimSun") << face;
    else
        families << face;
    families << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC")
             << QStringLiteral("DejaVu Sans");
    return families;
}

QWidget* MakeStatic(const ControlTemplate& c, QWidget& parent)
{
    auto* label = new QLabel(QString::fromUtf8(c.text), &parent);
    // Labels show what devices report (the status line, counts, addresses);
    // markup in such a text must never turn into rich text or a link.
    label->setTextFormat(Qt::PlainText);
    // kSunken also centres the text vertically, so a kCentered | kSunken cell sits in the middle
    // of its frame.
    Qt::Alignment align = (c.style & kCentered) ? Qt::AlignHCenter : Qt::AlignLeft;
    align |= (c.style & kVCentered || c.style & kSunken) ? Qt::AlignVCenter : Qt::AlignTop;
    label->setAlignment(align);
    label->setWordWrap(c.style & kTwoLines);
    if (c.style & kSunken)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget& parent)
{
    auto* edit = new QLineEdit(QString::fromUtf8(c.text), &parent);
    if (c.style & kNumber)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    if (c.style & kPassword)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(c.style & kReadOnly);
    return edit;
}

QWidget* MakeListView(QWidget& parent)
{
    auto* view = new QTableView(&parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->hide();
    view->setShowGrid(true);
    view->setWordWrap(false);
    // Tab leaves the list for the next control, as in any list view; it does
    // not walk the cells.
    view->setTabKeyNavigation(false);
    return view;
}

QWidget* MakeIcon(QWidget& parent, const QRect& place)
{
    auto* label = new QLabel(&parent);
    // The pixmap is square, at the shorter side of the place, so a place that is not square does
    // not stretch the icon.
    const int side = std::min(place.width(), place.height());
    label->setPixmap(LoadIcon(kMainIcon).pixmap(side, side));
    return label;
}

// Every ControlKind has a case; the final return is reached only by a value outside the
// enumeration.
QWidget* MakeControl(const ControlTemplate& c, QWidget& parent, const QRect& place)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case ControlKind::PushButton:
        return new QPushButton(text, &parent);
    case ControlKind::Static:
        return MakeStatic(c, parent);
    case ControlKind::Edit:
        return MakeEdit(c, parent);
    case ControlKind::ListView:
        return MakeListView(parent);
    case ControlKind::GroupBox:
        return new QGroupBox(text, &parent);
    case ControlKind::RadioButton:
        return new QRadioButton(text, &parent);
    case ControlKind::ComboBox:
        return new QComboBox(&parent);
    case ControlKind::Icon:
        return MakeIcon(parent, place);
    case ControlKind::HorizontalRule: {
        auto* rule = new QFrame(&parent);
        rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        return rule;
    }
    case ControlKind::HostedControl:
        // A hosted control is an empty placeholder widget at the template's place.
        return new QWidget(&parent);
    }
    return nullptr;
}

// Appended to the object name: id 7 as a PushButton gives control7Button, and id -1 gives
// unnamedButton.
QString KindSuffix(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
        return "Button";
    case ControlKind::Static:
        return "Label";
    case ControlKind::Edit:
        return "Edit";
    case ControlKind::ListView:
        return "ListView";
    case ControlKind::GroupBox:
        return "GroupBox";
    case ControlKind::RadioButton:
        return "RadioButton";
    case ControlKind::ComboBox:
        return "ComboBox";
    case ControlKind::Icon:
        return "Icon";
    case ControlKind::HorizontalRule:
        return "Rule";
    case ControlKind::HostedControl:
        return "Host";
    }
    return "Control";
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialog)
{
    QFont font;
    font.setFamilies(FontFamilies(QString::fromUtf8(dialog.fontFace)));
    font.setPointSize(dialog.fontPoints);
    return font;
}

BaseUnits DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The alphabet's width over 26 is the average character width, and base x is half of it
    // rounded up: 364 pixels gives 14, then (14 + 1) / 2 = 7. Base y is the font's line height.
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height)
{
    // Horizontal units are quarters of base x, vertical units eighths of base y. Each edge is
    // converted on its own, so neighbouring controls share edges: with base x 7, x 9 and width 55
    // give left 63/4 = 15, right 448/4 = 112, width 97.
    const int left = x * units.x / 4;
    const int top = y * units.y / 8;
    const int right = (x + width) * units.x / 4;
    const int bottom = (y + height) * units.y / 8;
    // At least one pixel each way, so a 1-unit rule never vanishes.
    return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void BuildDialog(const DialogTemplate& dialog, QWidget& into)
{
    const QFont font = DialogFont(dialog);
    const BaseUnits units = DialogBaseUnits(font);
    into.setFont(font);
    into.setWindowTitle(QString::fromUtf8(dialog.caption));
    // The dialog cannot be resized; its size is the template's size in pixels.
    into.setFixedSize(DialogUnitsToPixels(units, 0, 0, dialog.width, dialog.height).size());

    bool defaultMade = false;
    for (const ControlTemplate& c : dialog.controls) {
        QRect place = DialogUnitsToPixels(units, c.x, c.y, c.width, c.height);
        if (c.kind == ControlKind::HorizontalRule)
            place.setHeight(std::max(place.height(), 2));  // room for both lines of the groove
        // A drop-down's height in the template is that of its open list.
        if (c.kind == ControlKind::ComboBox)
            place.setHeight(DialogUnitsToPixels(units, c.x, c.y, c.width, 12).height());
        QWidget* widget = MakeControl(c, into, place);
        // The first default-styled button (OK) is the default command. In Qt the
        // last one would win, and Enter in an edit would press Cancel where
        // both carry the style.
        if (c.kind == ControlKind::PushButton && (c.style & kDefaultButton) && !defaultMade) {
            // MakeControl makes a QPushButton for this kind, so the cast holds.
            static_cast<QPushButton*>(widget)->setDefault(true);
            defaultMade = true;
        }
        widget->setGeometry(place);
        widget->setProperty(kIdProperty, c.id);
        // The object name changes with the id or kind, so anything that looks a control up by name
        // has to follow it.
        widget->setObjectName(
            (c.id >= 0 ? QStringLiteral("control%1").arg(c.id) : QStringLiteral("unnamed")) +
            KindSuffix(c.kind));
        widget->setEnabled(!(c.style & kDisabled));
        if (c.style & kHidden)
            widget->hide();
        // A group box frames controls made before it; it must stay beneath
        // them or it swallows their clicks. Stacking is not the focus chain.
        if (c.kind == ControlKind::GroupBox)
            widget->lower();
    }
}

void SetControlTexts(const QWidget& dialog, std::span<const ControlText> texts)
{
    // The translation context is the dialog's class name, so only texts marked with a matching
    // context are translated.
    const char* context = dialog.metaObject()->className();
    for (const ControlText& entry : texts)
        SetControlText(dialog, entry.id, QCoreApplication::translate(context, entry.text));
}

void SetControlText(const QWidget& dialog, int id, const QString& text)
{
    QWidget* control = FindControl(dialog, id);
    // QAbstractButton covers both push and radio buttons. Any other kind, or an id with no
    // control, is left unchanged.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
}

QWidget* FindControl(const QWidget& dialog, int id)
{
    if (id < 0)
        return nullptr;
    // Only direct children are searched. When ids repeat, the first child in child order wins.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (ControlId(*child) == id)
            return child;
    return nullptr;
}

int ControlId(const QWidget& control)
{
    const QVariant id = control.property(kIdProperty);
    // A widget without the property reads as -1, the same as a template id of -1, which
    // FindControl never matches.
    return id.isValid() ? id.toInt() : -1;
}

}  // namespace vistrek::res
