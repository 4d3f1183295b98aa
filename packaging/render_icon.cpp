// Writes the program's icon, as the program draws it, into PNG files for the
// desktop's icon theme: render_icon FOLDER SIZE... makes FOLDER/SIZE.png.
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "Resources.h"

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("usage: render_icon FOLDER SIZE...\n", stderr);
        return 2;
    }
    const QDir folder(arguments[1]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render_icon: cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }
    const QIcon icon = vistrek::res::LoadIcon(vistrek::res::kMainIcon);
    for (const QString& text : arguments.mid(2)) {
        const int side = text.toInt();
        const QPixmap pixmap = icon.pixmap(side, side);
        // A size the icon is not drawn at would come out smaller, or blurred.
        if (pixmap.width() != side || pixmap.height() != side) {
            std::fprintf(stderr, "render_icon: the icon is not drawn at %d pixels\n", side);
            return 1;
        }
        const QString file = folder.filePath(QStringLiteral("%1.png").arg(side));
        if (!pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
