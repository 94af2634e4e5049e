#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

class QNetworkAccessManager;

namespace palvero {

struct BackendEndpoints;

/// One hit of a place search.
struct GeocoderResult {
    QString displayName;
    double latitude = 0;
    double longitude = 0;
};

/// The place search behind the GPS location picker. It talks to the geocoder directly: no `Api`,
/// no token. The geocoder sits below the backend's origin at "/geocoder" in both environments.
class GeocoderClient final {
public:
    static constexpr const char *kUserAgent = "works.palvero.hub (Mervane)";

    /// `base` is the geocoder's root; "/search" goes below it.
    explicit GeocoderClient(QUrl base);
    ~GeocoderClient();
    GeocoderClient(const GeocoderClient &) = delete;
    GeocoderClient &operator=(const GeocoderClient &) = delete;

    /// "<backend origin>/geocoder" of the environment.
    static QUrl baseFor(bool isProd, const BackendEndpoints &endpoints);
    /// "<backend origin>/tiles": the map tiles of the picker, beside the geocoder.
    static QUrl tileBaseFor(bool isProd, const BackendEndpoints &endpoints);
    /// The request's URL: "format", "q", "limit" and "addressdetails", in this order.
    QUrl searchUrl(const QString &trimmedQuery) const;

    /// The hits in the server's order, those without a name dropped. Fails with
    /// `TimetrackingFailure` "HTTP <status>" for any status but 200 and "Unerwartete Antwort"
    /// for a body that is no array; a body that is no JSON, a present name or coordinate that is
    /// no text, and transport errors fail with their own text.
    QCoro::Task<QList<GeocoderResult>> search(QString trimmedQuery);

    /// Searches sent whose caller has not yet resumed with their outcome.
    int searchesUnderWay() const { return *_underWay; }

private:
    QUrl _base;
    /// Shared with the calls under way, which keep it alive past this object.
    std::shared_ptr<QNetworkAccessManager> _network;
    /// Shared with the searches like the manager.
    std::shared_ptr<int> _underWay = std::make_shared<int>(0);
};

} // namespace palvero
