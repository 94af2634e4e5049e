#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

namespace palvero::chat {

/// The messenger's pictograms, drawn on the toolkit's line grid so they match its icons.
enum class ChatIcon {
    groups,
    people,
    groupAdd,
    chatBubble,
    arrowBack,
    arrowForward,
    expandMore,
    check,
    link,
    openInBrowser,
    attachFile,
    insertDriveFile,
    mood,
    error,
};

QIcon chatIcon(ChatIcon icon, const QColor &color, int size = 18);

} // namespace palvero::chat
