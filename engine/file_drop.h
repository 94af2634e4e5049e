#pragma once

// The file-drop plug-in: files dropped onto the engine's window.
// Implementations derive from QObject and this interface, declare
// Q_INTERFACES(palvero::engine::FileDrop) and register under `FileDrop::pluginName()`.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace palvero::engine {

class FileDrop {
public:
    virtual ~FileDrop() = default;

    static QString pluginName() { return QStringLiteral("file_drop"); }

    using DropListener = std::function<void(const QStringList &localPaths)>;
    /// Called with the local paths of each drop; an empty listener turns dropping off.
    virtual void setDropListener(DropListener listener) = 0;
};

} // namespace palvero::engine

Q_DECLARE_INTERFACE(palvero::engine::FileDrop, "org.palvero.engine.FileDrop/1")
