#pragma once

// The clipboard plug-in: texts, images and files.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::Clipboard) and register under `Clipboard::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

namespace palvero::engine {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    static QString pluginName() { return QStringLiteral("clipboard"); }

    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
    virtual void setImage(const QImage &image) = 0;
    /// Null when the clipboard holds no image.
    virtual QImage image() const = 0;
    /// Puts local files on the clipboard as a file list.
    virtual void setFiles(const QStringList &localPaths) = 0;
    /// The local files on the clipboard; empty when it holds none.
    virtual QStringList files() const = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::Clipboard, "org.palvero.engine.Clipboard/1")
