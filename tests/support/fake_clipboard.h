#pragma once

#include "engine/clipboard.h"

#include <QtCore/QObject>

namespace palvero::test {

/// A clipboard of the test's own, so that tests neither read nor change the desktop's.
class FakeClipboard final : public QObject, public engine::Clipboard {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::Clipboard)
public:
    using QObject::QObject;

    void setText(const QString &text) override { _text = text; }
    QString text() const override { return _text; }
    void setImage(const QImage &image) override { _image = image; }
    QImage image() const override { return _image; }
    void setFiles(const QStringList &localPaths) override { _files = localPaths; }
    QStringList files() const override { return _files; }

private:
    QString _text;
    QImage _image;
    QStringList _files;
};

} // namespace palvero::test
