#pragma once

// A real PDF of `pages` A4 pages, written with Qt's own writer, as the backend's stored copy.

#include <QtCore/QBuffer>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

namespace palvero::test {

inline QByteArray writerPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(400, 400), QStringLiteral("Rechnung RE-2026-000017, Seite %1").arg(page + 1));
            for (int row = 0; row < 40; ++row)
                painter.drawText(QPointF(400, 800 + row * 240), QStringLiteral("Position %1  2 x 85.00").arg(row + 1));
        }
    }
    return buffer.data();
}

} // namespace palvero::test
