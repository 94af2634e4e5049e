#pragma once

#include "api/messenger/messenger_api.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace palvero {

/// An attachment as the chat pane gets it: the bytes and the download's content type.
struct DownloadedAttachment {
    QByteArray bytes;
    QString contentType;
};

/// The main window's messenger service: hands out the messenger calls and runs attachment
/// downloads, which go outside `Api` on a network client of their own. Holds no state beyond it.
class MessengerService final {
public:
    explicit MessengerService(MessengerApi api);
    ~MessengerService();
    MessengerService(const MessengerService &) = delete;
    MessengerService &operator=(const MessengerService &) = delete;

    const MessengerApi &api() const { return _api; }

    /// None for any status but 200 and for an id that is no single path segment.
    QCoro::Task<std::optional<DownloadedAttachment>> downloadAttachment(QString attachmentId) const;

private:
    MessengerApi _api;
    /// Shared with downloads under way, which keep it alive past this object.
    std::shared_ptr<QNetworkAccessManager> _downloads;
};

} // namespace palvero
