/*
 * Installs a signed, already downloaded package as a new version folder and switches the "current"
 * link to it. The parsed command line goes to runUpdater, which waits for the application to end
 * and then has the package checked, unpacked under a temporary name, renamed into place and
 * linked. A failure after unpacking has begun is undone step by step from what was noted
 * beforehand, and the reason is recorded beside the package. Errors travel as UpdateError up to
 * runUpdater, which turns them into log lines and an exit code. The application can be started
 * again after success or refusal, but not when it never ended.
 */
#include "updater/updater_install.h"

#include "update/install_failure.h"
#include "update/update_crypto.h"
#include "update/update_error.h"
#include "update/update_manifest.h"
#include "update/update_paths.h"
#include "updater/archive_extract.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvero::updater {

namespace {

// 1 << 20 is 1,048,576 bytes; install reads no more than this of the manifest into memory.
constexpr qint64 kMaxManifestBytes = 1 << 20;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Uses lstat, so a link counts as existing even when its target is gone; such a leftover would
// still block a mkdir or rename.
bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

// Reads errno, so it has to be asked before another system call can overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

void renameOrThrow(const QString &from, const QString &to)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throw UpdateError(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, systemError()));
}

// Gives the text stored in the link, not a resolved path. A relative target such as
// "versions/1.3.0" stays relative, so a rollback can write back exactly what was there.
std::optional<QString> linkTarget(const QString &path)
{
    const QByteArray link = native(path);
    struct stat info {};
    if (::lstat(link.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return std::nullopt;
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), target.data(), std::size_t(target.size()));
    if (length < 0)
        return std::nullopt;
    target.truncate(length);
    return QFile::decodeName(target);
}

// A new link beside `link`, then one rename over it: readers see the old or the new target.
void pointLink(const QString &link, const QString &target)
{
    // The process id keeps this name apart from that of another running updater. A leftover with
    // the same name is unlinked first because symlink refuses an existing path; usually there is
    // none, so the result is not checked.
    const QString fresh = link + QStringLiteral(".new-") + QString::number(::getpid());
    ::unlink(native(fresh).constData());
    if (::symlink(native(target).constData(), native(fresh).constData()) != 0)
        throw UpdateError(QStringLiteral("Cannot create the link %1: %2").arg(fresh, systemError()));
    if (::rename(native(fresh).constData(), native(link).constData()) != 0) {
        // Kept before the unlink, which may change errno and so hide why the rename failed.
        const QString error = systemError();
        ::unlink(native(fresh).constData());
        throw UpdateError(QStringLiteral("Cannot switch %1: %2").arg(link, error));
    }
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// QSaveFile writes to a temporary file and replaces the real one on commit, so a failed write
// leaves the former content in place.
void writeFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// Undoes a writeFile during rollback. No content means the file could not be read before the
// update, so the new one is removed. Errors end here so that install can go on to put the version
// folders back.
void restoreFile(const QString &path, const std::optional<QByteArray> &content)
{
    try {
        if (content)
            writeFile(path, *content);
        else
            QFile::remove(path);
    } catch (const UpdateError &) { // the pointer files only mirror "current", which is back already
    }
}

void waitForExit(qint64 pid, std::chrono::milliseconds limit)
{
    // To kill, zero and negative numbers mean process groups, so they are never passed on; "--pid
    // 0" therefore means no waiting.
    if (pid <= 0)
        return;
    QElapsedTimer waited;
    waited.start();
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM also means it is
    // alive, but owned by another user; with any other error the wait is over.
    while (::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
        if (waited.elapsed() >= limit.count())
            throw UpdateError(QStringLiteral("The application (pid %1) did not end within %2 s")
                                  .arg(pid)
                                  .arg(double(limit.count()) / 1000.0));
        QThread::msleep(100);
    }
}

} // namespace

// Takes name and value pairs in any order; a repeated name overwrites the earlier value. Only
// "--silent" stands alone. On failure the reason goes to `error`, which may be null, and nothing
// is returned.
std::optional<UpdaterArguments> UpdaterArguments::parse(const QStringList &arguments, QString *error)
{
    UpdaterArguments parsed;
    bool havePid = false;
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments[i];
        if (name == u"--silent") {
            parsed.silent = true;
            continue;
        }
        // Checked before the name is looked up, so an unknown name at the very end is reported as
        // a missing value.
        if (i + 1 >= arguments.size())
            return fail(QStringLiteral("Missing value of ") + name);
        const QString value = arguments[++i];
        if (name == u"--appRoot")
            parsed.appRoot = value;
        else if (name == u"--targetVersion")
            parsed.targetVersion = value;
        else if (name == u"--manifestPath")
            parsed.manifestPath = value;
        else if (name == u"--packagePath")
            parsed.packagePath = value;
        else if (name == u"--cleanupDir")
            parsed.cleanupDir = value;
        else if (name == u"--publicKey")
            parsed.publicKey = value.toLatin1();
        else if (name == u"--pid")
            parsed.pid = value.toLongLong(&havePid);
        else if (name == u"--launchAfter")
            parsed.launchAfter = value.trimmed().toLower() == u"true";
        else
            return fail(QStringLiteral("Unknown argument ") + name);
    }
    // havePid is true only if the last "--pid" was a number: "--pid abc" ends here as incomplete,
    // while "--pid 0" passes.
    if (parsed.appRoot.isEmpty() || parsed.targetVersion.isEmpty() || parsed.manifestPath.isEmpty()
        || parsed.packagePath.isEmpty() || parsed.cleanupDir.isEmpty() || parsed.publicKey.isEmpty() || !havePid)
        return fail(QStringLiteral("Incomplete command line"));
    return parsed;
}

namespace {

using Log = std::function<void(const QString &)>;

// A regular file inside `folder` by its resolved path, which a link may lead to; none otherwise.
std::optional<QString> regularFileInside(const QString &folder, const QString &relative)
{
    const QString inside = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(QDir(folder).filePath(relative)).canonicalFilePath();
    struct stat info {};
    // Both paths are resolved, so links above the folder do not disturb the comparison. The added
    // slash matters: without it a file in "versions/1.20" would count as inside "versions/1.2".
    if (inside.isEmpty() || resolved.isEmpty() || !resolved.startsWith(inside + QLatin1Char('/'))
        || ::stat(native(resolved).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return resolved;
}

// What "current" will lead to must start: once it is switched, nothing else would.
void requireStartableVersion(const QString &folder)
{
    const QString programName = QLatin1String(kApplicationProgram);
    const std::optional<QString> program = regularFileInside(folder, programName);
    if (!program)
        throw UpdateError(QStringLiteral("Package holds no program file: ") + programName);
    struct stat info {};
    if (::stat(native(*program).constData(), &info) != 0 || !(info.st_mode & S_IXUSR))
        throw UpdateError(QStringLiteral("Package program is not executable: ") + programName);
    QFile file(*program);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape. A file that cannot be opened gives an empty head and is refused too.
    if (!head.startsWith("\x7f" "ELF") && !head.startsWith("#!"))
        throw UpdateError(QStringLiteral("Package program is neither a binary nor a script: ") + programName);
    if (!regularFileInside(folder, QLatin1String(kApplicationLibrary)))
        throw UpdateError(QStringLiteral("Package holds no application library: ") + QLatin1String(kApplicationLibrary));
}

// Works in three stages: check the request, manifest and package; clear leftovers and note the
// present state; then change the installation inside the try block. Nothing on the disk is touched
// until the digest has matched, so a refusal before that needs no rollback.
void install(const UpdaterArguments &arguments, const UpdaterOptions &options, const InstallLayout &layout,
             const Log &log)
{
    const QList<QByteArray> &pinnedKeys = options.pinnedKeys;
    const QString version = arguments.targetVersion;
    // The version names folders below the root: nothing that could reach elsewhere.
    if (safeVersionName(version) != version || version.startsWith(QLatin1Char('.')))
        throw UpdateError(QStringLiteral("Unsafe target version: ") + version);
    // isDir follows links, so a link to a folder has to be ruled out separately.
    if (!QFileInfo(layout.versionsDir()).isDir() || QFileInfo(layout.versionsDir()).isSymLink())
        throw UpdateError(QStringLiteral("Not an installed layout: ") + layout.root);

    // The command line can only choose among the pinned keys; it cannot bring in a new one.
    if (!pinnedKeys.contains(arguments.publicKey.trimmed()))
        throw UpdateError(QStringLiteral("The public key is not one this updater pins"));
    QFile manifestFile(arguments.manifestPath);
    if (!manifestFile.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(arguments.manifestPath, manifestFile.errorString()));
    const UpdateManifest manifest = UpdateManifest::parse(manifestFile.read(kMaxManifestBytes));
    manifestFile.close();
    log(QStringLiteral("Verifying manifest signature..."));
    // Has to come before the payload is used: the version, format and digest checks below rely on
    // signed values.
    verifyManifestSignature(manifest, ed25519PublicKeyFromBase64(arguments.publicKey));
    if (manifest.payload.appId != u"palvero-hub")
        throw UpdateError(QStringLiteral("Manifest app_id mismatch"));
    // The folders are named after the command line's version, so it has to be the one that was
    // signed.
    if (manifest.payload.version != version)
        throw UpdateError(QStringLiteral("Manifest version mismatch"));
    // This only decides whether the package is accepted; extractArchive recognises the format from
    // the content. "TGZ" passes as "tgz".
    const QString format = manifest.payload.packageFormat.toLower();
    if (format != u"zip" && format != u"tar.gz" && format != u"tgz")
        throw UpdateError(QStringLiteral("Package format not supported: ") + manifest.payload.packageFormat);
    log(QStringLiteral("Verifying package sha256..."));
    // The digest comes from the signed manifest, which extends the signature to the package
    // itself.
    if (sha256FileHex(arguments.packagePath) != manifest.payload.packageSha256)
        throw UpdateError(QStringLiteral("Package sha256 mismatch"));

    // For version 1.4.0 the names are "1.4.0.partial", "1.4.0" and ".1.4.0.replaced". All lie in
    // one folder, so each move is a plain rename. The last cannot clash with a version, since
    // names starting with a dot were refused above.
    const QString partial = QDir(layout.versionsDir()).filePath(version + QStringLiteral(".partial"));
    const QString target = QDir(layout.versionsDir()).filePath(version);
    const QString aside = QDir(layout.versionsDir()).filePath(QLatin1Char('.') + version + QStringLiteral(".replaced"));
    const QString relativeTarget = QStringLiteral("versions/") + version;
    // An interrupted run may have left these behind. The mkdir below needs the name free, and
    // extractArchive expects an empty folder.
    if (exists(partial) && !QDir(partial).removeRecursively())
        throw UpdateError(QStringLiteral("Cannot remove ") + partial);
    if (exists(aside) && !QDir(aside).removeRecursively())
        throw UpdateError(QStringLiteral("Cannot remove ") + aside);

    // Noted before the first change, because the rollback has no other source for the old state.
    const std::optional<QString> previousLink = linkTarget(layout.currentLink());
    const std::optional<QByteArray> previousPointer = readFile(layout.currentPointerFile());
    const std::optional<QByteArray> previousState = readFile(layout.stateFile());
    // Each flag is set only after its step succeeded, so the catch block undoes exactly what was
    // done.
    bool setAside = false;
    bool renamed = false;
    bool switched = false;
    try {
        if (!QDir().mkdir(partial))
            throw UpdateError(QStringLiteral("Cannot create ") + partial);
        log(QStringLiteral("Extracting into ") + partial);
        extractArchive(arguments.packagePath, partial, options.extraction);
        requireStartableVersion(partial);
        // True when the same version is installed again. A rename cannot replace a folder that has
        // content, so the old one moves aside and is kept until everything has succeeded.
        if (exists(target)) {
            renameOrThrow(target, aside);
            setAside = true;
        }
        renameOrThrow(partial, target);
        renamed = true;
        // From here on "current" leads to the new version; the pointer and state files follow
        // because they only mirror it.
        pointLink(layout.currentLink(), relativeTarget);
        switched = true;
        writeFile(layout.currentPointerFile(), version.toUtf8() + '\n');
        writeFile(layout.stateFile(), QByteArray::fromStdString(Json{{"currentVersion", version.toStdString()}}.dump(2)) + '\n');
    } catch (const UpdateError &) {
        // The link goes back before the folder it leads to is deleted. If writing the state file
        // fails on the way from 1.3.0 to 1.4.0, "current" leads to versions/1.3.0 again, the
        // pointer file gets its old bytes, and only then is versions/1.4.0 removed.
        if (switched) {
            if (previousLink)
                pointLink(layout.currentLink(), *previousLink);
            else
                ::unlink(native(layout.currentLink()).constData());
            restoreFile(layout.currentPointerFile(), previousPointer);
            restoreFile(layout.stateFile(), previousState);
        }
        if (renamed)
            QDir(target).removeRecursively();
        // Needs the name free, hence after the removal of the new folder.
        if (setAside)
            ::rename(native(aside).constData(), native(target).constData());
        QDir(partial).removeRecursively();
        throw;
    }
    if (setAside)
        QDir(aside).removeRecursively();
    log(QStringLiteral("Installed version ") + version);

    // Only the staged files, then the folder if that left it empty.
    QFile::remove(arguments.manifestPath);
    // Reached only on success, so a refused package stays for recordRefusal to hash. Results are
    // ignored: the version is already in use, and a leftover file does not undo that.
    QFile::remove(arguments.packagePath);
    InstallFailure::remove(QFileInfo(arguments.packagePath).absolutePath());
    QDir().rmdir(arguments.cleanupDir);
}

// Beside the staged package, where the application looks for it before staging that version.
void recordRefusal(const UpdaterArguments &arguments, const QString &reason, const Log &log)
{
    InstallFailure failure{arguments.targetVersion, {}, reason};
    try {
        // Hashed from the file itself, since the refusal may have come before the manifest could
        // be read.
        failure.packageSha256 = sha256FileHex(arguments.packagePath);
    } catch (const UpdateError &) { // an unreadable package is recorded without a digest: it is fetched again
    }
    try {
        // A failed write is only logged, so runUpdater can still start the application again.
        failure.write(QFileInfo(arguments.packagePath).absolutePath());
    } catch (const UpdateError &error) {
        log(QStringLiteral("Could not record the failure: ") + error.message());
    }
}

// Only a regular file inside the version folder that "current" leads to, by its resolved path:
// no link in the installation can make this start a program elsewhere.
void startInstalled(const InstallLayout &layout, const UpdaterOptions &options, const Log &log)
{
    const QString versions = QFileInfo(layout.versionsDir()).canonicalFilePath();
    const QString current = QFileInfo(layout.currentLink()).canonicalFilePath();
    const QString named = QDir(layout.currentLink()).filePath(QLatin1String(kApplicationProgram));
    const QString program = QFileInfo(named).canonicalFilePath();
    struct stat info {};
    const bool regular = !program.isEmpty() && ::stat(native(program).constData(), &info) == 0 && S_ISREG(info.st_mode);
    // "current" must resolve to a direct child of the versions folder, and the program to a path
    // below that child: versions/1.4.0 passes as "current", versions/1.4.0/bin does not.
    if (versions.isEmpty() || current.isEmpty() || QFileInfo(current).absolutePath() != versions
        || !program.startsWith(current + QLatin1Char('/')) || !regular) {
        log(QStringLiteral("Not started: %1 is no program file inside the installed version").arg(named));
        return;
    }
    // Passes the resolved path, the one just checked, with the version folder as working
    // directory. Failing to start is logged but leaves the exit code alone.
    if (!options.launch || !options.launch(program, current))
        log(QStringLiteral("Could not start ") + program);
}

} // namespace

// Returns 0 once the version is installed and 1 if the wait or the installation failed; main uses
// 2 for a bad command line.
int runUpdater(const UpdaterArguments &arguments, const UpdaterOptions &options)
{
    const Log log = [&options](const QString &message) {
        if (options.log)
            options.log(message);
    };
    try {
        log(QStringLiteral("Waiting for the application to end..."));
        waitForExit(arguments.pid, options.exitWait);
    } catch (const UpdateError &failure) {
        log(QStringLiteral("Update failed, installation unchanged: ") + failure.message());
        // Returns without starting anything or recording a refusal: the application is still
        // running, and the package was not at fault.
        return 1;
    }
    // Made absolute once, so a relative root is resolved against the working directory here and
    // not again at each use.
    const InstallLayout layout{QDir(arguments.appRoot).absolutePath()};
    int result = 0;
    try {
        install(arguments, options, layout, log);
    } catch (const UpdateError &failure) {
        log(QStringLiteral("Update failed, installation unchanged: ") + failure.message());
        recordRefusal(arguments, failure.message(), log);
        result = 1;
    }
    // The application has ended for this update: it comes back, updated or not.
    if (arguments.launchAfter)
        startInstalled(layout, options, log);
    return result;
}

} // namespace palvero::updater
