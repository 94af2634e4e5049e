#pragma once

// Window plug-ins for the attention tests: a main window whose visibility, focus and handle the
// test sets, an attention recorder, and a multi-window facility that fails on cue.

#include "engine/multi_window.h"
#include "engine/window_attention.h"
#include "engine/window_manager.h"

#include <QCoro/QCoroTimer>

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

namespace palvero::test {

class FakeMainWindow final : public QObject, public engine::WindowManager {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowManager)
public:
    bool visible = true;
    bool focused = false;
    quintptr handle = 42;

    void ensureInitialized() override {}
    void show() override {}
    void hide() override {}
    bool isVisible() const override { return visible; }
    void focus() override {}
    bool isMinimized() const override { return false; }
    void restore() override {}
    void setAlwaysOnTop(bool) override {}
    bool isAlwaysOnTop() const override { return false; }
    void setPreventClose(bool) override {}
    bool isPreventClose() const override { return false; }
    void setCloseListener(CloseListener) override {}
    void destroy() override {}
    bool hasFocus() const override { return focused; }
    quintptr nativeHandle() const override { return handle; }
};

class FakeWindowAttention final : public QObject, public engine::WindowAttention {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::WindowAttention)
public:
    QStringList calls;
    void flashFrame(bool flash, quintptr handle) override
    {
        calls << QStringLiteral("%1:%2").arg(flash ? QStringLiteral("flash") : QStringLiteral("stop")).arg(handle);
    }
};

/// Windows are ids with their arguments; method calls are recorded and answered later.
class FakeMultiWindow final : public QObject, public engine::MultiWindow {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::MultiWindow)
public:
    QStringList calls;
    QMap<qint64, QString> windows{{kMainWindowId, QString()}};
    qint64 ownId = kMainWindowId;
    qint64 nextId = 1;
    int failShows = 0;          ///< this many next showWindow calls fail
    bool failCreate = false;
    bool failUpdateContext = false;
    bool failOpenChat = false;
    bool failWindowIds = false;
    MethodHandler handler;
    WindowsChangedListener windowsChanged;
    QString ownArguments;

    qint64 createWindow(const QString &arguments) override
    {
        calls << QStringLiteral("create");
        if (failCreate)
            throw std::runtime_error("create failed");
        const qint64 id = nextId++;
        windows.insert(id, arguments);
        return id;
    }
    QList<qint64> windowIds() const override
    {
        if (failWindowIds)
            throw std::runtime_error("list failed");
        return windows.keys();
    }
    bool windowExists(qint64 id) const override { return windows.contains(id); }
    qint64 currentWindowId() const override { return ownId; }
    QString currentWindowArguments() const override { return ownArguments; }
    bool showWindow(qint64 id) override
    {
        calls << QStringLiteral("show:%1").arg(id);
        if (failShows > 0) {
            --failShows;
            return false;
        }
        return windows.contains(id);
    }
    bool hideWindow(qint64 id) override
    {
        calls << QStringLiteral("hide:%1").arg(id);
        return windows.contains(id);
    }
    bool closeWindow(qint64 id) override { return windows.remove(id) > 0; }
    bool setWindowFrame(qint64 id, const QRect &frame) override
    {
        frames.insert(id, frame);
        return true;
    }
    bool setWindowTitle(qint64, const QString &) override { return true; }
    QCoro::Task<QVariant> invokeMethod(qint64 id, QString method, QVariant arguments) override
    {
        calls << QStringLiteral("invoke:%1:%2").arg(id).arg(method);
        lastArguments = arguments;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!windows.contains(id) || (failUpdateContext && method == QLatin1String("updateContext"))
            || (failOpenChat && method == QLatin1String("messenger.openChat")))
            throw engine::WindowMethodError("no such window");
        co_return QVariant();
    }
    void setMethodHandler(MethodHandler h) override { handler = std::move(h); }
    void setWindowsChangedListener(WindowsChangedListener listener) override { windowsChanged = std::move(listener); }

    QVariant lastArguments;
    QMap<qint64, QRect> frames;
};

} // namespace palvero::test
