/*
 * Runs a server binary for tests, talks to it over HTTP and looks at its SQLite file and its /proc
 * entries from outside. The port is chosen when the server starts and is read from its output, so
 * start() must have succeeded before call() or login() can reach it. Output gathers in one buffer,
 * filled first by the loop in start() and later by a signal handler that runs whenever an event
 * loop spins, as it does while call() waits. The store functions open their own database
 * connection for each call and close it again, so they work beside the running server.
 */
#include "devserver_process.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtTest/QSignalSpy>

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace {

// A 25 MiB upload takes the sanitizer build of the server seconds of its own CPU, and several
// such copies side by side on a loaded machine share it: minutes, not hours.
constexpr int kReplyTimeoutMs = 240'000;

} // namespace

DevServerProcess::DevServerProcess(QString dataDir, QStringList extraArguments)
    : _dataDir(std::move(dataDir)), _extraArguments(std::move(extraArguments))
{
}

// Asks the process to end before the QProcess member goes, whose own destructor would kill it at
// once.
DevServerProcess::~DevServerProcess()
{
    stop();
}

void DevServerProcess::launch()
{
    _process = std::make_unique<QProcess>();
    // Errors go straight to the test's own stderr, so they are not part of output().
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, which lets several servers run side by side;
    // start() learns the number from the output.
    _process->start(QStringLiteral(PALVERO_DEVSERVER),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), _dataDir}
                        + _extraArguments);
}

bool DevServerProcess::start()
{
    if (!_process)
        launch();
    static const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)/api/"));
    // The demo password hashes of a new folder take a moment. A launched process may have
    // written all of it already.
    do {
        // Reads before the first wait, because waitForReadyRead() reports only new data. Matching
        // the whole buffer also finds a line that arrived in two pieces.
        _output += _process->readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(_output));
        // Both texts are needed: the address gives the port, and the list of demo members shows
        // that the accounts have been announced too.
        if (match.hasMatch() && _output.contains("demo members:")) {
            _port = quint16(match.captured(1).toUInt());
            // Later request lines are of no interest; keep the pipe from filling up.
            QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, _process.get(),
                             [this] { _output += _process->readAllStandardOutput(); });
            return true;
        }
    } while (_process->waitForReadyRead(_startTimeoutMs));
    // Reached when one wait passes without output or the process ends. The timeout applies to each
    // wait, not to the whole start, so a server that keeps printing may take longer.
    return false;
}

void DevServerProcess::stop()
{
    if (!_process || _process->state() == QProcess::NotRunning)
        return;
    // A request to end comes first; only after 240 seconds without an exit is the process killed.
    // The last wait collects a killed process and returns at once for one that has already
    // finished.
    _process->terminate();
    if (!_process->waitForFinished(kReplyTimeoutMs))
        _process->kill();
    _process->waitForFinished();
}

DevReply DevServerProcess::call(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QString &token, const DevHeaders &headers)
{
    // The path goes in with the last arg(), so percent escapes in it, such as %2B, are not taken
    // for markers.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Set last, so a field given by the caller replaces one of the same name from above.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A GET drops the body argument; every other method sends it, even when it is empty.
    std::unique_ptr<QNetworkReply> reply(method == "GET" ? _network.get(request)
                                                         : _network.sendCustomRequest(request, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy's wait() sees only a signal that comes after it begins, hence the look at
    // isFinished() first. A timeout answers status 0 and a null body.
    if (!reply->isFinished() && !finished.wait(kReplyTimeoutMs))
        return {};
    const QByteArray text = reply->readAll();
    // Parsing without exceptions turns a body that is not JSON, such as a file, into a discarded
    // value; `raw` still has the bytes.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            Json::parse(text.constData(), text.constData() + text.size(), nullptr, false), text,
            reply->rawHeaderPairs()};
}

DevReply DevServerProcess::call(const QByteArray &method, const QString &path, const Json &body, const QString &token,
                                const DevHeaders &headers)
{
    return call(method, path, QByteArray::fromStdString(body.dump()), token, headers);
}

QString DevServerProcess::login(const QString &email, const QString &password)
{
    const DevReply reply = call("POST", QStringLiteral("auth/login"),
                                Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
    // The order matters: value() throws on anything but an object, so is_object() has to be asked
    // first. A missing token becomes null and fails is_string().
    if (reply.status != 200 || !reply.body.is_object() || !reply.body.value("token", Json()).is_string())
        return {};
    return QString::fromStdString(reply.body["token"].get<std::string>());
}

QString jsonText(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

namespace {

/// Every row `sql` selects, one line a row, under the table's name; nothing when it cannot run.
void appendRows(sqlite3 *db, const QByteArray &sql, const QString &table, QString &dump)
{
    sqlite3_stmt *stmt = nullptr;
    // A failed prepare leaves no statement to finalize. The marker line it writes keeps a missing
    // table visible in the dump.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        dump += QStringLiteral("<no table %1>\n").arg(table);
        return;
    }
    dump += table + QLatin1Char('\n');
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            // Each column ends with a bar, so a row of 7 and NULL becomes "7|NULL|"; SQLite
            // converts numbers to text on request.
            dump += (text ? QString::fromUtf8(text) : QStringLiteral("NULL")) + QLatin1Char('|');
        }
        dump += QLatin1Char('\n');
    }
    sqlite3_finalize(stmt);
}

} // namespace

QString DevServerProcess::dumpStore() const
{
    sqlite3 *db = nullptr;
    const QByteArray file = QDir(_dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(db);
        return QStringLiteral("<unreadable>");
    }
    QString dump;
    // Reads exactly these five tables; dumpEveryTable() looks the names up instead. Sorting by the
    // first two columns makes dumps comparable whatever order the rows are stored in.
    for (const char *table : {"users", "companies", "memberships", "tokens", "time_entries"})
        appendRows(db, QByteArray("SELECT * FROM ") + table + " ORDER BY 1, 2", QLatin1String(table), dump);
    sqlite3_close(db);
    return dump;
}

QString DevServerProcess::dumpEveryTable() const
{
    sqlite3 *db = nullptr;
    const QByteArray file = QDir(_dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("<unreadable>");
    }
    QStringList tables;
    sqlite3_stmt *names = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'tokens' ORDER BY name", -1,
                       &names, nullptr);
    // `names` stays null when the prepare fails; the loop is then skipped and finalizing null does
    // nothing.
    while (names && sqlite3_step(names) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    QString dump;
    for (const QString &table : tables)
        appendRows(db, "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY 1", table, dump);
    sqlite3_close(db);
    return dump;
}

bool DevServerProcess::writeStore(const QByteArray &sql) const
{
    sqlite3 *db = nullptr;
    const QByteArray file = QDir(_dataDir).filePath(QStringLiteral("devserver.sqlite")).toUtf8();
    bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        // The running server uses the same file and may hold a lock, so wait up to five seconds
        // instead of failing at once.
        sqlite3_busy_timeout(db, 5'000);
        // SQL that runs but changes no row counts as a failure, so an UPDATE whose WHERE matches
        // nothing answers false.
        ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK && sqlite3_changes(db) > 0;
    }
    sqlite3_close(db);
    return ok;
}

qint64 DevServerProcess::residentKiB() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(_process ? _process->processId() : 0));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int DevServerProcess::openSockets() const
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(_process ? _process->processId() : 0));
    int sockets = 0;
    // The links of sockets point to no real file, and QDir lists such links only with the System
    // filter.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // readlink() does not terminate its result; the zeroed buffer and the one byte held back
        // do.
        char target[64] = {};
        // QFileInfo makes the link target a path; the kernel's text is "socket:[inode]".
        if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1) > 0
            && std::strncmp(target, "socket:", 7) == 0)
            ++sockets;
    }
    return sockets;
}
