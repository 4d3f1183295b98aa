#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "Resources.h"

namespace vistrek::res {
namespace {

// A camera body with a lens on a rounded tile, drawn at any size so it stays
// crisp in the title bar and in the task bar.
QPixmap DrawCameraIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x9f));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    p.setBrush(QColor(0xf2, 0xf4, 0xf7));
    p.drawRoundedRect(QRectF(5, 10, 22, 14), 3, 3);
    p.drawRect(QRectF(9, 7, 7, 4));

    p.setBrush(QColor(0x24, 0x2a, 0x33));
    p.drawEllipse(QPointF(16, 17), 5.5, 5.5);
    p.setBrush(QColor(0x4f, 0xc3, 0xf7));
    p.drawEllipse(QPointF(16, 17), 3, 3);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(14.8, 15.8), 1, 1);

    p.setBrush(QColor(0x7c, 0xd9, 0x5a));
    p.drawEllipse(QPointF(24, 13), 1.3, 1.3);
    return pixmap;
}

}  // namespace

QIcon LoadIcon(int id)
{
    QIcon icon;
    if (id != kMainIcon)
        return icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(DrawCameraIcon(side));
    return icon;
}

}  // namespace vistrek::res
