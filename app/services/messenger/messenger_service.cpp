#include "services/messenger/messenger_service.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace palvero {

namespace {

void releaseDownloadManager(QNetworkAccessManager *manager)
{
    if (manager->findChildren<QNetworkReply *>().isEmpty())
        delete manager;
    else
        manager->deleteLater();
}

} // namespace

MessengerService::MessengerService(MessengerApi api)
    : _api(api), _downloads(new QNetworkAccessManager, &releaseDownloadManager)
{
}

MessengerService::~MessengerService() = default;

QCoro::Task<std::optional<DownloadedAttachment>> MessengerService::downloadAttachment(QString attachmentId) const
{
    const MessengerApi api = _api;
    const auto file = co_await api.downloadAttachment(_downloads, std::move(attachmentId));
    if (!file)
        co_return std::nullopt;
    co_return DownloadedAttachment{file->bytes, file->contentType};
}

} // namespace palvero
