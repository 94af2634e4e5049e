// A small place search for the GPS location picker, outside "/api/" like the real geocoder:
// no token, an array of hits with their coordinates as texts.
#include "devserver/dev_module.h"

namespace devserver::geocoder {

namespace {

struct Place {
    const char *name;
    const char *latitude;
    const char *longitude;
};

// Hits come back in table order, so the order here is also the ranking: "berlin" gives the city
// itself first, then the four other entries that contain the word.
constexpr Place kPlaces[] = {
    {"Berlin, Deutschland", "52.5200066", "13.404954"},
    {"Alexanderplatz, Mitte, Berlin, 10178, Deutschland", "52.5219184", "13.4132147"},
    {"Kreuzberg, Friedrichshain-Kreuzberg, Berlin, Deutschland", "52.4987", "13.4030"},
    {"Tempelhof, Tempelhof-Schöneberg, Berlin, Deutschland", "52.4702", "13.3857"},
    {"Hamburg, Deutschland", "53.550341", "10.000654"},
    {"München, Bayern, Deutschland", "48.1371079", "11.5753822"},
    {"Köln, Nordrhein-Westfalen, Deutschland", "50.938361", "6.959974"},
    {"Frankfurt am Main, Hessen, Deutschland", "50.1106444", "8.6820917"},
    {"Stuttgart, Baden-Württemberg, Deutschland", "48.7784485", "9.1800132"},
    {"Leipzig, Sachsen, Deutschland", "51.3406321", "12.3747329"},
    {"Dresden, Sachsen, Deutschland", "51.0493286", "13.7381437"},
    {"Potsdam, Brandenburg, Deutschland", "52.4009309", "13.0591397"},
    {"Hauptbahnhof, Europaplatz, Mitte, Berlin, 10557, Deutschland", "52.5249451", "13.3696614"},
    {"Hauptbahnhof, Hamburg, 20099, Deutschland", "53.5529", "10.0066"},
};

// Caps the answer, not the scan input: "deutschland" matches every entry, but only the first eight
// are returned, ending with Frankfurt am Main.
constexpr int kLimit = 8;

RawAnswer search(const RawRequest &request)
{
    // Decoding comes before trimming, so a query of "%20" alone also ends up empty and gets the
    // 400 below.
    const QString query = request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    if (query.isEmpty())
        return {400, QByteArrayLiteral("application/json"), QByteArray::fromStdString(errorBody("q is missing").dump())};
    Json hits = Json::array();
    for (const Place &place : kPlaces) {
        if (hits.size() >= kLimit)
            break;
        // The names hold UTF-8 bytes. Converting them first lets "münchen" match "München"
        // regardless of case; "Munchen" does not match, as umlauts are not folded.
        if (QString::fromUtf8(place.name).contains(query, Qt::CaseInsensitive))
            hits.push_back({{"display_name", place.name}, {"lat", place.latitude}, {"lon", place.longitude}});
    }
    // No match is still a 200, with an empty array.
    return {200, QByteArrayLiteral("application/json"), QByteArray::fromStdString(hits.dump())};
}

// Initialising this constant registers the route during static initialisation; nothing else here
// refers to search().
const bool registered = registerDevRawRoute({"GET", "/geocoder/search", &search});

} // namespace

} // namespace devserver::geocoder
