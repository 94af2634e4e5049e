// A preferences write killed half-way must leave the old file or the new one, never a broken
// one. The test binary runs itself as the writer (see main) and kills it at varying moments.

#include "tests/support/test_app_folder.h"
#include "utils/app_data_dirs.h"
#include "utils/windows_shared_preferences_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <cstdio>

using namespace palvero;

namespace {

constexpr auto kWriterArgument = "--write-preferences-forever";
constexpr qsizetype kBlobSize = 400 * 1024;

QString blob(int round)
{
    return QString(kBlobSize, round % 2 ? QLatin1Char('a') : QLatin1Char('b'));
}

// Alternates two large values under one key until it is killed; says "ready" after the first.
QCoro::Task<> writeForever(WindowsSharedPreferencesStore &store)
{
    for (int round = 0;; ++round) {
        co_await store.setString(QStringLiteral("blob"), blob(round));
        if (round == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

int runWriter(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    WindowsSharedPreferencesStore store{AppDataDirs()};
    auto writing = writeForever(store);
    return app.exec();
}

} // namespace

class TestPreferencesCrashSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesOldOrNewFile()
    {
        test::TestAppFolder folder;
        WindowsSharedPreferencesStore store{AppDataDirs()};
        QVERIFY(QCoro::waitFor(store.setString(QStringLiteral("keep"), QStringLiteral("kept"))));

        for (int round = 0; round < 6; ++round) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(), {QLatin1String(kWriterArgument)});
            QVERIFY(writer.waitForStarted());
            // A sanitizer build of the writer starts slowly on a loaded machine.
            QVERIFY2(writer.waitForReadyRead(120000), "writer never got going");
            QThread::msleep(15 + 23 * round);
            writer.kill();
            QVERIFY(writer.waitForFinished(60000));

            QFile file(store.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            Json content;
            try {
                content = Json::parse(bytes.constBegin(), bytes.constEnd());
            } catch (const std::exception &error) {
                QFAIL(qPrintable(QStringLiteral("round %1: broken file of %2 bytes: %3")
                                     .arg(round).arg(bytes.size()).arg(QString::fromUtf8(error.what()))));
            }
            QVERIFY(content.is_object());
            QCOMPARE(QString::fromStdString(content.value("palvero.keep", std::string())), QStringLiteral("kept"));
            const QString written = QString::fromStdString(content.value("palvero.blob", std::string()));
            QVERIFY2(written == blob(0) || written == blob(1), qPrintable(QStringLiteral("round %1").arg(round)));

            // The next start clears away what the killed write had begun.
            WindowsSharedPreferencesStore next{AppDataDirs()};
            QCoro::waitFor(next.installIfNeeded());
            const QFileInfo preferences(store.filePath());
            QCOMPARE(preferences.dir().entryList({preferences.fileName() + QStringLiteral(".*")},
                                                 QDir::Files | QDir::Hidden | QDir::System),
                     QStringList());
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], kWriterArgument) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestPreferencesCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences_crash_safety.moc"
