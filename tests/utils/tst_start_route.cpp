/*
 * Checks how the arguments of a program start become a route inside the app: one pair of quotes is
 * taken off, an address is reduced to its path and query, and the first argument that yields a
 * route wins. The functions are called directly and share no state, so each row stands alone.
 */
#include "utils/start_route.h"

#include <QtCore/QUrl>
#include <QtTest/QtTest>

using palvero::appRouteFromExternalUri;
using palvero::stripArgQuotes;
using palvero::tryExtractStartupRoute;

class TstStartRoute final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripsOnePairOfQuotes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Blanks go twice, first around the quotes and then inside them.
        QTest::newRow("double with blanks") << QStringLiteral("  \" https://a/x \" ") << QStringLiteral("https://a/x");
        QTest::newRow("single") << QStringLiteral("'palverohub://open'") << QStringLiteral("palverohub://open");
        QTest::newRow("mixed kept") << QStringLiteral("\"abc'") << QStringLiteral("\"abc'");
        // A single character must not count as both the opening and the closing quote.
        QTest::newRow("lone quote") << QStringLiteral(" \" ") << QStringLiteral("\"");
        QTest::newRow("empty pair") << QStringLiteral("\"\"") << QString();
    }
    void stripsOnePairOfQuotes()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(stripArgQuotes(input), expected);
    }

    void extractsTheFirstRoute_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // null: no route
        QTest::newRow("web address with query")
            << QStringList{QStringLiteral("https://app.example.org/activity/appointments?day=2024-05-01")}
            << QStringLiteral("/activity/appointments?day=2024-05-01");
        // The encoding keeps the inner "?a=1" apart from the link's own query. Decoded, the member
        // is a full web address, which then loses its scheme and host like that in the row above.
        QTest::newRow("deep link url member")
            << QStringList{QStringLiteral("palvero-hub://open?url=https%3A%2F%2Fapp.example.org%2Factivity%2Fbookings%3Fa%3D1")}
            << QStringLiteral("/activity/bookings?a=1");
        QTest::newRow("deep link href when url absent")
            << QStringList{QStringLiteral("palverohub://open?href=%2Fsettings%2Fappearance")}
            << QStringLiteral("/settings/appearance");
        QTest::newRow("url wins over href")
            << QStringList{QStringLiteral("palverohub://open?href=/settings&url=/profile")}
            << QStringLiteral("/profile");
        // An underscore is not allowed in a URI scheme, so a standard URL parser does not accept
        // this form as it stands.
        QTest::newRow("underscore scheme in capitals")
            << QStringList{QStringLiteral("PALVERO_HUB://open?url=/activity/termine")}
            << QStringLiteral("/activity/termine");
        // "/login" is no route, so the link's own path and query are used. The host "open" is
        // ignored and the path is empty, which gives "/" plus "?url=/login".
        QTest::newRow("inner login falls back to the link itself")
            << QStringList{QStringLiteral("palvero-hub://open?url=/login")}
            << QStringLiteral("/?url=/login");
        QTest::newRow("deep link own path, host ignored")
            << QStringList{QStringLiteral("palvero-hub://somehost/activity/locations")}
            << QStringLiteral("/activity/locations");
        QTest::newRow("fragment route")
            << QStringList{QStringLiteral("https://app.example.org/#/activity/bookings")}
            << QStringLiteral("/activity/bookings");
        // The fragment counts only when the path is bare, as in the row above; here "/settings"
        // comes first.
        QTest::newRow("fragment dropped otherwise")
            << QStringList{QStringLiteral("https://app.example.org/settings#/x")}
            << QStringLiteral("/settings");
        QTest::newRow("register skipped, next tried")
            << QStringList{QStringLiteral("https://app.example.org/register"),
                           QStringLiteral("https://app.example.org/profile/account")}
            << QStringLiteral("/profile/account");
        QTest::newRow("only the first route counts")
            << QStringList{QStringLiteral("--autostart"), QStringLiteral("'palverohub://x?url=/a'"),
                           QStringLiteral("palverohub://x?url=/b")}
            << QStringLiteral("/a");
        // "/home/u/file.txt" looks like a route but has no scheme, and the drive letter in "C:\"
        // must not pass for one.
        QTest::newRow("no scheme, flags, files, other schemes")
            << QStringList{QStringLiteral("--autostart"), QStringLiteral("/home/u/file.txt"),
                           QStringLiteral("C:\\Users\\u\\file.txt"), QStringLiteral("ftp://h/x"),
                           QStringLiteral("mailto:a@b.c"), QString()}
            << QString();
        QTest::newRow("login address") << QStringList{QStringLiteral("http://h/login")} << QString();
    }
    void extractsTheFirstRoute()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const std::optional<QString> route = tryExtractStartupRoute(arguments);
        if (expected.isNull())
            QVERIFY2(!route, qPrintable(route.value_or(QString())));
        else
            QCOMPARE(route.value_or(QStringLiteral("<none>")), expected);
    }

    void rootPathIsARoute()
    {
        // The address has no path at all, and must still give "/" rather than no route.
        QCOMPARE(appRouteFromExternalUri(QUrl(QStringLiteral("https://h"))).value_or(QString()),
                 QStringLiteral("/"));
    }
};

QTEST_MAIN(TstStartRoute)
#include "tst_start_route.moc"
