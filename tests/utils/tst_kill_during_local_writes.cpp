// Every kind of local write, killed with SIGKILL at random moments: whatever the writer had
// reported committed must be there afterwards, and the file must open. The test binary runs
// itself as the writer (see main): it writes in a loop through the application's own code and
// prints one line per committed write until it is killed.

#include "database/app_database.h"
#include "database/database_provider.h"
#include "database/sql_row.h"
#include "mervane_shared/json_text.h"
#include "mervane_shared/models/timestamp.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_app_folder.h"
#include "update/update_crypto.h"
#include "update/update_manifest.h"
#include "update/update_service.h"
#include "utils/app_data_dirs.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace palvero;

namespace {

// Each round starts this binary again as a writer, kills it, and compares the lines it printed
// with what the stores hold. main picks the role from the arguments: runWriter starts one of three
// endless coroutines by kind, otherwise the test runs and calls the check for the same kind. The
// name and value helpers are computed from a number or a version alone, so a printed line is
// enough for the checking process to know what must be stored. Printed lines pile up over the
// rounds of a kind, and the next writer starts above the highest number seen, so later checks also
// cover earlier runs.
constexpr auto kWriterArgument = "--write-until-killed";
constexpr int kKillsPerKind = 8;
// The kill comes this long at most after the first write of a run: several writes, so that it
// also meets a write over one committed earlier.
constexpr int kKillWindowMs = 200;
// A run picks its version by its first round number modulo the list size: one that starts at 4
// stages 2.0.0, one that starts at 5 stages 2.0.1.
const QStringList kStagedVersions{QStringLiteral("2.0.0"), QStringLiteral("2.0.1")};

// The flush matters: stdout is a pipe here and would be buffered in blocks, so SIGKILL would throw
// away lines for writes that were already committed, and the test would wait for its first line.
void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The test recognises the leading "failed" and shows the line as the reason. _Exit ends the
// process at once, where the event loop would otherwise keep it alive with nothing left to do.
[[noreturn]] void writerFailed(const QString &why)
{
    report(QStringLiteral("failed ") + why);
    std::_Exit(3);
}

// --- what each kind writes, so that the check knows what to expect ----------------------

QString preferenceName(int n)
{
    return QStringLiteral("entry%1").arg(n);
}

// A few kilobytes each, so that the file is rewritten at some length on every write.
QString preferenceValue(int n)
{
    return QString(3000, QLatin1Char('a' + n % 26)) + QString::number(n);
}

QString queueLocalId(int n)
{
    return QStringLiteral("L%1").arg(n);
}

// Differs from the local id, so finding it in id_server shows that the confirmation itself was
// stored.
QString queueServerId(int n)
{
    return QStringLiteral("S%1").arg(n);
}

// One minute per number from 08:00 UTC: 0 gives 08:00, 1 gives 08:01, 60 gives 09:00. The writer
// passes n and n + 1, so neighbouring entries touch without overlapping.
mervane_shared::Timestamp queueStart(int n)
{
    return mervane_shared::Timestamp(QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC).addSecs(60 * n));
}

// Large enough that a kill often lands in the download or the digest.
QByteArray packageBytes(const QString &version)
{
    QByteArray bytes(1024 * 1024, '\0');
    // Seeded from the version, so the bytes served and the bytes digested for the manifest are the
    // same although each call builds them anew. The size is a multiple of four, so the 262144
    // words fill it to the last byte.
    QRandomGenerator fill(qHash(version));
    fill.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

QString packageDigest(const QString &version)
{
    return QString::fromLatin1(QCryptographicHash::hash(packageBytes(version), QCryptographicHash::Sha256).toHex());
}

// Must match where stageUpdates puts things: its staging root is "updates" under the same folder,
// and its channel is "stable".
QString stagedFolder(const QString &root, const QString &version)
{
    return QDir(root).filePath(QStringLiteral("updates/stable/") + version);
}

// The URL holds the address of the running fake backend, so the text can only be built once that
// is up. The version and the digest are the two values checkStagedUpdates relies on later.
QByteArray manifestText(const QString &version, const QUrl &packageUrl)
{
    const Json payload = {{"schema", 1},
                          {"app_id", UpdateService::kApplicationId},
                          {"channel", "stable"},
                          {"version", version.toStdString()},
                          {"package_url", packageUrl.toString().toStdString()},
                          {"package_sha256", packageDigest(version).toStdString()},
                          {"package_format", "tar.gz"}};
    return QByteArray::fromStdString(Json{{"payload", payload}, {"signature", "unchecked"}}.dump());
}

// --- the writer: one kind, in a loop, until killed ---------------------------------------

QCoro::Task<> writePreferences(int first)
{
    WindowsSharedPreferencesStore store{AppDataDirs()};
    co_await store.installIfNeeded();
    // Arguments are bound to locals first: GCC 12 mishandles temporaries inside co_await.
    for (int n = first;; ++n) {
        const QString name = preferenceName(n);
        const QString value = preferenceValue(n);
        // Only a write that returned true is reported. After a false the loop goes on with the
        // next number, and the check does not ask for the skipped one.
        if (co_await store.setString(name, value))
            report(QString::number(n));
    }
}

QCoro::Task<> writeQueue(QString folder, int first)
{
    DatabaseProvider provider([folder] { return folder; }, [] { return QDateTime::currentDateTimeUtc(); });
    const QString user = QStringLiteral("u1");
    const QString company = QStringLiteral("c1");
    const QString status = QStringLiteral("local");
    // Has to finish before current() is asked for the database. checkQueue switches to the same
    // user in the same folder and so reads the same data.
    co_await provider.switchToUser(user);
    for (int n = first;; ++n) {
        const std::shared_ptr<AppDatabase> db = provider.current();
        const QString localId = queueLocalId(n);
        const QString description = QStringLiteral("entry %1").arg(n);
        const std::optional<QString> none;
        co_await db->cacheStageTimetrackingCreate(localId, user, company, none, none, description, n % 2 == 0,
                                                  queueStart(n), queueStart(n + 1), status);
        // Reported before the confirmation starts, so a kill between the two leaves a row that
        // must exist but whose status is not judged.
        report(QString::number(n));
        // Every other row is confirmed as well: a second write to the same row.
        if (n % 2 == 0) {
            const QString serverId = queueServerId(n);
            co_await db->cacheConfirm(localId, serverId);
            report(QString::number(n) + QStringLiteral(" confirmed"));
        }
    }
}

// The backend lives in the writer itself, so a kill ends both sides of the download together. The
// version stays the same for the whole run; the round only numbers the lines.
QCoro::Task<> stageUpdates(QString folder, int first)
{
    test::FakeBackend server;
    UpdateService::Options options;
    options.stagingRoot = QDir(folder).filePath(QStringLiteral("updates"));
    const auto service = UpdateService::forChannel(QStringLiteral("stable"), {}, options);
    // One version again and again in each run, the other one in the next: a staging of a version
    // that is there already must not destroy it before the new copy is whole.
    const QString version = kStagedVersions[first % kStagedVersions.size()];
    for (int round = first;; ++round) {
        const QByteArray path = "/pkg/" + version.toLatin1();
        server.on("GET", path, test::replyRaw(200, packageBytes(version)));
        const QByteArray text = manifestText(version, server.httpBase().resolved(QUrl(QString::fromLatin1(path))));
        UpdateManifest manifest = UpdateManifest::parse(text);
        const QString rawText = QString::fromUtf8(text);
        UpdateService::Progress noProgress;
        co_await service->stageUpdate(std::move(manifest), rawText, std::move(noProgress));
        // Round first, version second, as in "7 2.0.1": the test reads the first field to number
        // the next run, the check reads the second.
        report(QStringLiteral("%1 %2").arg(round).arg(version));
    }
}

// The parameters are taken by value because the coroutine goes on after the statement in runWriter
// that made the temporaries has ended; references would dangle at the first resume.
QCoro::Task<> writeUntilKilled(QString kind, QString folder, int first)
{
    try {
        if (kind == u"preferences")
            co_await writePreferences(first);
        else if (kind == u"queue")
            co_await writeQueue(folder, first);
        else if (kind == u"update")
            co_await stageUpdates(folder, first);
        // The three writers never return, so this is reached only when no branch matched the kind.
        writerFailed(QStringLiteral("unknown kind ") + kind);
    } catch (const std::exception &error) {
        // Nobody awaits the outermost task, so an exception that left it would go unseen while the
        // event loop ran on.
        writerFailed(QString::fromUtf8(error.what()));
    }
}

int runWriter(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The coroutine starts inside this call and gives control back when it first suspends;
    // app.exec() drives the rest. The application object must therefore exist before it.
    auto writing = writeUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    return app.exec();
}

// --- the checks, through the same code that reads these files in the application ---------

/// Empty when every committed preference is in the file and the file decodes; else what is wrong.
QString checkPreferences(const QStringList &committed)
{
    WindowsSharedPreferencesStore store{AppDataDirs()};
    // Read and parsed directly before any value is asked of the store, so that damage to the whole
    // file is told apart from a single lost entry.
    QFile file(store.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the preferences file does not open");
    const Json content = mervane_shared::parseJson(file.readAll());
    if (!content.is_object())
        return QStringLiteral("the preferences file is no JSON object");
    for (const QString &line : committed) {
        const int n = line.toInt();
        const std::optional<QString> value = QCoro::waitFor(store.getString(preferenceName(n)));
        if (value != preferenceValue(n))
            return QStringLiteral("preference %1 is lost").arg(n);
    }
    QCoro::waitFor(store.whenWritesDone());
    return {};
}

// A problem ends the loop with break and not with return, so that the database is closed on either
// path before the next writer opens it.
QString checkQueue(const QString &folder, const QStringList &committed)
{
    DatabaseProvider provider([folder] { return folder; }, [] { return QDateTime::currentDateTimeUtc(); });
    QCoro::waitFor(provider.switchToUser(QStringLiteral("u1")));
    const std::shared_ptr<AppDatabase> db = provider.current();
    QString problem;
    for (const QString &line : committed) {
        const int n = line.section(QLatin1Char(' '), 0, 0).toInt();
        const std::optional<SqlRow> row = QCoro::waitFor(db->cacheRowByLocalId(queueLocalId(n)));
        if (!row || row->value(QStringLiteral("description")).toString() != QStringLiteral("entry %1").arg(n)) {
            problem = QStringLiteral("queue row %1 is lost").arg(n);
            break;
        }
        // Judged only for lines that report a confirmation. A row may be confirmed without such a
        // line, when the kill came between the commit and the print, and that is no error.
        if (line.endsWith(u"confirmed")
            && (row->value(QStringLiteral("status")).toString() != u"confirmed"
                || row->value(QStringLiteral("id_server")).toString() != queueServerId(n))) {
            problem = QStringLiteral("the confirmation of queue row %1 is lost").arg(n);
            break;
        }
    }
    QCoro::waitFor(db->close());
    return problem;
}

QString checkStagedUpdates(const QString &folder, const QStringList &committed)
{
    // Many rounds name the same version; the set makes each staged package be hashed once per
    // check.
    QSet<QString> versions;
    for (const QString &line : committed)
        versions.insert(line.section(QLatin1Char(' '), 1, 1));
    for (const QString &version : versions) {
        const QString dir = stagedFolder(folder, version);
        QFile manifestFile(QDir(dir).filePath(QStringLiteral("manifest.json")));
        if (!manifestFile.open(QIODevice::ReadOnly))
            return QStringLiteral("the staged manifest of %1 does not open").arg(version);
        try {
            const UpdateManifest manifest = UpdateManifest::parse(manifestFile.readAll());
            if (manifest.payload.version != version)
                return QStringLiteral("the staged manifest of %1 names %2").arg(version, manifest.payload.version);
            const QString package = QDir(dir).filePath(QStringLiteral("package.tar.gz"));
            // Compares the package with the digest in the manifest beside it, so a manifest and a
            // package from different stagings would show up here too.
            if (sha256FileHex(package) != manifest.payload.packageSha256)
                return QStringLiteral("the staged package of %1 is not the verified one").arg(version);
        } catch (const std::exception &error) {
            return QStringLiteral("staged update %1: %2").arg(version, QString::fromUtf8(error.what()));
        }
    }
    return {};
}

} // namespace

class TestKillDuringLocalWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLosesNothingCommitted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("preferences") << QStringLiteral("preferences");
        QTest::newRow("offline queue") << QStringLiteral("queue");
        QTest::newRow("staged update") << QStringLiteral("update");
    }
    void killedWriterLosesNothingCommitted()
    {
        QFETCH(QString, kind);
        test::TestAppFolder folder;
        // The seed fixes only the sequence of pauses. Setting the variable to the number from a
        // failure message repeats those pauses, but not the exact point the writer had reached.
        const quint32 seed = qEnvironmentVariableIsSet("PALVERO_KILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("PALVERO_KILL_SEED"))
                                 : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QStringList committed;
        int next = 0;

        for (int kill = 0; kill < kKillsPerKind; ++kill) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(),
                         {QLatin1String(kWriterArgument), kind, folder.path(), QString::number(next)});
            QVERIFY(writer.waitForStarted());
            // Once the first write of this run is in, a random moment later.
            QVERIFY2(writer.waitForReadyRead(120000), "the writer never committed anything");
            QThread::msleep(random.bounded(kKillWindowMs));
            writer.kill();
            // Waits for the end before reading, so that the output is complete and the writer no
            // longer has the files open when the checks start.
            QVERIFY(writer.waitForFinished(10000));

            const QStringList lines = QString::fromUtf8(writer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString &line : lines) {
                QVERIFY2(!line.startsWith(u"failed"), qPrintable(line));
                committed.append(line);
                // Lines "3", "4" and "4 confirmed" give 5. A write that was stored but not yet
                // printed is done again by the next writer under the same number.
                next = std::max(next, line.section(QLatin1Char(' '), 0, 0).toInt() + 1);
            }
            const QString problem = kind == u"preferences" ? checkPreferences(committed)
                                    : kind == u"queue"     ? checkQueue(folder.path(), committed)
                                                           : checkStagedUpdates(folder.path(), committed);
            QVERIFY2(problem.isEmpty(),
                     qPrintable(QStringLiteral("after kill %1 (PALVERO_KILL_SEED=%2): %3").arg(kill).arg(seed).arg(problem)));
        }
        QVERIFY(!committed.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // Exactly five, because runWriter reads argv[2] to argv[4] without checking.
    if (argc == 5 && qstrcmp(argv[1], kWriterArgument) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestKillDuringLocalWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_during_local_writes.moc"
