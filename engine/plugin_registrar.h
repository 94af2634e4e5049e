#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace palvero::engine {

/// The platform services of one engine, looked up by name. The host registers its native
/// plug-ins here; tests register fakes. Plug-ins are owned by whoever registered them.
class PluginRegistrar final {
public:
    void registerPlugin(const QString &name, QObject *plugin)
    {
        if (!_plugins.contains(name))
            _order.append(name);
        _plugins.insert(name, plugin);
    }
    void unregisterPlugin(const QString &name)
    {
        _plugins.remove(name);
        _order.removeAll(name);
    }

    QObject *plugin(const QString &name) const { return _plugins.value(name).data(); }

    template <typename T>
    T *plugin(const QString &name) const
    {
        return qobject_cast<T *>(plugin(name));
    }

    /// The registered names, in the order of their first registration.
    QStringList names() const { return _order; }

private:
    QHash<QString, QPointer<QObject>> _plugins;
    QStringList _order;
};

} // namespace palvero::engine
