#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QString>

#include <optional>

namespace palvero {

/// The message pop-up's reading of its argument object.
struct MessengerMessagePopupArgs {
    QString mainWindowId;
    QString companyId;
    QString conversationId;
    QString otherUserId;
    QString conversationType;
    QString conversationTitle;
    QString senderName;
    QString preview;
    bool isDarkMode = false;

    static MessengerMessagePopupArgs fromJson(const Json &object);
    /// The ids the main window needs to open the chat are there.
    bool isValid() const;
    bool isGroup() const;
};

} // namespace palvero
