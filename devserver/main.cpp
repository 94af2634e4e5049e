// palvero-devserver: the local development backend. It serves the "/api/" paths and the "/ws"
// events the client uses, on loopback, with a seeded demo company.

#include "devserver/dev_server.h"
#include "devserver/store.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <sodium.h>

#include <cstdio>
#include <exception>

namespace {

// Seeds the demo accounts of a new data folder only; a development server's well-known default.
constexpr const char *kDefaultDemoPassword = "demo-werkstatt";
constexpr quint16 kDefaultPort = 9999;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("palvero-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development backend of Palvero Hub"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                        QStringLiteral("port"), QString::number(kDefaultPort));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Data folder (created when missing)."), QStringLiteral("folder"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("palvero-devserver")));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
                                            QStringLiteral("Password of the demo accounts of a new data folder."),
                                            QStringLiteral("password"), QString::fromLatin1(kDefaultDemoPassword));
    parser.addOptions({portOption, dataOption, passwordOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "palvero-devserver: invalid port\n");
        return 2;
    }
    const QString dataDir = parser.value(dataOption);
    const QString demoPassword = parser.value(passwordOption);
    if (demoPassword.size() < 6) {
        std::fprintf(stderr, "palvero-devserver: the demo password needs at least 6 characters\n");
        return 2;
    }
    if (sodium_init() < 0 || !QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "palvero-devserver: cannot prepare %s\n", qPrintable(dataDir));
        return 1;
    }

    try {
        devserver::Store store(dataDir);
        const bool seeded = store.seedIfEmpty(demoPassword);
        devserver::DevServer server(store);
        if (!server.listen(QHostAddress::LocalHost, quint16(port)))
            return 1;

        const QByteArray owner = devserver::Store::kOwnerEmail;
        const bool passwordKnown = seeded || store.checkPassword(QString::fromLatin1(owner), demoPassword);
        std::printf("palvero-devserver listening on http://127.0.0.1:%u/api/ and ws://127.0.0.1:%u/ws\n",
                    unsigned(server.port()), unsigned(server.port()));
        std::printf("data folder: %s%s\n", qPrintable(QDir(dataDir).absolutePath()), seeded ? " (demo data seeded)" : "");
        if (passwordKnown)
            std::printf("demo sign-in: %s / %s\n", owner.constData(), qPrintable(demoPassword));
        else
            std::printf("demo sign-in: %s with the password this data folder was seeded with\n", owner.constData());
        std::printf("demo members: %s, %s (same password)\n", devserver::Store::kFirstMemberEmail,
                    devserver::Store::kSecondMemberEmail);
        std::fflush(stdout);
        return QCoreApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: %s\n", error.what());
        return 1;
    }
}
