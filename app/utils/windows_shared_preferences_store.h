#pragma once

#include "mervane_shared/json.h"
#include "utils/app_data_dirs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace palvero {

/// Kinds of value the preferences layer hands to the file back end.
enum class PreferenceKind { Bool, Int, Double, String, StringList };

/// The engine's one preferences back end: every preference in one compact JSON object in
/// "config/shared_preferences.json", in insertion order.
///
/// Two levels:
/// - the file back end (`getAll`, `setValue`, `remove`) works on full keys exactly as given;
/// - the preferences layer on top (`getString` ... `setStringList`, `removeValue`) takes
///   preference names, adds the layer's fixed prefix `kKeyPrefix`, loads the whole file once
///   through `getAll` and answers later reads from that memory copy. A change goes to the
///   memory copy at once and then to the file; when the file write fails the memory copy keeps
///   the new value for the rest of the engine's life.
///
/// Every file write of an engine runs on one write chain, in call order, one at a time; a failed
/// write does not stop the chain. File work runs on a worker thread of the store's own; each
/// write replaces the file atomically, so an interrupted write leaves the old or the new file.
class WindowsSharedPreferencesStore final : public QObject {
    Q_OBJECT
public:
    /// Eight characters, the last a dot.
    static constexpr const char *kKeyPrefix = "palvero.";
    /// Suffix of the copy kept of a file that could not be read before it is replaced.
    static constexpr const char *kUnreadableSuffix = ".unreadable";

    /// The preferences file is `dirs.sharedPreferencesFile()` as it is now, fixed for good.
    explicit WindowsSharedPreferencesStore(const AppDataDirs &dirs, QObject *parent = nullptr);
    ~WindowsSharedPreferencesStore() override;

    QString filePath() const { return _filePath; }

    /// Creates the application folders (throws `AppDataDirsError` when that fails), removes the
    /// temporary files of writes that a crash cut short, then moves a legacy preferences file
    /// into place when there is no preferences file yet. Migration errors are swallowed. Runs
    /// once; later calls return at once.
    QCoro::Task<> installIfNeeded();

    // --- file back end: full keys --------------------------------------------------------

    /// Every entry of the file through the value filter (booleans, numbers, texts, and arrays
    /// reduced to their texts); an empty object when the file is missing or unreadable. Text
    /// after the last "}" is cut off and the clean content written back on the chain; the read
    /// does not wait for that write.
    QCoro::Task<Json> getAll();
    /// Sets `key` when `value` fits `kind` (a list keeps only its texts). True when the file was
    /// written with it; false, and nothing written, for a value of another kind.
    QCoro::Task<bool> setValue(PreferenceKind kind, QString key, Json value);
    /// True when the file was written without `key`; rewrites the file even when it is absent.
    QCoro::Task<bool> remove(QString key);
    /// Completes once every write queued before the call has finished.
    QCoro::Task<> whenWritesDone();

    // --- the preferences layer: names without the prefix -------------------------------
    // A getter answers none when the name is absent or holds a value of another kind.

    QCoro::Task<std::optional<QString>> getString(QString name);
    QCoro::Task<std::optional<bool>> getBool(QString name);
    QCoro::Task<std::optional<qint64>> getInt(QString name);
    /// Integers are read as doubles too.
    QCoro::Task<std::optional<double>> getDouble(QString name);
    QCoro::Task<std::optional<QStringList>> getStringList(QString name);

    // A setter answers whether the file was written.
    QCoro::Task<bool> setString(QString name, QString value);
    QCoro::Task<bool> setBool(QString name, bool value);
    QCoro::Task<bool> setInt(QString name, qint64 value);
    QCoro::Task<bool> setDouble(QString name, double value);
    QCoro::Task<bool> setStringList(QString name, QStringList value);
    QCoro::Task<bool> removeValue(QString name);

    static QString fullKey(const QString &name);

private:
    class SerialTurns;

    QCoro::Task<bool> runWrite(std::function<bool()> operation);
    QCoro::Task<bool> setInLayer(PreferenceKind kind, QString name, Json value);
    QCoro::Task<Json> layerValue(QString name);
    QCoro::Task<> ensureLayerLoaded();
    void queueRepair();

    AppDataDirs _dirs;
    QString _filePath;
    QString _legacyFilePath;
    bool _installed = false;
    std::unique_ptr<QThreadPool> _worker;
    std::unique_ptr<SerialTurns> _writeChain;
    std::unique_ptr<SerialTurns> _layerLoad;
    std::optional<Json> _layer;
};

} // namespace palvero
