/*
 * Looks up places by text over HTTP and turns the JSON array of the answer into a list of named
 * coordinates. A search builds its URL, sends it through the client's own network manager, waits,
 * then checks transport, status and body in that order before it reads the hits. The static
 * functions derive the geocoder and tile roots from the backend's address. Manager and counter are
 * shared with each running search, so the client may be destroyed while one is still waiting.
 */
#include "api/timetracking_admin/geocoder_client.h"

#include "api/backend_endpoints.h"
#include "mervane_shared/json_text.h"
#include "services/timetracking/timetracking_failure.h"
#include "utils/query_encoder.h"

#include <QCoro/QCoroNetworkReply>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <stdexcept>

namespace palvero {

namespace geocoder_detail {

// Qt applies this to silence on the line, not to the whole transfer: an answer that keeps arriving
// may take longer than 30 seconds.
constexpr int kTransferTimeoutMs = 30'000;

// The search resumes from the reply's own signal, so deleting the reply directly could destroy it
// while it is still emitting.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Runs when the last holder lets go, the client or a search that outlived it. In the second case
// the finished reply is still a child waiting for its deferred deletion, so the manager has to
// wait for the event loop too.
void releaseManager(QNetworkAccessManager *manager)
{
    if (manager->findChildren<QNetworkReply *>().isEmpty())
        delete manager;
    else
        manager->deleteLater();
}

/// A present field must be a text; absent or null is the empty text.
QString textField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

// Coordinates are expected as text: "52.52" gives 52.52, while an absent value, "abc" or "52,52"
// gives 0. A bare number throws in `textField` and fails the whole search.
double coordinate(const Json &object, const char *key)
{
    bool ok = false;
    const double value = textField(object, key).trimmed().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace geocoder_detail

namespace gcd = geocoder_detail;

GeocoderClient::GeocoderClient(QUrl base)
    : _base(std::move(base)), _network(new QNetworkAccessManager, &gcd::releaseManager)
{
}

GeocoderClient::~GeocoderClient() = default;

QUrl GeocoderClient::baseFor(bool isProd, const BackendEndpoints &endpoints)
{
    QUrl origin = endpoints.api(isProd);
    // Replaces the endpoint's path instead of extending it: "/api/v2" becomes "/geocoder".
    origin.setPath(QStringLiteral("/geocoder"));
    origin.setQuery(QString());
    origin.setFragment(QString());
    return origin;
}

QUrl GeocoderClient::tileBaseFor(bool isProd, const BackendEndpoints &endpoints)
{
    QUrl root = baseFor(isProd, endpoints);
    root.setPath(QStringLiteral("/tiles"));
    return root;
}

QUrl GeocoderClient::searchUrl(const QString &trimmedQuery) const
{
    QUrl url = _base;
    QString path = url.path();
    // With the slash gone, "/geocoder" and "/geocoder/" both lead to "/geocoder/search".
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/search"));
    const QueryEncoder::Params params{{QStringLiteral("format"), QStringLiteral("jsonv2")},
                                      {QStringLiteral("q"), trimmedQuery},
                                      {QStringLiteral("limit"), QStringLiteral("8")},
                                      {QStringLiteral("addressdetails"), QStringLiteral("1")}};
    // The parameters are already encoded; strict mode keeps Qt from repairing percent signs in
    // them.
    url.setQuery(QueryEncoder::query(params), QUrl::StrictMode);
    return url;
}

QCoro::Task<QList<GeocoderResult>> GeocoderClient::search(QString trimmedQuery)
{
    QNetworkRequest request(searchUrl(trimmedQuery));
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept-Language", "de");
    request.setTransferTimeout(gcd::kTransferTimeoutMs);
    // The call keeps the manager alive even if the client goes first.
    std::shared_ptr<QNetworkAccessManager> network = _network;
    // Counted down with the frame's locals, before the caller resumes.
    const std::shared_ptr<int> underWay = _underWay;
    ++*underWay;
    // Holds the counter itself and not the client, which may be gone by then, and counts down on a
    // throw as well as on a normal end.
    const auto counted = qScopeGuard([underWay] { --*underWay; });
    std::unique_ptr<QNetworkReply, gcd::DeleteLater> reply(network->get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came at all, as after a timeout or a refused connection.
    // Tested first, since an invalid status would read as 0.
    if (!status.isValid())
        throw std::runtime_error(reply->errorString().toStdString());
    if (status.toInt() != 200)
        throw TimetrackingFailure(QStringLiteral("HTTP %1").arg(status.toInt()));
    const Json body = mervane_shared::parseJson(reply->readAll());
    if (body.is_discarded())
        throw std::runtime_error("FormatException: the answer is no JSON");
    if (!body.is_array())
        throw TimetrackingFailure(QStringLiteral("Unerwartete Antwort"));
    QList<GeocoderResult> results;
    for (const Json &item : body) {
        // An entry that is no object is passed over, while an object with a field of the wrong
        // type ends the search.
        if (!item.is_object())
            continue;
        GeocoderResult result{gcd::textField(item, "display_name"), gcd::coordinate(item, "lat"),
                              gcd::coordinate(item, "lon")};
        if (!result.displayName.isEmpty())
            results.append(std::move(result));
    }
    co_return results;
}

} // namespace palvero
