/*
 * Offers the engine's clipboard interface for text, images and local file paths; it declares no
 * fields, so its getters ask the desktop clipboard anew at each call.
 */
#pragma once

#include "engine/clipboard.h"

#include <QtCore/QObject>

namespace palvero::host {

/// The desktop's clipboard.
class QtClipboard final : public QObject, public engine::Clipboard {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::Clipboard)
public:
    using QObject::QObject;

    void setText(const QString &text) override;
    QString text() const override;
    void setImage(const QImage &image) override;
    QImage image() const override;
    void setFiles(const QStringList &localPaths) override;
    QStringList files() const override;
};

} // namespace palvero::host
