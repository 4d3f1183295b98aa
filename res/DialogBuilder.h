// Makes Qt widgets from a dialog template, at the template's places, and
// finds them again by control id.
#pragma once

#include <span>

#include <QFont>
#include <QRect>

#include "Resources.h"

class QWidget;

namespace vistrek::res {

// Dialog base units of a font: the dialog-unit scale (x * baseX / 4, y * baseY / 8).
struct BaseUnits {
    int x;
    int y;
};

QFont DialogFont(const DialogTemplate& dialog);
BaseUnits DialogBaseUnits(const QFont& font);
QRect DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height);

// Gives `into` the template's caption, font and fixed size and creates every
// control as its child, in template order, so that the focus chain follows it.
void BuildDialog(const DialogTemplate& dialog, QWidget& into);

// The control with this id, or nullptr.
QWidget* FindControl(const QWidget& dialog, int id);

template <typename Widget>
Widget* Control(const QWidget& dialog, int id)
{
    return qobject_cast<Widget*>(FindControl(dialog, id));
}

// Sets the text of a button, label or edit found by id.
void SetControlText(const QWidget& dialog, int id, const QString& text);

// Sets each text in turn, in the order given, translated in the context of
// the dialog's class (as its tr() would translate them).
void SetControlTexts(const QWidget& dialog, std::span<const ControlText> texts);

// The id a control was built with, or -1.
int ControlId(const QWidget& control);

}  // namespace vistrek::res
