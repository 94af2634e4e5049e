#include "views/desktop/shell/shell_icons.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace palvero {

QIcon glyphIcon(const QString &glyph, const QColor &color, int size)
{
    // Drawn at twice the size so that it stays sharp on scaled screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size * 2 - 4);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

} // namespace palvero
