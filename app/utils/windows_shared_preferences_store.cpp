#include "utils/windows_shared_preferences_store.h"

#include "mervane_shared/json_text.h"
#include "toolkit/mounted.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThreadPool>

#include <cerrno>
#include <coroutine>
#include <deque>
#include <stdexcept>

#include <signal.h>
#include <unistd.h>

namespace palvero {

// Hands out turns one at a time, in the order they were asked for. A turn waiting when the
// owner dies is resumed with `cancelled` set, so its coroutine can end without touching it.
class WindowsSharedPreferencesStore::SerialTurns final {
public:
    struct Turn {
        SerialTurns *turns;
        bool cancelled = false;
        std::coroutine_handle<> handle = {};

        bool await_ready() noexcept
        {
            if (turns->_busy)
                return false;
            turns->_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            handle = waiting;
            turns->_waiting.push_back(this);
        }
        void await_resume() const noexcept {}
    };

    SerialTurns() = default;
    SerialTurns(const SerialTurns &) = delete;
    SerialTurns &operator=(const SerialTurns &) = delete;

    ~SerialTurns()
    {
        for (Turn *turn : _waiting) {
            turn->cancelled = true;
            resumeLater(turn->handle);
        }
    }

    Turn next() { return Turn{this}; }

    void leave()
    {
        if (_waiting.empty()) {
            _busy = false;
            return;
        }
        Turn *turn = _waiting.front();
        _waiting.pop_front();
        resumeLater(turn->handle);
    }

private:
    // Resumed from the event loop, not from inside `leave`, so that a long chain of writes
    // does not nest ever deeper on the stack; the application object outlives the owner.
    static void resumeLater(std::coroutine_handle<> handle)
    {
        if (auto *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [handle] { handle.resume(); }, Qt::QueuedConnection);
        else
            handle.resume();
    }

    bool _busy = false;
    std::deque<Turn *> _waiting;
};

namespace {

// --- file work; runs on the store's worker thread and touches nothing but the files -------

struct ReadOutcome {
    Json map = Json::object();
    bool gotObject = false;
    /// Something after the last "}" was cut off.
    bool repair = false;
    /// The file has content that gave no object; it must not be replaced without a copy.
    bool unreadable = false;
};

class UnreadableFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// JSON white space is ASCII and "}" never occurs inside a UTF-8 sequence, so bytes will do.
std::optional<QByteArray> sanitizeJsonObject(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.endsWith('}'))
        return trimmed;
    const qsizetype last = trimmed.lastIndexOf('}');
    if (last > 0)
        return trimmed.left(last + 1);
    return std::nullopt;
}

Json filterValues(const Json &object)
{
    Json out = Json::object();
    for (const auto &[key, value] : object.items()) {
        if (value.is_boolean() || value.is_number() || value.is_string()) {
            out[key] = value;
        } else if (value.is_array()) {
            Json texts = Json::array();
            for (const Json &element : value) {
                if (element.is_string())
                    texts.push_back(element);
            }
            out[key] = std::move(texts);
        }
    }
    return out;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UnreadableFile("cannot open");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw UnreadableFile("cannot read");
    return bytes;
}

Json decode(const QByteArray &text)
{
    Json decoded = mervane_shared::parseJson(text);
    if (decoded.is_discarded())
        throw UnreadableFile("malformed or nested too deeply");
    return decoded;
}

ReadOutcome objectOutcome(const Json &decoded)
{
    ReadOutcome outcome;
    outcome.map = filterValues(decoded);
    outcome.gotObject = true;
    return outcome;
}

ReadOutcome firstAttempt(const QString &path, bool repairIfNeeded)
{
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray raw = readBytes(path);
    const std::optional<QByteArray> sanitized = sanitizeJsonObject(raw);
    const QByteArray &text = sanitized ? *sanitized : raw;
    if (text.trimmed().isEmpty())
        return {};
    const Json decoded = decode(text);
    if (!decoded.is_object()) {
        ReadOutcome outcome;
        outcome.unreadable = true;
        return outcome;
    }
    ReadOutcome outcome = objectOutcome(decoded);
    outcome.repair = repairIfNeeded && sanitized && *sanitized != raw.trimmed();
    return outcome;
}

ReadOutcome secondAttempt(const QString &path, bool repairIfNeeded)
{
    if (!QFileInfo::exists(path))
        return {};
    const QByteArray raw = readBytes(path);
    ReadOutcome outcome;
    const std::optional<QByteArray> sanitized = sanitizeJsonObject(raw);
    if (!sanitized) {
        outcome.unreadable = !raw.trimmed().isEmpty();
        return outcome;
    }
    const Json decoded = decode(*sanitized);
    if (!decoded.is_object()) {
        outcome.unreadable = true;
        return outcome;
    }
    outcome = objectOutcome(decoded);
    outcome.repair = repairIfNeeded;
    return outcome;
}

// Never throws: a file that cannot be read or decoded reads as empty.
ReadOutcome readPreferencesFile(const QString &path, bool repairIfNeeded)
{
    try {
        return firstAttempt(path, repairIfNeeded);
    } catch (const std::exception &) {
    }
    try {
        return secondAttempt(path, repairIfNeeded);
    } catch (const std::exception &) {
    }
    ReadOutcome outcome;
    outcome.unreadable = QFileInfo::exists(path);
    return outcome;
}

// "<file>.tmp-<pid>-XXXXXX": the process id lets a later start tell a write cut short by a crash
// from one still in flight.
const QRegularExpression &temporaryNamePattern()
{
    static const QRegularExpression kPattern(QStringLiteral("^(.+)\\.tmp-([0-9]+)-[A-Za-z0-9]{6}$"));
    return kPattern;
}

// Through a temporary file of this process and a rename: a crash or a full disk leaves the old
// file whole, and the temporary one is known for what it is at the next start.
bool replaceFile(const QString &path, const char *data, qint64 size)
{
    // A file that is a link is written where it leads; the link stays.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QString pattern = target + QStringLiteral(".tmp-%1-XXXXXX").arg(QCoreApplication::applicationPid());
    QTemporaryFile file(pattern); // created with mode 0600, so the renamed file is never readable by others
    if (!file.open())
        return false;
    if (file.write(data, size) != size || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

bool writePreferencesFile(const QString &path, const Json &map)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    std::string text;
    try {
        text = map.dump();
    } catch (const std::exception &) {
        return false;
    }
    return replaceFile(path, text.data(), qint64(text.size()));
}

bool processRuns(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A write killed between creating its temporary file and the rename leaves it behind. One of a
// process that has ended goes at once; one of this process or another running one only when
// it is old, as it may be another engine's write in flight. "<file>.XXXXXX" was the name of
// earlier builds, which nothing writes any more.
void removeStaleTemporaryFiles(const QString &path)
{
    constexpr qint64 kStaleAfterSeconds = 60;
    const QFileInfo target(path);
    const QString unreadableCopy = target.fileName() + QLatin1String(WindowsSharedPreferencesStore::kUnreadableSuffix);
    const QRegularExpression earlierName(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    const qint64 ownPid = QCoreApplication::applicationPid();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList candidates = target.dir().entryInfoList(
        {target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : candidates) {
        bool stale = earlierName.match(file.fileName()).hasMatch();
        const QRegularExpressionMatch ours = temporaryNamePattern().match(file.fileName());
        if (ours.hasMatch() && (ours.captured(1) == target.fileName() || ours.captured(1) == unreadableCopy)) {
            const qint64 pid = ours.captured(2).toLongLong();
            stale = (pid != ownPid && pid > 0 && !processRuns(pid))
                    || file.lastModified().toUTC().secsTo(now) > kStaleAfterSeconds;
        }
        if (stale)
            QFile::remove(file.absoluteFilePath());
    }
}

bool keepUnreadableCopy(const QString &path)
{
    const QString copy = path + QLatin1String(WindowsSharedPreferencesStore::kUnreadableSuffix);
    try {
        const QByteArray bytes = readBytes(path);
        return replaceFile(copy, bytes.constData(), bytes.size());
    } catch (const UnreadableFile &) {
        return false;
    }
}

// Read, change, write back. A file that held something unreadable is copied aside first, and
// left alone when even that fails, so that nothing is destroyed that could not be kept.
bool rewritePreferencesFile(const QString &path, const std::function<void(Json &)> &change)
{
    ReadOutcome current = readPreferencesFile(path, false);
    if (current.unreadable && !keepUnreadableCopy(path))
        return false;
    change(current.map);
    return writePreferencesFile(path, current.map);
}

bool migrateLegacyFile(const QString &path, const QString &legacyPath)
{
    if (QFileInfo::exists(path) || !QFileInfo::exists(legacyPath))
        return false;
    const ReadOutcome legacy = readPreferencesFile(legacyPath, false);
    if (!legacy.gotObject)
        return false;
    if (!writePreferencesFile(path, legacy.map))
        return false;
    QFile::remove(legacyPath);
    return true;
}

std::optional<Json> valueOfKind(PreferenceKind kind, const Json &value)
{
    switch (kind) {
    case PreferenceKind::Bool:
        if (value.is_boolean())
            return value;
        break;
    case PreferenceKind::Int:
        if (value.is_number_integer())
            return value;
        break;
    case PreferenceKind::Double:
        if (value.is_number())
            return Json(value.get<double>());
        break;
    case PreferenceKind::String:
        if (value.is_string())
            return value;
        break;
    case PreferenceKind::StringList:
        if (value.is_array()) {
            Json texts = Json::array();
            for (const Json &element : value) {
                if (element.is_string())
                    texts.push_back(element);
            }
            return texts;
        }
        break;
    }
    return std::nullopt;
}

} // namespace

WindowsSharedPreferencesStore::WindowsSharedPreferencesStore(const AppDataDirs &dirs,
                                                             QObject *parent)
    : QObject(parent),
      _dirs(dirs),
      _filePath(dirs.sharedPreferencesFile()),
      _legacyFilePath(dirs.legacySharedPreferencesFile()),
      _worker(std::make_unique<QThreadPool>()),
      _writeChain(std::make_unique<SerialTurns>()),
      _layerLoad(std::make_unique<SerialTurns>())
{
    _worker->setMaxThreadCount(1);
}

// Members go in reverse order: waiting turns are cancelled, then the worker finishes the one
// file operation it may be running, so no write is cut short by the store's end.
WindowsSharedPreferencesStore::~WindowsSharedPreferencesStore() = default;

QString WindowsSharedPreferencesStore::fullKey(const QString &name)
{
    return QLatin1String(kKeyPrefix) + name;
}

QCoro::Task<> WindowsSharedPreferencesStore::installIfNeeded()
{
    if (_installed)
        co_return;
    Mounted self(this);
    co_await _dirs.ensureCreated();
    if (!self)
        co_return;
    _installed = true;
    try {
        std::function<bool()> migrate = [path = _filePath, legacy = _legacyFilePath] {
            removeStaleTemporaryFiles(path);
            return migrateLegacyFile(path, legacy);
        };
        const bool migrated = co_await runWrite(std::move(migrate));
        if (self && migrated)
            _layer.reset();
    } catch (const std::exception &) {
        // The migration never stops the start-up.
    }
}

// Callers build the operation as a named local before the co_await, and the futures are named
// too: GCC 12 mishandles temporaries inside a co_await expression.
QCoro::Task<bool> WindowsSharedPreferencesStore::runWrite(std::function<bool()> operation)
{
    Mounted self(this);
    SerialTurns::Turn turn = _writeChain->next();
    co_await turn;
    if (!self || turn.cancelled)
        co_return false;
    QFuture<bool> running = QtConcurrent::run(_worker.get(), std::move(operation));
    const bool ok = co_await running;
    if (self)
        _writeChain->leave();
    co_return ok;
}

void WindowsSharedPreferencesStore::queueRepair()
{
    // Rewrites what the file holds when its turn comes rather than the map read earlier, so a
    // write queued in between is not undone.
    runWrite([path = _filePath] { return rewritePreferencesFile(path, [](Json &) {}); });
}

QCoro::Task<Json> WindowsSharedPreferencesStore::getAll()
{
    Mounted self(this);
    QFuture<ReadOutcome> reading = QtConcurrent::run(_worker.get(), readPreferencesFile, _filePath, true);
    ReadOutcome outcome = co_await reading;
    if (self && outcome.repair)
        queueRepair();
    co_return std::move(outcome.map);
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setValue(PreferenceKind kind, QString key, Json value)
{
    std::optional<Json> stored = valueOfKind(kind, value);
    if (!stored)
        co_return false;
    std::function<bool()> operation = [path = _filePath, key = key.toStdString(), entry = std::move(*stored)] {
        return rewritePreferencesFile(path, [&](Json &map) { map[key] = entry; });
    };
    co_return co_await runWrite(std::move(operation));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::remove(QString key)
{
    std::function<bool()> operation = [path = _filePath, key = key.toStdString()] {
        return rewritePreferencesFile(path, [&](Json &map) { map.erase(key); });
    };
    co_return co_await runWrite(std::move(operation));
}

QCoro::Task<> WindowsSharedPreferencesStore::whenWritesDone()
{
    std::function<bool()> nothing = [] { return true; };
    co_await runWrite(std::move(nothing));
}

// --- the preferences layer ---------------------------------------------------------------

QCoro::Task<> WindowsSharedPreferencesStore::ensureLayerLoaded()
{
    if (_layer)
        co_return;
    Mounted self(this);
    SerialTurns::Turn turn = _layerLoad->next();
    co_await turn;
    if (!self || turn.cancelled)
        co_return;
    if (!_layer) {
        Json all = co_await getAll();
        if (!self)
            co_return;
        _layer = std::move(all);
    }
    _layerLoad->leave();
}

QCoro::Task<Json> WindowsSharedPreferencesStore::layerValue(QString name)
{
    Mounted self(this);
    co_await ensureLayerLoaded();
    if (!self || !_layer)
        co_return Json();
    const auto found = _layer->find(fullKey(name).toStdString());
    co_return found == _layer->end() ? Json() : *found;
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setInLayer(PreferenceKind kind, QString name, Json value)
{
    std::optional<Json> stored = valueOfKind(kind, value);
    if (!stored)
        co_return false;
    Mounted self(this);
    co_await ensureLayerLoaded();
    if (!self)
        co_return false;
    const QString key = fullKey(name);
    if (_layer)
        (*_layer)[key.toStdString()] = *stored;
    co_return co_await setValue(kind, key, std::move(*stored));
}

QCoro::Task<std::optional<QString>> WindowsSharedPreferencesStore::getString(QString name)
{
    const Json value = co_await layerValue(std::move(name));
    if (!value.is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(value.get<std::string>());
}

QCoro::Task<std::optional<bool>> WindowsSharedPreferencesStore::getBool(QString name)
{
    const Json value = co_await layerValue(std::move(name));
    if (!value.is_boolean())
        co_return std::nullopt;
    co_return value.get<bool>();
}

QCoro::Task<std::optional<qint64>> WindowsSharedPreferencesStore::getInt(QString name)
{
    const Json value = co_await layerValue(std::move(name));
    if (!value.is_number_integer())
        co_return std::nullopt;
    co_return value.get<qint64>();
}

QCoro::Task<std::optional<double>> WindowsSharedPreferencesStore::getDouble(QString name)
{
    const Json value = co_await layerValue(std::move(name));
    if (!value.is_number())
        co_return std::nullopt;
    co_return value.get<double>();
}

QCoro::Task<std::optional<QStringList>> WindowsSharedPreferencesStore::getStringList(QString name)
{
    const Json value = co_await layerValue(std::move(name));
    if (!value.is_array())
        co_return std::nullopt;
    QStringList texts;
    for (const Json &element : value) {
        if (element.is_string())
            texts.append(QString::fromStdString(element.get<std::string>()));
    }
    co_return texts;
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setString(QString name, QString value)
{
    return setInLayer(PreferenceKind::String, std::move(name), Json(value.toStdString()));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setBool(QString name, bool value)
{
    return setInLayer(PreferenceKind::Bool, std::move(name), Json(value));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setInt(QString name, qint64 value)
{
    return setInLayer(PreferenceKind::Int, std::move(name), Json(value));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setDouble(QString name, double value)
{
    return setInLayer(PreferenceKind::Double, std::move(name), Json(value));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::setStringList(QString name, QStringList value)
{
    Json texts = Json::array();
    for (const QString &text : value)
        texts.push_back(text.toStdString());
    return setInLayer(PreferenceKind::StringList, std::move(name), std::move(texts));
}

QCoro::Task<bool> WindowsSharedPreferencesStore::removeValue(QString name)
{
    Mounted self(this);
    co_await ensureLayerLoaded();
    if (!self)
        co_return false;
    const QString key = fullKey(name);
    if (_layer)
        _layer->erase(key.toStdString());
    co_return co_await remove(key);
}

} // namespace palvero
