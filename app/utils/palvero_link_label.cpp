/*
 * Turns an in-app location into a readable trail of place names and builds the chat message body
 * for such a link. palveroLinkLabel() picks the language, replaces a share URL by the route in its
 * fragment, and then chooses by the first path segment. activityLabel() adds up to two deeper
 * levels. An unknown deeper segment is left out of the label, while an unknown first segment makes
 * the label the path itself.
 */
#include "utils/palvero_link_label.h"

#include "l10n/app_localizations.h"

#include <QtCore/QStringList>

namespace palvero {

namespace {

QString linkPlace(const AppLocalizations &texts, const char *key)
{
    return texts.palveroLinkPlace(QString::fromLatin1(key));
}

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
    // Splitting an empty string would give one empty segment; returning none lets the caller
    // recognise a location without a path.
    if (path.isEmpty())
        return {};
    return path.split(QLatin1Char('/'));
}

QString activityLabel(const AppLocalizations &texts, const QStringList &segments)
{
    const QString base = linkPlace(texts, "activity");
    // value() answers an empty string past the end of the list, so a short path such as
    // "/activity" matches nothing below and gets the base label.
    const QString second = segments.value(1);
    const QString third = segments.value(2);
    if (second == QLatin1String("bookings"))
        return base + arrow() + linkPlace(texts, "bookings");
    if (second == QLatin1String("appointments"))
        return base + arrow() + linkPlace(texts, "appointments");
    if (second == QLatin1String("locations"))
        return base + arrow() + linkPlace(texts, "locations");
    if (second == QLatin1String("shift-planning"))
        return base + arrow() + linkPlace(texts, "shift-planning");
    if (second == QLatin1String("vacation-planning")) {
        // "/activity/vacation-planning/sick" gets three names joined by arrows; with an unknown
        // third segment the label stops after the second.
        QString label = base + arrow() + linkPlace(texts, "vacation-planning");
        if (third == QLatin1String("requests"))
            label += arrow() + linkPlace(texts, "requests");
        else if (third == QLatin1String("sick"))
            label += arrow() + linkPlace(texts, "sick");
        else if (third == QLatin1String("manage"))
            label += arrow() + linkPlace(texts, "manage");
        return label;
    }
    if (second == QLatin1String("administration")) {
        QString label = base + arrow() + linkPlace(texts, "administration");
        if (third == QLatin1String("members"))
            label += arrow() + linkPlace(texts, "members");
        else if (third == QLatin1String("departments"))
            label += arrow() + linkPlace(texts, "departments");
        return label;
    }
    return base;
}

} // namespace

QString palveroLinkLabel(const QLocale &locale, const QUrl &location)
{
    // German for "de"; every other language reads the English texts.
    const QString language = QLocale::languageToCode(locale.language()).toLower();
    const AppLocalizations &texts =
        lookupAppLocalizations(QLocale(language == QLatin1String("de") ? QLatin1String("de") : QLatin1String("en")));

    QUrl target = location;
    // The fragment counts only when the location has no path of its own: "/#/activity/bookings" is
    // read as "/activity/bookings", while "/settings#/profile" stays with the settings.
    if ((pathSegments(location).isEmpty() || location.path() == QLatin1String("/"))
        && location.fragment(QUrl::FullyDecoded).startsWith(QLatin1Char('/'))) {
        // If the fragment does not parse strictly, the original location stays the target and the
        // label ends up as "/".
        const QUrl fromFragment(location.fragment(QUrl::FullyDecoded), QUrl::StrictMode);
        if (fromFragment.isValid())
            target = fromFragment;
    }

    // Taken from the path rather than the segments, so the fallback label keeps its leading slash.
    QString pathText = target.path().trimmed();
    if (pathText.isEmpty())
        pathText = QStringLiteral("/");

    const QStringList segments = pathSegments(target);
    const QString first = segments.value(0);
    if (first == QLatin1String("activity"))
        return activityLabel(texts, segments);
    if (first == QLatin1String("settings"))
        return linkPlace(texts, "settings");
    if (first == QLatin1String("profile"))
        return linkPlace(texts, "profile");
    return pathText;
}

Json buildPalveroLinkBodyJson(const QUrl &shareUrl, const QString &label, const QUrl &location)
{
    Json body = Json::object();
    body["type"] = "palvero_link";
    body["v"] = 1;
    // toStdString() gives UTF-8, which carries the arrows of the label; the two URLs below are
    // fully encoded and so plain ASCII.
    body["label"] = label.toStdString();
    body["location"] = location.toString(QUrl::FullyEncoded).toStdString();
    body["href"] = shareUrl.toString(QUrl::FullyEncoded).toStdString();
    return body;
}

} // namespace palvero
