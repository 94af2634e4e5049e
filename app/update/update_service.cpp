#include "update/update_service.h"

#include "global/app_settings.h"
#include "global/engine_context.h"
#include "update/canonical_json.h"
#include "update/install_failure.h"
#include "update/update_crypto.h"
#include "update/update_error.h"
#include "update/update_paths.h"
#include "utils/app_data_dirs.h"
#include "utils/app_shutdown.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#ifndef PALVERO_VERSION
#define PALVERO_VERSION ""
#endif

namespace palvero {

namespace {

constexpr auto kUpdaterName = "palvero-updater";
constexpr qint64 kMaxStagedManifestBytes = 1 << 20;
// What the network may hold for the download before it stops reading from the socket; without a
// bound a server faster than the disk fills the memory.
constexpr qint64 kDownloadReadBuffer = 256 * 1024;

// The formats the updater program extracts.
bool updaterInstalls(const QString &format)
{
    const QString lower = format.toLower();
    return lower == u"zip" || lower == u"tar.gz" || lower == u"tgz";
}

QString unsupportedFormat(const QString &format)
{
    return QStringLiteral("Package format not supported: ") + format;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString seconds(std::chrono::milliseconds limit)
{
    return QString::number(double(limit.count()) / 1000.0, 'g', 6);
}

// The charset the Content-Type names; "application/json" without one is UTF-8, anything else
// without a usable one Latin-1.
QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray mime;
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        if (i == 0) {
            mime = part.toLower();
            continue;
        }
        const qsizetype equals = part.indexOf('=');
        if (equals > 0 && part.left(equals).trimmed().toLower() == "charset") {
            charset = part.mid(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            if (!decoder.hasError())
                return text;
        }
    } else if (mime == "application/json") {
        return QString::fromUtf8(body);
    }
    return QString::fromLatin1(body);
}

// A reply may end inside its own signal (an abort from a slot or its transfer time-out), which
// resumes the awaiting coroutine right there: it is freed once that emission is over, and nothing
// connected to it runs after the coroutine's locals are gone.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (!object)
            return;
        object->disconnect();
        object->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

std::optional<int> httpStatusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// Digest off the GUI thread; the error travels back as text, as QFuture only carries QException.
// A file that is removed when the scope ends, unless it has been moved away by then.
class StagedPartFile final {
public:
    explicit StagedPartFile(QString path) : _path(std::move(path)) {}
    StagedPartFile(const StagedPartFile &) = delete;
    StagedPartFile &operator=(const StagedPartFile &) = delete;
    ~StagedPartFile() { QFile::remove(_path); }

private:
    QString _path;
};

// One rename: a reader of `to` sees the old file or the new one, never a part.
void replaceStagedFile(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UpdateError(QStringLiteral("Cannot move %1 to %2: %3")
                              .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

QCoro::Task<QString> digestOf(QString path)
{
    auto running = QtConcurrent::run([path]() -> std::pair<QString, QString> {
        try {
            return {sha256FileHex(path), {}};
        } catch (const std::exception &error) {
            return {{}, QString::fromUtf8(error.what())};
        }
    });
    const std::pair<QString, QString> result = co_await running;
    if (!result.second.isEmpty())
        throw UpdateError(result.second);
    co_return result.first;
}

bool isInteger(const QString &part)
{
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    return kInteger.match(part).hasMatch();
}

// Decimal digits of any length, compared by value.
int compareIntegers(const QString &a, const QString &b)
{
    const auto split = [](const QString &text) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        QString digits = text;
        if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
            digits = text.mid(1);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return std::pair{negative && digits != u"0", digits};
    };
    const auto [negativeA, digitsA] = split(a);
    const auto [negativeB, digitsB] = split(b);
    if (negativeA != negativeB)
        return negativeA ? -1 : 1;
    int magnitude = digitsA.size() != digitsB.size() ? (digitsA.size() < digitsB.size() ? -1 : 1)
                                                     : QString::compare(digitsA, digitsB);
    magnitude = magnitude < 0 ? -1 : (magnitude > 0 ? 1 : 0);
    return negativeA ? -magnitude : magnitude;
}

QStringList baseParts(const QString &version)
{
    QString base = version.trimmed();
    const qsizetype dash = base.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        base = base.left(dash);
    return base.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

} // namespace

UpdateService::Options UpdateService::optionsFor(EngineContext &context)
{
    Options options;
    EngineContext *engine = &context;
    options.source = [engine] {
        return UpdateSource::forEnvironment(engine->settings().isProd(), engine->backendEndpoints());
    };
    // The release version, not the "<branch>-<commit>" label: only it compares with releases.
    options.buildVersion = QStringLiteral(PALVERO_VERSION);
    options.stagingRoot = context.dataDirs().appRootDir().filePath(QStringLiteral("updates"));
    options.executablePath = QCoreApplication::applicationFilePath();
    options.processId = QCoreApplication::applicationPid();
    options.launcher = &UpdateService::startDetached;
    options.shutdown = &context.shutdown();
    return options;
}

bool UpdateService::startDetached(const QString &program, const QStringList &arguments,
                                  const QString &workingDirectory, const QString &logFile, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    if (logFile.isEmpty()) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    } else {
        process.setStandardOutputFile(logFile, QIODevice::Append);
        process.setStandardErrorFile(logFile, QIODevice::Append);
    }
    if (process.startDetached())
        return true;
    if (error)
        *error = QStringLiteral("Could not start %1: %2").arg(program, process.errorString());
    return false;
}

std::shared_ptr<UpdateService> UpdateService::forChannel(const QString &channel, Logger logger, Options options)
{
    QString normalized = channel.trimmed().toLower();
    if (normalized.isEmpty())
        normalized = QStringLiteral("stable");
    return std::shared_ptr<UpdateService>(new UpdateService(normalized, std::move(logger), std::move(options)));
}

UpdateService::UpdateService(QString channel, Logger logger, Options options)
    : _channel(std::move(channel)), _logger(std::move(logger)), _options(std::move(options))
{
}

UpdateService::~UpdateService() = default;

void UpdateService::dispose()
{
    _disposed = true;
}

QString UpdateService::logFilePath() const
{
    return QDir(_options.stagingRoot).filePath(QLatin1String(kApplicationId) + QStringLiteral("-update.log"));
}

void UpdateService::log(const QString &message)
{
    if (_logger)
        _logger(message);
    if (!_logFileTried) {
        _logFileTried = true;
        try {
            ensurePrivateFolder(_options.stagingRoot);
            auto file = std::make_unique<QFile>(logFilePath());
            if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                _logFile = std::move(file);
        } catch (const UpdateError &error) {
            if (_logger)
                _logger(QStringLiteral("Update log unavailable: ") + error.message());
        }
    }
    if (!_logFile)
        return;
    const QString line = QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                         + QStringLiteral("] ") + message + QLatin1Char('\n');
    // A failed write loses this line only.
    _logFile->write(line.toUtf8());
}

void UpdateService::setStatus(UpdateStatus status)
{
    _status = std::move(status);
    if (!_disposed)
        Q_EMIT statusChanged();
}

int UpdateService::compareVersions(const QString &first, const QString &second)
{
    if (first.trimmed() == second.trimmed())
        return 0;
    const QStringList a = baseParts(first);
    const QStringList b = baseParts(second);
    const qsizetype length = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QString partA = i < a.size() ? a[i] : QStringLiteral("0");
        const QString partB = i < b.size() ? b[i] : QStringLiteral("0");
        if (isInteger(partA) && isInteger(partB)) {
            const int order = compareIntegers(partA, partB);
            if (order != 0)
                return order;
            continue;
        }
        const int order = QString::compare(partA, partB);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // Different texts over equal bases: the first counts as newer, whichever it is, so that a
    // channel switch can replace a build of the same base.
    return 1;
}

QString UpdateService::extensionForFormat(const QString &format)
{
    const QString lower = format.toLower();
    if (lower == u"zip")
        return QStringLiteral("zip");
    if (lower == u"tar.gz" || lower == u"tgz")
        return QStringLiteral("tar.gz");
    if (lower == u"msi")
        return QStringLiteral("msi");
    return QStringLiteral("bin");
}

std::optional<QString> UpdateService::currentVersionGuess() const
{
    if (_options.buildVersion && !_options.buildVersion->trimmed().isEmpty())
        return _options.buildVersion->trimmed();
    if (const auto layout = InstallLayout::ofExecutable(_options.executablePath))
        return layout->readCurrentVersion();
    return std::nullopt;
}

QString UpdateService::stagingPathForVersion(const QString &version) const
{
    return QDir(QDir(_options.stagingRoot).filePath(safeVersionName(_channel))).filePath(safeVersionName(version));
}

QString UpdateService::stagingDirForVersion(const QString &version) const
{
    ensurePrivateFolder(_options.stagingRoot);
    ensurePrivateFolder(QDir(_options.stagingRoot).filePath(safeVersionName(_channel)));
    const QString versionDir = stagingPathForVersion(version);
    ensurePrivateFolder(versionDir);
    return versionDir;
}

QCoro::Task<ForcedUpdateCheckResult> UpdateService::checkForcedUpdateRequirement(bool allowDowngrade)
{
    setStatus({UpdatePhase::checking, {}, {}, {}, {}});
    log(QStringLiteral("Update gate: requesting manifest..."));
    const UpdateSource source = _options.source();
    const QUrl url = manifestUrlForChannel(_channel, source.downloadBase);
    log(QStringLiteral("Manifest URL: ") + url.toString());

    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    QNetworkRequest request(url);
    ReplyPtr reply(network->get(request));
    QNetworkReply *pending = reply.get();
    // A child of the reply, so that it goes only after the reply's emission has ended.
    auto *limit = new QTimer(pending);
    limit->setSingleShot(true);
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(limit, &QTimer::timeout, pending, [pending, timedOut] {
        *timedOut = true;
        pending->abort();
    });
    limit->start(_options.manifestTimeout);
    co_await pending;
    limit->stop();

    if (*timedOut)
        throw UpdateError(QStringLiteral("Manifest request timed out after %1 s").arg(seconds(_options.manifestTimeout)));
    const QByteArray body = reply->readAll();
    const std::optional<int> status = httpStatusOf(*reply);
    if (!status)
        throw UpdateError(QStringLiteral("Manifest request failed: ") + reply->errorString());
    const QString text = decodeBody(body, reply->rawHeader("Content-Type"));
    if (*status != 200)
        throw UpdateError(QStringLiteral("Manifest HTTP %1: %2").arg(*status).arg(text));
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(QStringLiteral("Manifest request failed: ") + reply->errorString());
    reply.reset();
    log(QStringLiteral("Manifest downloaded (%1 bytes).").arg(body.size()));

    UpdateManifest manifest = UpdateManifest::parse(text);
    if (manifest.payload.appId != QLatin1String(kApplicationId))
        throw UpdateError(QStringLiteral("Manifest app_id mismatch"));
    if (manifest.payload.channel != _channel)
        throw UpdateError(QStringLiteral("Manifest channel mismatch"));
    log(QStringLiteral("Manifest OK: version=") + manifest.payload.version + QStringLiteral(" forced=")
        + flagText(manifest.payload.forced));
    const std::optional<QByteArray> key = ed25519PublicKeyFromBase64(source.publicKey);
    if (manifest.signature.trimmed().isEmpty() || !key)
        verifyManifestSignature(manifest, std::nullopt); // refused like a signature that does not verify
    log(QStringLiteral("Verifying manifest signature..."));
    verifyManifestSignature(manifest, key);
    log(QStringLiteral("Manifest signature valid."));
    _acceptedKey = source.publicKey.trimmed();

    const std::optional<QString> current = currentVersionGuess();
    log(QStringLiteral("Current version: ") + current.value_or(QStringLiteral("(unknown)")));
    const QString offered = manifest.payload.version.trimmed();
    bool available = true;
    if (current)
        available = allowDowngrade ? offered != current->trimmed() : compareVersions(offered, *current) > 0;
    if (available)
        log(QStringLiteral("Update gate: update available. forced=") + flagText(manifest.payload.forced)
            + QStringLiteral(" allowDowngrade=") + flagText(allowDowngrade));
    else
        log(QStringLiteral("Update gate: no update available."));
    // The updater, started again after refusing this package, left its reason beside it.
    std::optional<QString> refused;
    if (available && !updaterInstalls(manifest.payload.packageFormat)) {
        // Known before the download: fetching it would only end in the same refusal.
        refused = unsupportedFormat(manifest.payload.packageFormat);
        log(QStringLiteral("Update gate: the updater cannot install this package: ") + *refused);
    } else if (available) {
        const std::optional<InstallFailure> failure = InstallFailure::read(stagingPathForVersion(manifest.payload.version));
        if (failure && failure->covers(manifest.payload.version, manifest.payload.packageSha256)) {
            refused = failure->reason;
            log(QStringLiteral("Update gate: the updater refused this package before: ") + failure->reason);
        }
    }
    setStatus({UpdatePhase::idle, {}, manifest, {}, {}});
    co_return ForcedUpdateCheckResult{std::move(manifest), available, text, std::move(refused)};
}

QCoro::Task<StagedUpdate> UpdateService::stageUpdate(UpdateManifest manifest, QString rawText, Progress progress)
{
    const QString dir = stagingDirForVersion(manifest.payload.version);
    const QString manifestFile = QDir(dir).filePath(QStringLiteral("manifest.json"));
    {
        QSaveFile file(manifestFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(rawText.toUtf8()) < 0 || !file.commit())
            throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(manifestFile, file.errorString()));
        QFile::setPermissions(manifestFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString packageFile =
        QDir(dir).filePath(QStringLiteral("package.") + extensionForFormat(manifest.payload.packageFormat));
    // The download goes beside the package and takes its place only once verified, so that a
    // staging of the same version cut short (a crash, a failed transfer) leaves the earlier one whole.
    const QString partialFile = packageFile + QStringLiteral(".part");
    const StagedPartFile partial(partialFile);
    // A package fetched anew is not the one refused before.
    InstallFailure::remove(dir);

    setStatus({UpdatePhase::downloading, QStringLiteral("Downloading update..."), manifest, packageFile, manifestFile});
    log(QStringLiteral("Downloading package: ") + manifest.payload.packageUrl);
    QString digest;
    {
        const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
        auto downloading = downloadToFile(*network, QUrl(manifest.payload.packageUrl), partialFile, std::move(progress));
        digest = co_await downloading;
    }

    setStatus({UpdatePhase::verifying, QStringLiteral("Verifying update..."), manifest, packageFile, manifestFile});
    log(QStringLiteral("Verifying package sha256..."));
    if (digest.toLower() != manifest.payload.packageSha256.toLower())
        throw UpdateError(QStringLiteral("Package sha256 mismatch"));
    replaceStagedFile(partialFile, packageFile);
    log(QStringLiteral("Package verified. Ready to install."));
    setStatus({UpdatePhase::readyToInstall, {}, manifest, packageFile, manifestFile});
    co_return StagedUpdate{std::move(manifest), packageFile, manifestFile};
}

QCoro::Task<QString> UpdateService::downloadToFile(QNetworkAccessManager &network, QUrl url, QString path,
                                                    Progress progress)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    QNetworkRequest request(url);
    request.setTransferTimeout(int(_options.packageStallTimeout.count()));
    // HTTP/1.1 stops reading from the socket while the read buffer is full; the HTTP/2 stack
    // does not keep to that bound.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    ReplyPtr reply(network.get(request));
    QNetworkReply *pending = reply.get();
    pending->setReadBufferSize(kDownloadReadBuffer);

    const qint64 limit = _options.maxPackageBytes;
    qint64 received = 0;
    std::optional<qint64> total;
    bool headChecked = false;
    QString failure;
    Sha256Stream digest;
    const auto tooLarge = [limit] {
        return QStringLiteral("Package larger than %1 bytes").arg(limit);
    };
    const auto take = [&] {
        if (!failure.isEmpty()) {
            pending->readAll(); // the rest of an error reply is dropped
            return;
        }
        if (!headChecked) {
            headChecked = true;
            const std::optional<int> status = httpStatusOf(*pending);
            if (status && *status != 200) {
                failure = QStringLiteral("Package HTTP %1").arg(*status);
                pending->readAll();
                return;
            }
            const QVariant length = pending->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                total = length.toLongLong();
            if (total && *total > limit) {
                failure = tooLarge();
                pending->abort();
                return;
            }
        }
        const QByteArray chunk = pending->readAll();
        if (chunk.isEmpty())
            return;
        // Stopped before the first byte past the limit reaches the disk.
        if (received + chunk.size() > limit) {
            failure = tooLarge();
            pending->abort();
            return;
        }
        digest.add(chunk);
        if (file.write(chunk) != chunk.size()) {
            failure = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
            pending->abort();
            return;
        }
        received += chunk.size();
        if (progress)
            progress(received, total);
    };
    QObject::connect(pending, &QNetworkReply::readyRead, pending, take);
    co_await pending;
    if (pending->error() == QNetworkReply::NoError)
        take();
    file.flush();
    // On disk before it can replace a staged package.
    if (::fsync(file.handle()) != 0 && failure.isEmpty() && pending->error() == QNetworkReply::NoError)
        failure = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    file.close();

    if (!failure.isEmpty())
        throw UpdateError(failure);
    const std::optional<int> status = httpStatusOf(*pending);
    if (status && *status != 200)
        throw UpdateError(QStringLiteral("Package HTTP %1").arg(*status));
    if (pending->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(QStringLiteral("Package download stalled: no data for %1 s").arg(seconds(_options.packageStallTimeout)));
    if (pending->error() != QNetworkReply::NoError)
        throw UpdateError(QStringLiteral("Package download failed: ") + pending->errorString());
    if (!status)
        throw UpdateError(QStringLiteral("Package download failed: no HTTP reply"));
    if (total && received != *total)
        throw UpdateError(QStringLiteral("Package transfer incomplete: %1 of %2 bytes").arg(received).arg(*total));
    if (file.error() != QFileDevice::NoError)
        throw UpdateError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    co_return digest.hexDigest();
}

QCoro::Task<> UpdateService::reverifyStaged(const UpdateManifest &manifest, const QString &manifestFile,
                                            const QString &packageFile, const QByteArray &publicKey)
{
    QFile file(manifestFile);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Cannot read %1: %2").arg(manifestFile, file.errorString()));
    const QByteArray staged = file.read(kMaxStagedManifestBytes);
    file.close();
    const UpdateManifest again = UpdateManifest::parse(staged);
    verifyManifestSignature(again, ed25519PublicKeyFromBase64(publicKey));
    if (canonicalJsonBytes(again.payload.signedObject()) != canonicalJsonBytes(manifest.payload.signedObject()))
        throw UpdateError(QStringLiteral("Staged manifest differs from the accepted one"));
    auto digesting = digestOf(packageFile);
    const QString digest = co_await digesting;
    if (digest != again.payload.packageSha256)
        throw UpdateError(QStringLiteral("Package sha256 mismatch"));
}

QCoro::Task<bool> UpdateService::installWithUpdater(UpdateManifest manifest, bool silent, QString manifestFile,
                                                    QString packageFile)
{
    setStatus({UpdatePhase::installing, QStringLiteral("Starting updater..."), manifest, packageFile, manifestFile});
    log(QStringLiteral("Starting updater..."));
    try {
        if (!updaterInstalls(manifest.payload.packageFormat))
            throw UpdateError(unsupportedFormat(manifest.payload.packageFormat));
        const InstallLayout layout = InstallLayout::requireInstalled(_options.executablePath);
        // Only the executable's own layout: beside it, else the root's "updater" folder.
        const QString exeDir = QFileInfo(_options.executablePath).absolutePath();
        QString updater = QDir(exeDir).filePath(QStringLiteral("updater/") + QLatin1String(kUpdaterName));
        if (!QFileInfo(updater).isFile())
            updater = QDir(layout.updaterDir()).filePath(QLatin1String(kUpdaterName));
        log(QStringLiteral("Updater executable: ") + updater);
        log(QStringLiteral("Staged manifest: ") + manifestFile);
        log(QStringLiteral("Staged package: ") + packageFile);
        // The files lay on disk since the download: check them again right before they are used.
        auto verifying = reverifyStaged(manifest, manifestFile, packageFile, _acceptedKey);
        co_await verifying;

        QStringList arguments{
            QStringLiteral("--appRoot"),      layout.root,
            QStringLiteral("--targetVersion"), manifest.payload.version,
            QStringLiteral("--manifestPath"), manifestFile,
            QStringLiteral("--packagePath"),  packageFile,
            QStringLiteral("--cleanupDir"),   QFileInfo(packageFile).absolutePath(),
            QStringLiteral("--publicKey"),    QString::fromLatin1(_acceptedKey),
            QStringLiteral("--pid"),          QString::number(_options.processId),
            QStringLiteral("--launchAfter"),  QStringLiteral("true"),
        };
        if (silent)
            arguments << QStringLiteral("--silent");
        log(QStringLiteral("Launching updater (elevated if needed)..."));
        if (!QFileInfo(updater).isFile())
            throw UpdateError(QStringLiteral("Executable not found: ") + updater);
        QString error = QStringLiteral("Could not start ") + updater;
        if (!_options.launcher
            || !_options.launcher(updater, arguments, exeDir,
                                  QDir(_options.stagingRoot).filePath(QStringLiteral("palvero-updater.log")), &error))
            throw UpdateError(error);
    } catch (const UpdateError &error) {
        log(QStringLiteral("Failed to start updater: ") + error.message());
        setStatus({UpdatePhase::failed, error.message(), manifest, packageFile, manifestFile});
        co_return false;
    }
    log(QStringLiteral("Updater launch request sent. Closing app process."));
    if (_options.shutdown) {
        try {
            auto requesting = _options.shutdown->request();
            co_await requesting;
        } catch (...) { // the updater waits for this process to end: exit whatever the orderly exit did
        }
        _options.shutdown->exit(0);
    }
    co_return true;
}

} // namespace palvero
