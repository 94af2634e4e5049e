#include "utils/palvero_link_label.h"

#include <QtCore/QStringList>

namespace palvero {

namespace {

QString arrow()
{
    return QStringLiteral(" \u2192 ");
}

// Segments as a route sees them: the leading "/" dropped, empty ones kept ("/a/" gives "a", "").
QStringList pathSegments(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    return path.split(QLatin1Char('/'));
}

struct Texts {
    bool german;
    QString operator()(const char *de, const char *en) const
    {
        return QString::fromUtf8(german ? de : en);
    }
};

QString activityLabel(const Texts &t, const QStringList &segments)
{
    const QString base = t("Aktivität", "Activity");
    const QString second = segments.value(1);
    const QString third = segments.value(2);
    if (second == QLatin1String("bookings"))
        return base + arrow() + t("Buchungen", "Bookings");
    if (second == QLatin1String("appointments"))
        return base + arrow() + t("Kalender", "Calendar");
    if (second == QLatin1String("locations"))
        return base + arrow() + t("Standorte", "Locations");
    if (second == QLatin1String("shift-planning"))
        return base + arrow() + t("Schichtplanung", "Shift planning");
    if (second == QLatin1String("vacation-planning")) {
        QString label = base + arrow() + t("Abwesenheit", "Absence");
        if (third == QLatin1String("requests"))
            label += arrow() + t("Urlaubsanträge", "Requests");
        else if (third == QLatin1String("sick"))
            label += arrow() + t("Krankmeldung", "Sick leave");
        else if (third == QLatin1String("manage"))
            label += arrow() + t("Verwalten", "Manage");
        return label;
    }
    if (second == QLatin1String("administration")) {
        QString label = base + arrow() + t("Verwaltung", "Administration");
        if (third == QLatin1String("members"))
            label += arrow() + t("Mitglieder", "Members");
        else if (third == QLatin1String("departments"))
            label += arrow() + t("Abteilungen", "Departments");
        return label;
    }
    return base;
}

} // namespace

QString palveroLinkLabel(const QLocale &locale, const QUrl &location)
{
    const QString language = QLocale::languageToCode(locale.language()).toLower();
    const Texts t{language == QLatin1String("de")};

    QUrl target = location;
    if ((pathSegments(location).isEmpty() || location.path() == QLatin1String("/"))
        && location.fragment(QUrl::FullyDecoded).startsWith(QLatin1Char('/'))) {
        const QUrl fromFragment(location.fragment(QUrl::FullyDecoded), QUrl::StrictMode);
        if (fromFragment.isValid())
            target = fromFragment;
    }

    QString pathText = target.path().trimmed();
    if (pathText.isEmpty())
        pathText = QStringLiteral("/");

    const QStringList segments = pathSegments(target);
    const QString first = segments.value(0);
    if (first == QLatin1String("activity"))
        return activityLabel(t, segments);
    if (first == QLatin1String("settings"))
        return t("Einstellungen", "Settings");
    if (first == QLatin1String("profile"))
        return t("Profil", "Profile");
    return pathText;
}

Json buildPalveroLinkBodyJson(const QUrl &shareUrl, const QString &label, const QUrl &location)
{
    Json body = Json::object();
    body["type"] = "palvero_link";
    body["v"] = 1;
    body["label"] = label.toStdString();
    body["location"] = location.toString(QUrl::FullyEncoded).toStdString();
    body["href"] = shareUrl.toString(QUrl::FullyEncoded).toStdString();
    return body;
}

} // namespace palvero
