#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class QWidget;

namespace palvero::chat {

/// What a tap in a message bubble asks of the pane.
struct BubbleActions {
    std::function<void(const QUrl &location)> openLocation;
    std::function<void(const std::optional<QUrl> &href, const QUrl &location)> copyLink;
    std::function<void(const std::optional<QUrl> &href, const QUrl &location)> openInBrowser;
    std::function<void(const Json &attachment)> preview;
    std::function<void(const Json &attachment)> download;
};

struct BubbleStyle {
    QColor ownFill, ownText;
    QColor otherFill, otherText, otherOutline;
    QColor accent;
    QColor hint;
    /// `messageListStyleSheet` of these colours, made once and set on the list.
    QString sheet;
};

/// The fixed texts a bubble shows; the pane fills them from its table.
struct BubbleTexts {
    QString open, copyLink, openInBrowser, preview, download;
};

/// One message as a list row spanning the list's width: the bubble on its sender's side with the
/// link card, the body, the attachment tiles and the time line, in that order.
QWidget *buildMessageRow(const Json &message, bool own, const BubbleStyle &style, const BubbleTexts &texts,
                         const BubbleActions &actions, QWidget *parent);

/// The colours of both kinds of bubble as one sheet.
QString messageListStyleSheet(const BubbleStyle &style);

/// The first row while an older page loads.
QWidget *buildLoadingOlderRow(QWidget *parent);

} // namespace palvero::chat
