/*
 * Reads and writes the application's QGuiApplication clipboard, so that object must exist first.
 * Files travel as a list of file URLs: setFiles() turns paths into URLs, and files() turns them
 * back.
 */
#include "host/plugins/qt_clipboard.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace palvero::host {

void QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setImage(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

QImage QtClipboard::image() const
{
    return QGuiApplication::clipboard()->image();
}

void QtClipboard::setFiles(const QStringList &localPaths)
{
    QList<QUrl> urls;
    for (const QString &path : localPaths)
        urls.append(QUrl::fromLocalFile(path));
    auto *data = new QMimeData;
    data->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard takes the data
}

QStringList QtClipboard::files() const
{
    QStringList paths;
    if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    return paths;
}

} // namespace palvero::host
