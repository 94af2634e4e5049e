#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace palvero::engine {

/// The platform services of one engine, looked up by name. The host registers its native
/// plug-ins here; tests register fakes. Plug-ins are owned by whoever registered them.
class PluginRegistrar final {
public:
    void registerPlugin(const QString &name, QObject *plugin) { _plugins.insert(name, plugin); }
    void unregisterPlugin(const QString &name) { _plugins.remove(name); }

    QObject *plugin(const QString &name) const { return _plugins.value(name).data(); }

    template <typename T>
    T *plugin(const QString &name) const
    {
        return qobject_cast<T *>(plugin(name));
    }

    QStringList names() const { return _plugins.keys(); }

private:
    QHash<QString, QPointer<QObject>> _plugins;
};

} // namespace palvero::engine
