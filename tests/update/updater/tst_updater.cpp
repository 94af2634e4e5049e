/*
 * Runs the updater against a small installation in a temporary folder and checks its exit code,
 * its log, what it starts and what it leaves on disk. Before each test, init() lays out an
 * installed version 0.1.0; the test then stages a package with a signed manifest and calls
 * runUpdater() in process, or starts the updater as a separate program. In process, callbacks
 * collect launches and log lines instead of starting anything. The refusal tests take a digest of
 * the whole folder after staging and compare it after the run, once the failure record has been
 * removed.
 */
#include "tests/update/update_test_support.h"
#include "update/install_failure.h"
#include "update/update_keys.h"
#include "updater/updater_install.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace palvero;
using namespace palvero::test;
using palvero::updater::runUpdater;
using palvero::updater::UpdaterArguments;
using palvero::updater::UpdaterOptions;

namespace {

// Has to match the updater's log text exactly, since refusal() finds its line by this prefix and
// cuts it off.
const QString kRefused = QStringLiteral("Update failed, installation unchanged: ");
// The "#!" line makes this content count as a script. The same text without it is refused as
// neither a binary nor a script.
const QByteArray kNewBuild = "#!/bin/sh\n# new build\n";
// Small, so that a package passing them stays small too.
constexpr qint64 kExtractedBytes = 64 * 1024;
// Counts entries of the archive, including empty files.
constexpr qint64 kExtractedEntries = 40;

// The repeated byte compresses to almost nothing, so the package stays small however much it
// unpacks to. The names run data/part0, data/part1 and so on.
QList<ArchiveEntry> files(int count, qsizetype size)
{
    QList<ArchiveEntry> entries;
    for (int i = 0; i < count; ++i)
        entries << ArchiveEntry{ArchiveEntry::Kind::File, "data/part" + QByteArray::number(i), QByteArray(size, 'z')};
    return entries;
}

// Gives "name=target" pairs in which each target climbs one level through the link before it.
// chainUp(3) returns y=., x=y/.., x2=x/.. and x3=x2/.., so x3 leads three levels above the folder
// although no single target has more than one "..". Values below 2 still give y and x.
QByteArrayList chainUp(int links)
{
    // y leads to the folder itself, so "y/.." is its parent, and every further link one more up.
    QByteArrayList entries{"y=.", "x=y/.."};
    QByteArray previous = "x";
    for (int i = 2; i <= links; ++i) {
        const QByteArray name = "x" + QByteArray::number(i);
        entries << name + '=' + previous + "/..";
        previous = name;
    }
    return entries;
}

// Turns "name=target" pairs into symbolic links, splitting at the first '='. "lib/up=.." becomes a
// link lib/up with the target "..". Each pair needs an '='.
QList<ArchiveEntry> linksOf(const QByteArrayList &pairs)
{
    QList<ArchiveEntry> entries;
    for (const QByteArray &pair : pairs) {
        const qsizetype equals = pair.indexOf('=');
        entries << ArchiveEntry{ArchiveEntry::Kind::Link, pair.left(equals), pair.mid(equals + 1)};
    }
    return entries;
}

} // namespace

// Each test function and each data row works in a folder of its own, held by `_dir`. The paths
// below are derived from it on each call, so they stay right when init() replaces the folder.
class TestUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _dir;
    // The updater run in process is told to pin this key, while the separate program brings its
    // own pins. Using the repository's pair lets the same staged files serve both.
    KeyPair _key = repositoryTestKey();
    // Programs handed to the launch callback, in order. Nothing is really started in process.
    QStringList _launched;
    QStringList _logged;

    QString path(const QString &relative) const { return QDir(_dir->path()).filePath(relative); }
    // Resolves all links, which is needed to compare with paths the updater resolved itself, as
    // the temporary folder may lie behind a link too. The result is empty when the path does not
    // exist.
    QString canonical(const QString &relative) const { return QFileInfo(path(relative)).canonicalFilePath(); }
    QString root() const { return path(QStringLiteral("install")); }
    // Lies beside the installation and not inside it, so its removal after a successful update
    // cannot touch an installed version.
    QString staging() const { return path(QStringLiteral("updates/stable/0.2.0")); }

    // The marker keeps a missing file apart from an empty one in a failed comparison.
    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    /// Stages a signed manifest for `version` and the package.
    void stage(const QByteArray &package, const QString &version = QStringLiteral("0.2.0"))
    {
        // The manifest states the hash of the package as passed in, so a test that wants a
        // mismatch changes the file on disk after this call.
        const Json payload = {{"app_id", "palvero-hub"},
                              {"channel", "stable"},
                              {"version", version.toStdString()},
                              {"package_sha256", sha256Hex(package).toStdString()},
                              {"package_format", "tar.gz"}};
        // A failing QVERIFY returns from this helper alone; the calling test is marked as failed
        // but runs on.
        QVERIFY(writeBytes(QDir(staging()).filePath(QStringLiteral("manifest.json")),
                           QByteArray::fromStdString(signedManifest(payload, _key.secretKey).dump())));
        QVERIFY(writeBytes(QDir(staging()).filePath(QStringLiteral("package.tar.gz")), package));
    }

    // Describes a run that should succeed right after stage(). Tests for refusals change single
    // fields of the returned copy, so that one thing is wrong at a time.
    UpdaterArguments arguments(const QString &version = QStringLiteral("0.2.0")) const
    {
        UpdaterArguments a;
        a.appRoot = root();
        a.targetVersion = version;
        a.manifestPath = QDir(staging()).filePath(QStringLiteral("manifest.json"));
        a.packagePath = QDir(staging()).filePath(QStringLiteral("package.tar.gz"));
        // The staging folder doubles as the cleanup folder: a successful run removes it, and a
        // refused one leaves its failure record there.
        a.cleanupDir = staging();
        a.publicKey = _key.publicKey;
        a.launchAfter = true;
        return a;
    }

    UpdaterOptions options()
    {
        UpdaterOptions o;
        // One row names this very process as the application to wait for, and it cannot exit
        // during the run. The short wait keeps that row quick.
        o.exitWait = std::chrono::milliseconds(200);
        o.pinnedKeys = {_key.publicKey};
        // Reports success without starting a process. Both callbacks hold `this`, so the options
        // must not outlive the test object.
        o.launch = [this](const QString &program, const QString &) {
            _launched << program;
            return true;
        };
        o.log = [this](const QString &line) { _logged << line; };
        o.extraction = {kExtractedBytes, kExtractedEntries};
        return o;
    }

    /// The refusal the updater logged; empty when it installed.
    QString refusal() const
    {
        // Takes the first matching line and returns what follows the prefix, for example "Manifest
        // signature invalid".
        for (const QString &line : _logged)
            if (line.startsWith(kRefused))
                return line.mid(kRefused.size());
        return {};
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Launches and log lines have
    // to be cleared here, because the object itself lives through the whole run.
    void init()
    {
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes its files.
        _dir = std::make_unique<QTemporaryDir>();
        _launched.clear();
        _logged.clear();
        QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.1.0/palvero-hub")), "old build\n"));
        // The target is relative to the link's own folder, so it leads to install/versions/0.1.0.
        QVERIFY(QFile::link(QStringLiteral("versions/0.1.0"), path(QStringLiteral("install/current"))));
        // The installed version is noted here and in state.json; a successful update has to change
        // both along with the link.
        QVERIFY(writeBytes(path(QStringLiteral("install/current.txt")), "0.1.0\n"));
        QVERIFY(writeBytes(path(QStringLiteral("install/state.json")), R"({"currentVersion":"0.1.0"})"));
    }

    void parsesTheApplicationsCommandLine()
    {
        QString error;
        // Covers options with a value and the bare flag --silent, which stands last and takes
        // none.
        const auto parsed = UpdaterArguments::parse(
            {"--appRoot", "/r", "--targetVersion", "0.2.0", "--manifestPath", "/m", "--packagePath", "/p",
             "--cleanupDir", "/c", "--publicKey", "k", "--pid", "77", "--launchAfter", "true", "--silent"},
            &error);
        QVERIFY2(parsed, qPrintable(error));
        QCOMPARE(parsed->pid, 77);
        QVERIFY(parsed->launchAfter && parsed->silent);
        // The list stops at --pid without its value and lacks the other paths too, so there must
        // be no result.
        QVERIFY(!UpdaterArguments::parse({"--appRoot", "/r", "--pid"}, &error));
    }

    void goodPackageSwitchesCurrent_data()
    {
        QTest::addColumn<bool>("earlierCopy");
        QTest::addColumn<bool>("programBehindLink");
        QTest::newRow("new version") << false << false;
        QTest::newRow("earlier copy of the version replaced") << true << false;
        QTest::newRow("program behind a link inside the package") << false << true;
    }
    void goodPackageSwitchesCurrent()
    {
        QFETCH(bool, earlierCopy);
        QFETCH(bool, programBehindLink);
        // A file that the new package does not contain shows whether the earlier folder is
        // replaced as a whole or merged with the new one.
        if (earlierCopy)
            QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.2.0/stale")), "stale\n"));
        // All these links stay inside the package and must be accepted. lib/again goes through
        // here, which is the package folder itself, to lib/app, on to data/current-app and ends at
        // data/app.so, so reading it must give "library".
        QList<ArchiveEntry> entries{fileEntry("data/app.so", "library"), linkEntry("data/current-app", "app.so"),
                                    linkEntry("lib/app", "../data/current-app"), linkEntry("here", "."),
                                    linkEntry("lib/again", "../here/lib/app")};
        // The link comes before the file it leads to, so a program link may not be refused for a
        // target that appears later in the archive. The other branch covers a name with a leading
        // "./".
        if (programBehindLink)
            entries << linkEntry("palvero-hub", "bin/palvero-hub") << fileEntry("bin/palvero-hub", kNewBuild);
        else
            entries << fileEntry("./palvero-hub", kNewBuild);
        stage(tarGz(entries));
        QCOMPARE(runUpdater(arguments(), options()), 0);
        QCOMPARE(refusal(), QString());
        // symLinkTarget() returns an absolute path even for a relative link, so this holds for
        // both ways of storing it.
        QCOMPARE(QFileInfo(path(QStringLiteral("install/current"))).symLinkTarget(),
                 path(QStringLiteral("install/versions/0.2.0")));
        QCOMPARE(read(QStringLiteral("install/current/palvero-hub")), kNewBuild);
        QCOMPARE(read(QStringLiteral("install/current/lib/again")), QByteArray("library"));
        QCOMPARE(read(QStringLiteral("install/current.txt")), QByteArray("0.2.0\n"));
        QCOMPARE(Json::parse(read(QStringLiteral("install/state.json")).toStdString()),
                 (Json{{"currentVersion", "0.2.0"}}));
        // After a success neither the earlier copy's file nor the partial folder may remain, while
        // the previous version stays in place and the staging folder is gone.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("install/versions/0.2.0/stale"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("install/versions/0.2.0.partial"))));
        QCOMPARE(read(QStringLiteral("install/versions/0.1.0/palvero-hub")), QByteArray("old build\n"));
        QVERIFY(!QFileInfo::exists(staging()));
        // Started by its resolved path, inside the new version.
        QCOMPARE(_launched, QStringList{canonical(programBehindLink ? QStringLiteral("install/versions/0.2.0/bin/palvero-hub")
                                                                    : QStringLiteral("install/versions/0.2.0/palvero-hub"))});
    }

    // Each refusal writes nothing but its record beside the staged package, leaves the
    // installation as it was and starts the installed version again.
    void refusalsChangeNothing_data()
    {
        // Names what the test body alters in the package, the files or the arguments; when empty,
        // the entries alone cause the refusal.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        // Compared as a prefix. This lets rows leave out parts that vary, such as the temporary
        // path or the process id.
        QTest::addColumn<QString>("error");
        const QList<ArchiveEntry> none;
        // Puts links before or after the chain, since the order of entries in the archive must not
        // decide whether a link is refused.
        const auto chain = [](int links, QByteArrayList before, QByteArrayList after) {
            return linksOf(before + chainUp(links) + after);
        };
        // x11 climbs eleven levels, which is meant to reach the file system root from the
        // temporary folder, where bin/sh exists. The expected prefix ends in "x" because the
        // chain's own links already lead outside.
        QTest::newRow("links chained up to the system shell")
            << "" << chain(11, {}, {"palvero-hub=x11/bin/sh"}) << "Archive link points outside the folder: x";
        // When this link is listed, x3 does not exist yet. The refusal names the program link, the
        // first entry of the list to lead outside.
        QTest::newRow("program link listed before the chain it passes")
            << "" << chain(3, {"palvero-hub=x3/bin/sh"}, {}) << "Archive link points outside the folder: palvero-hub";
        // Reading the target as plain text gives lib/up/../../bin/sh, which shortens to bin/sh
        // inside the package. Followed as links, lib/up is the package folder and the two ".."
        // climb two levels above it, so the check has to resolve links step by step.
        QTest::newRow("link in a subfolder through a link to its parent")
            << "" << linksOf({"lib/up=..", "lib/sh=up/../../bin/sh"}) << "Archive link points outside the folder: lib/sh";
        // x leads outside as well, but the expected error names the file: writing through a link
        // is refused before the links' targets are judged.
        QTest::newRow("file written through a chained link")
            << "" << (linksOf({"y=.", "x=y/.."}) << fileEntry("x/escaped", "escaped"))
            << "Archive entry passes through a link or file: x/escaped";
        QTest::newRow("link to an absolute path") << "" << linksOf({"palvero-hub=/bin/sh"})
                                                  << "Archive link points outside the folder: palvero-hub";
        QTest::newRow("link climbing with ../") << "" << linksOf({"lib=../../.."})
                                                << "Archive link points outside the folder: lib";
        QTest::newRow("links in a loop") << "" << linksOf({"a=b", "b=a"}) << "Archive link loops: a";
        QTest::newRow("hard link to a system file") << "" << QList<ArchiveEntry>{hardLinkEntry("palvero-hub", "/bin/sh")}
                                                    << "Archive entry is a hard link: palvero-hub";
        // Two levels above a version folder is the installation itself, so this target would be
        // its current.txt.
        QTest::newRow("hard link climbing out")
            << "" << QList<ArchiveEntry>{hardLinkEntry("palvero-hub", "../../current.txt")}
            << "Archive entry is a hard link: palvero-hub";
        QTest::newRow("character device")
            << "" << QList<ArchiveEntry>{specialEntry(ArchiveEntry::Kind::CharDevice, "null")}
            << "Archive entry is not a file, folder or link: null";
        QTest::newRow("fifo") << "" << QList<ArchiveEntry>{specialEntry(ArchiveEntry::Kind::Fifo, "pipe")}
                              << "Archive entry is not a file, folder or link: pipe";
        QTest::newRow("entry climbing out") << "" << QList<ArchiveEntry>{fileEntry("../x", "escaped")}
                                            << "Archive entry leaves the folder: ../x";
        // The offending entry is added in the test body, because its path contains the temporary
        // folder, which does not exist yet when the rows are built.
        QTest::newRow("absolute entry") << "absolute" << none << "Archive entry has an absolute path: ";
        // From here to the running application, the package holds just data/app.so and no program.
        // Getting the expected error therefore also shows that these checks come before the one
        // for the program.
        QTest::newRow("manifest altered after staging") << "manifest" << none << "Manifest signature invalid";
        QTest::newRow("package altered after staging") << "package" << none << "Package sha256 mismatch";
        QTest::newRow("key not pinned") << "key" << none << "The public key is not one this updater pins";
        QTest::newRow("other version than signed") << "version" << none << "Manifest version mismatch";
        // Taken as a folder name, ".." would turn versions/.. into the installation folder itself.
        QTest::newRow("unsafe version") << "unsafe" << none << "Unsafe target version: ..";
        QTest::newRow("application still running") << "running" << none << "The application (pid";
        // What "current" would lead to must start.
        QTest::newRow("package without its program")
            << "" << QList<ArchiveEntry>{fileEntry("bin/other", kNewBuild)} << "Package holds no program file: palvero-hub";
        QTest::newRow("program is a folder")
            << "" << QList<ArchiveEntry>{{ArchiveEntry::Kind::Folder, "palvero-hub", {}}, fileEntry("palvero-hub/x", kNewBuild)}
            << "Package holds no program file: palvero-hub";
        // The target lies inside the package but no entry provides it, so the link dangles.
        QTest::newRow("program links to nothing") << "" << linksOf({"palvero-hub=bin/palvero-hub"})
                                                  << "Package holds no program file: palvero-hub";
        // The content is a proper script, which leaves the missing execute bits as the one reason
        // to refuse.
        QTest::newRow("program not executable")
            << "" << QList<ArchiveEntry>{{ArchiveEntry::Kind::File, "palvero-hub", kNewBuild, 0644}}
            << "Package program is not executable: palvero-hub";
        QTest::newRow("program neither a binary nor a script")
            << "" << QList<ArchiveEntry>{fileEntry("palvero-hub", "new build\n")}
            << "Package program is neither a binary nor a script: palvero-hub";
        QTest::newRow("application library missing")
            << "no library" << QList<ArchiveEntry>{fileEntry("palvero-hub", kNewBuild)}
            << "Package holds no application library: data/app.so";
        // A small package that would unpack to far more.
        const QString pastBound = QStringLiteral("Package extracts to more than %1 bytes").arg(kExtractedBytes);
        // 16 * 65536 is 1048576 bytes in a single file, against a bound of 65536.
        QTest::newRow("one file past the extraction bound") << "" << files(1, 16 * kExtractedBytes) << pastBound;
        // Each file has 32768 bytes and stays below the bound, but three make 98304, so the bound
        // must apply to the sum.
        QTest::newRow("files together past the extraction bound") << "" << files(3, kExtractedBytes / 2) << pastBound;
        // 41 empty files, and data/app.so added by the test body, make 42 entries against a bound
        // of 40. Being empty, they stay clear of the byte bound.
        QTest::newRow("more entries than the bound")
            << "" << files(int(kExtractedEntries) + 1, 0)
            << QStringLiteral("Package holds more than %1 entries").arg(kExtractedEntries);
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, change);
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(QString, error);
        // Gives each other row the library it needs, so that its absence is not what gets the
        // package refused.
        if (change != u"no library")
            entries.prepend(fileEntry("data/app.so", "library"));
        // The target lies in the temporary folder, so a file written there would show up in the
        // digest.
        if (change == u"absolute")
            entries << fileEntry(QFile::encodeName(path(QStringLiteral("escaped"))).constData(), "escaped");
        stage(tarGz(entries));
        UpdaterArguments a = arguments(change == u"unsafe" ? QStringLiteral("..") : QStringLiteral("0.2.0"));
        UpdaterOptions o = options();
        // Changes a signed field and keeps the old signature, so the two no longer fit together.
        if (change == u"manifest") {
            Json document = Json::parse(read(QStringLiteral("updates/stable/0.2.0/manifest.json")).toStdString());
            document["payload"]["package_format"] = "zip";
            QVERIFY(writeBytes(a.manifestPath, QByteArray::fromStdString(document.dump())));
        }
        // Flips one bit and keeps the length, which leaves the file different from the hash in the
        // signed manifest.
        if (change == u"package") {
            QByteArray package = read(QStringLiteral("updates/stable/0.2.0/package.tar.gz"));
            package[package.size() - 5] = char(package[package.size() - 5] ^ 0x20);
            QVERIFY(writeBytes(a.packagePath, package));
        }
        // Well formed but absent from the pinned keys. The manifest keeps its signature by the
        // pinned key.
        if (change == u"key")
            a.publicKey = freshKeyPair().publicKey;
        // The arguments now ask for 0.3.0 while the signed manifest still says 0.2.0.
        if (change == u"version")
            a.targetVersion = QStringLiteral("0.3.0");
        if (change == u"running")
            a.pid = ::getpid();
        // Taken after the alterations above, so that they count as the starting state and not as
        // changes made by the updater.
        const QByteArray before = treeDigest(_dir->path());
        // Read after a possible alteration: the record must be tied to the package as the updater
        // found it, not to the one the manifest describes.
        const QByteArray package = read(QStringLiteral("updates/stable/0.2.0/package.tar.gz"));

        QCOMPARE(runUpdater(a, o), 1);
        QVERIFY2(refusal().startsWith(error), qPrintable(refusal()));
        const std::optional<InstallFailure> record = InstallFailure::read(staging());
        if (change == u"running") {
            // The application is still there: nothing recorded, nothing started beside it.
            QVERIFY(!record);
            QVERIFY(_launched.isEmpty());
        } else {
            QVERIFY(record);
            QCOMPARE(record->reason, refusal());
            // The record belongs to the requested version, such as "..", together with the
            // package's hash.
            QVERIFY(record->covers(a.targetVersion, QString::fromLatin1(sha256Hex(package))));
            QCOMPARE(_launched, QStringList{canonical(QStringLiteral("install/versions/0.1.0/palvero-hub"))});
            // The record is the one permitted write. Without removing it, the digests could not
            // match.
            InstallFailure::remove(staging());
        }
        QCOMPARE(treeDigest(_dir->path()), before);
    }

    // Whatever an installation holds, only a regular file inside the version folder is started.
    void installedProgramIsCheckedBeforeItStarts_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("program links to the system shell") << "shell link";
        QTest::newRow("current leads beside the versions") << "current outside";
        QTest::newRow("program is a folder") << "folder";
        QTest::newRow("program missing") << "missing";
    }
    void installedProgramIsCheckedBeforeItStarts()
    {
        QFETCH(QString, planted);
        const QString program = path(QStringLiteral("install/versions/0.1.0/palvero-hub"));
        // Clears the program that init() wrote, to make room for the planted one. For the
        // "missing" row this is already the whole setup.
        QVERIFY(QFile::remove(program));
        if (planted == u"shell link")
            QVERIFY(QFile::link(QStringLiteral("/bin/sh"), program));
        if (planted == u"folder")
            QVERIFY(QDir().mkpath(program));
        if (planted == u"current outside") {
            QVERIFY(writeBytes(path(QStringLiteral("elsewhere/palvero-hub")), "foreign\n"));
            QVERIFY(QFile::remove(path(QStringLiteral("install/current"))));
            // Relative to the install folder, so current now leads to the folder beside it. That
            // folder does hold a palvero-hub, which shows that finding a regular file is not
            // enough.
            QVERIFY(QFile::link(QStringLiteral("../elsewhere"), path(QStringLiteral("install/current"))));
        }
        stage(tarGz({fileEntry("palvero-hub", "new build\n")}));
        UpdaterArguments a = arguments();
        // The unpinned key makes the updater refuse the package, which is what leads it to start
        // the installed version again.
        a.publicKey = freshKeyPair().publicKey;
        QCOMPARE(runUpdater(a, options()), 1);
        QVERIFY(_launched.isEmpty());
        // The message names the path through current, not the resolved one.
        QVERIFY(_logged.contains(QStringLiteral("Not started: %1 is no program file inside the installed version")
                                     .arg(path(QStringLiteral("install/current/palvero-hub")))));
    }

    // The program itself, as the application starts it: it refuses the package, records why and
    // starts the version that stayed installed.
    void programRefusesAndStartsTheInstalledVersion_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<QString>("error");
        QTest::newRow("links chained up to the system shell")
            << linksOf(chainUp(11) << "palvero-hub=x11/bin/sh") << "Archive link points outside the folder: x";
        // Lists the library itself, since this test adds no entries of its own.
        QTest::newRow("package without its program")
            << QList<ArchiveEntry>{fileEntry("data/app.so", "library"), fileEntry("bin/other", kNewBuild)}
            << "Package holds no program file: palvero-hub";
    }
    void programRefusesAndStartsTheInstalledVersion()
    {
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(QString, error);
        // A separate process takes no options from the test, so it accepts the test key only if
        // the build pins it. Otherwise each row would end in a key refusal.
        if (!UpdateKeys::pinned().contains(_key.publicKey))
            QSKIP("this build does not pin the test key");
        // The marker has a folder of its own, because writing it below `_dir` would change the
        // digest.
        QTemporaryDir outside;
        const QString marker = QDir(outside.path()).filePath(QStringLiteral("started"));
        // The installed program becomes a script that writes its working folder to the marker,
        // proving both that it ran and where.
        QVERIFY(writeBytes(path(QStringLiteral("install/versions/0.1.0/palvero-hub")),
                           "#!/bin/sh\npwd > '" + QFile::encodeName(marker) + "'\n"));
        // writeBytes() sets no execute permission, and here the program is really started.
        QVERIFY(QFile::setPermissions(path(QStringLiteral("install/versions/0.1.0/palvero-hub")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        stage(tarGz(entries));
        const UpdaterArguments a = arguments();
        const QByteArray before = treeDigest(_dir->path());

        QProcess updater;
        updater.start(QStringLiteral(PALVERO_UPDATER_PROGRAM),
                      {"--appRoot", a.appRoot, "--targetVersion", a.targetVersion, "--manifestPath", a.manifestPath,
                       "--packagePath", a.packagePath, "--cleanupDir", a.cleanupDir, "--publicKey",
                       QString::fromLatin1(a.publicKey), "--pid", "0", "--launchAfter", "true", "--silent"});
        QVERIFY(updater.waitForFinished(30'000));
        const QString output = QString::fromUtf8(updater.readAllStandardError());
        QCOMPARE(updater.exitCode(), 1);
        // The newline after the error makes this a match to the end of the line. For the chained
        // links the refusal must therefore name x itself and not x2 or a later one.
        QVERIFY2(output.contains(kRefused + error + QLatin1Char('\n')), qPrintable(output));
        // The started program runs on its own and may finish after the updater, hence the polling.
        // The shell creates the marker before pwd fills it, so waiting for its existence could
        // read an empty file.
        QTRY_VERIFY(QFileInfo(marker).size() > 0);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // The program must run in its resolved version folder, not in the path through current.
        QCOMPARE(QString::fromLocal8Bit(started.readAll()).trimmed(), canonical(QStringLiteral("install/versions/0.1.0")));
        const std::optional<InstallFailure> record = InstallFailure::read(staging());
        QVERIFY(record);
        QCOMPARE(record->reason, error);
        InstallFailure::remove(staging());
        QCOMPARE(treeDigest(_dir->path()), before);
    }
};

// Sets up a QCoreApplication without a GUI, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
