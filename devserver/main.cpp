// palvero-devserver: the local development backend. It serves the "/api/" paths and the "/ws"
// events the client uses, on loopback, with a seeded demo company.

#include "devserver/dev_module.h"
#include "devserver/dev_server.h"
#include "devserver/store.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <sodium.h>

#include <cstdio>
#include <chrono>
#include <exception>
#include <utility>

namespace {

// Seeds the demo accounts of a new data folder only; a development server's well-known default.
constexpr const char *kDefaultDemoPassword = "demo-werkstatt";
constexpr quint16 kDefaultPort = 9999;

} // namespace

// Exit code 2 stands for a bad option value, 1 for a server that could not start; otherwise the
// event loop's own code is returned. Options are checked in full before the data folder is
// touched.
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
    // GenericDataLocation does not include the application name, so the folder name is added by
    // hand.
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Data folder (created when missing)."), QStringLiteral("folder"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("palvero-devserver")));
    const QCommandLineOption passwordOption(QStringLiteral("demo-password"),
                                            QStringLiteral("Password of the demo accounts of a new data folder."),
                                            QStringLiteral("password"), QString::fromLatin1(kDefaultDemoPassword));
    // Time limits in milliseconds, for tests that cannot wait for the real ones.
    const devserver::ServerLimits defaults;
    const QCommandLineOption headTimeoutOption(QStringLiteral("head-timeout-ms"),
                                               QStringLiteral("Time for a request head to arrive whole."),
                                               QStringLiteral("ms"), QString::number(defaults.headTimeout.count()));
    const QCommandLineOption idleTimeoutOption(QStringLiteral("idle-timeout-ms"),
                                               QStringLiteral("Time after which a quiet connection is closed."),
                                               QStringLiteral("ms"), QString::number(defaults.idleTimeout.count()));
    const QCommandLineOption lockOption(QStringLiteral("sign-in-lock-ms"),
                                        QStringLiteral("Span of the failed sign-ins that lock an e-mail, and of the lock."),
                                        QStringLiteral("ms"), QString::number(defaults.signInLockPeriod.count()));
    // Options must be known before process(), which ends the program itself on an unknown one.
    parser.addOptions({portOption, dataOption, passwordOption, headTimeoutOption, idleTimeoutOption, lockOption});
    for (const devserver::DevOptions &module : devserver::devOptions())
        for (const QCommandLineOption &option : module.options)
            parser.addOption(option);
    parser.process(app);
    // Modules are configured before the store opens, because a module may change how files are
    // opened, as "--fail-writes-while" does.
    for (const devserver::DevOptions &module : devserver::devOptions()) {
        try {
            if (module.configure)
                module.configure(parser);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "palvero-devserver: %s\n", error.what());
            return 2;
        }
    }

    devserver::ServerLimits limits;
    // Both halves of a pair are references, so assigning to duration in the loop writes straight
    // into limits.
    const std::pair<const QCommandLineOption &, std::chrono::milliseconds &> durations[] = {
        {headTimeoutOption, limits.headTimeout},
        {idleTimeoutOption, limits.idleTimeout},
        {lockOption, limits.signInLockPeriod},
    };
    for (const auto &[option, duration] : durations) {
        bool ok = false;
        const qint64 ms = parser.value(option).toLongLong(&ok);
        // "10s" fails to parse and "0" or "-5" is out of range; both end here. "10000" passes and
        // becomes ten seconds.
        if (!ok || ms <= 0) {
            std::fprintf(stderr, "palvero-devserver: invalid --%s\n", qPrintable(option.names().first()));
            return 2;
        }
        duration = std::chrono::milliseconds(ms);
    }

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt() accepts far more than a port can hold. Without the range check, 70000 would be cut
    // to 70000 - 65536 = 4464 by the quint16 cast below.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "palvero-devserver: invalid port\n");
        return 2;
    }
    const QString dataDir = parser.value(dataOption);
    const QString demoPassword = parser.value(passwordOption);
    // Checked on every start, even when the folder already has its accounts and the password goes
    // unused.
    if (demoPassword.size() < 6) {
        std::fprintf(stderr, "palvero-devserver: the demo password needs at least 6 characters\n");
        return 2;
    }
    // sodium_init() returns 1 when it has already run, so only a negative value is a failure.
    // mkpath() also succeeds for a folder that exists.
    if (sodium_init() < 0 || !QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "palvero-devserver: cannot prepare %s\n", qPrintable(dataDir));
        return 1;
    }

    try {
        // Declared before the server, which keeps a reference to it, so that it is destroyed after
        // the server.
        devserver::Store store(dataDir);
        // Seeded before listen(), so the first request already finds the demo accounts.
        const bool seeded = store.seedIfEmpty(demoPassword);
        devserver::DevServer server(store, limits);
        // listen() has printed the reason itself.
        if (!server.listen(QHostAddress::LocalHost, quint16(port)))
            return 1;

        // Prints the port from the server, not the option, since with "--port 0" only the server
        // knows the real one.
        std::printf("palvero-devserver listening on http://127.0.0.1:%u/api/ and ws://127.0.0.1:%u/ws\n",
                    unsigned(server.port()), unsigned(server.port()));
        std::printf("data folder: %s%s\n", qPrintable(QDir(dataDir).absolutePath()), seeded ? " (demo data seeded)" : "");
        // The password stays out of the log; the README names the seed default.
        std::printf("demo sign-in: %s with the password this data folder was seeded with\n", devserver::Store::kOwnerEmail);
        std::printf("demo members: %s, %s (same password)\n", devserver::Store::kFirstMemberEmail,
                    devserver::Store::kSecondMemberEmail);
        // Output to a pipe is buffered, and exec() does not return while the server runs. Without
        // the flush, a script waiting for the port would see nothing.
        std::fflush(stdout);
        // Called inside the block, so the store and the server live as long as the event loop.
        return QCoreApplication::exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "palvero-devserver: %s\n", error.what());
        return 1;
    }
}
