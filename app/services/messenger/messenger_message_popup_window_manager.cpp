#include "services/messenger/messenger_message_popup_window_manager.h"

#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "engine/window_manager.h"
#include "global/windows_changed_listeners.h"
#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_json.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QRegularExpression>

#include <stdexcept>

namespace palvero {

namespace {

constexpr qsizetype kPreviewLimit = 140;

engine::MultiWindow *multiWindow(engine::PluginRegistrar *registrar)
{
    return registrar ? registrar->plugin<engine::MultiWindow>(engine::MultiWindow::pluginName()) : nullptr;
}

engine::MultiWindow &requireMultiWindow(engine::PluginRegistrar *registrar)
{
    engine::MultiWindow *windows = multiWindow(registrar);
    if (!windows)
        throw std::runtime_error("multi-window facility not available");
    return *windows;
}

QString text(const Json &object, const char *key)
{
    return mervane_shared::textForm(mervane_shared::field(object, key)).trimmed();
}

} // namespace

QString messengerPopupPreview(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QString preview = QString(text).replace(whitespace, QStringLiteral(" ")).trimmed();
    if (preview.size() <= kPreviewLimit)
        return preview;
    qsizetype cut = kPreviewLimit;
    if (preview.at(cut - 1).isHighSurrogate())
        --cut;
    return preview.left(cut) + QChar(0x2026);
}

Json buildMessengerPopupArgs(const Json &payload, const QString &mainWindowId, bool isDarkMode)
{
    using mervane_shared::field;
    using mervane_shared::hasKey;
    const Json &message = field(payload, "message");
    QString senderName = text(payload, "sender_name");
    if (senderName.isEmpty())
        senderName = text(message, "sender_name");
    QString body;
    if (message.is_object())
        body = mervane_shared::textForm(hasKey(message, "body") ? field(message, "body") : field(message, "text"));
    const char *titleKey = hasKey(payload, "conversation_title") ? "conversation_title" : "title";

    Json args = Json::object();
    args["kind"] = "messenger_message_popup";
    args["mainWindowId"] = mainWindowId.toStdString();
    args["companyId"] = text(payload, "company_id").toStdString();
    args["conversationId"] = text(payload, "conversation_id").toStdString();
    args["otherUserId"] = text(payload, "other_user_id").toStdString();
    args["conversationType"] = text(payload, "conversation_type").toStdString();
    args["conversationTitle"] = text(payload, titleKey).toStdString();
    args["senderName"] = senderName.toStdString();
    args["preview"] = messengerPopupPreview(body).toStdString();
    args["isDarkMode"] = isDarkMode;
    return args;
}

MessengerMessagePopupWindowManager::MessengerMessagePopupWindowManager(engine::PluginRegistrar *registrar,
                                                                       SessionLog &log,
                                                                       std::function<bool()> isDarkMode,
                                                                       Timing timing, QObject *parent)
    : QObject(parent), _registrar(registrar), _log(log), _isDarkMode(std::move(isDarkMode)), _timing(timing)
{
    if (engine::MultiWindow *windows = multiWindow(_registrar)) {
        QPointer<MessengerMessagePopupWindowManager> self(this);
        windows_changed::subscribe(*windows, this, [self] {
            if (self)
                self->checkWindowExists();
        });
    }
}

void MessengerMessagePopupWindowManager::maybeShowForNewMessage(const Json &payload)
{
    auto *window = _registrar ? _registrar->plugin<engine::WindowManager>(engine::WindowManager::pluginName()) : nullptr;
    if (window && window->hasFocus())
        return;
    if (text(payload, "company_id").isEmpty() || text(payload, "conversation_id").isEmpty())
        return;
    engine::MultiWindow *windows = multiWindow(_registrar);
    if (!windows)
        return;
    const QString mainWindowId = QString::number(windows->currentWindowId());
    const Json args = buildMessengerPopupArgs(payload, mainWindowId, _isDarkMode && _isDarkMode());
    fireAndForget(showOrCreate(QString::fromStdString(args.dump())), _log, QStringLiteral("Messenger popup"));
}

QCoro::Task<> MessengerMessagePopupWindowManager::showOrCreate(QString argsJson)
{
    if (_busy)
        co_return;
    _busy = true;
    Mounted mounted(this);
    try {
        engine::MultiWindow &windows = requireMultiWindow(_registrar);
        checkWindowExists();
        co_await getOrCreateWindow(argsJson);
        if (!mounted)
            co_return;
        co_await QCoro::sleepFor(_timing.beforeShow);
        if (!mounted)
            co_return;
        const std::optional<qint64> shown = _windowId;
        if (!shown || !windows.showWindow(*shown)) {
            if (_windowId == shown)
                _windowId.reset();
            co_await getOrCreateWindow(argsJson);
            if (!mounted)
                co_return;
            co_await QCoro::sleepFor(_timing.beforeShow);
            if (!mounted)
                co_return;
            if (!_windowId || !windows.showWindow(*_windowId))
                throw std::runtime_error("the pop-up window could not be shown");
        }
    } catch (const std::exception &error) {
        if (!mounted)
            co_return;
        _log.warn(QStringLiteral("Messenger popup showOrCreate failed: ") + QString::fromUtf8(error.what()));
        _busy = false;
        co_return;
    }
    if (_windowId) {
        try {
            const QString bringToFront = QStringLiteral("bringToFront");
            co_await requireMultiWindow(_registrar).invokeMethod(*_windowId, bringToFront, QVariant());
        } catch (const std::exception &) { // the window is shown; raising it is a courtesy
        }
        if (!mounted)
            co_return;
    }
    _busy = false;
}

QCoro::Task<> MessengerMessagePopupWindowManager::getOrCreateWindow(QString argsJson)
{
    Mounted mounted(this);
    checkWindowExists();
    engine::MultiWindow &windows = requireMultiWindow(_registrar);
    if (_windowId) {
        try {
            const QString updateContext = QStringLiteral("updateContext");
            const QVariant argument(argsJson);
            co_await windows.invokeMethod(*_windowId, updateContext, argument);
            co_return;
        } catch (const std::exception &) { // the window went away: a new one below
        }
        if (!mounted)
            co_return;
        _windowId.reset();
    }
    const qint64 created = windows.createWindow(argsJson);
    _windowId = created;
}

void MessengerMessagePopupWindowManager::checkWindowExists()
{
    if (!_windowId)
        return;
    engine::MultiWindow *windows = multiWindow(_registrar);
    if (!windows)
        return;
    try {
        if (!windows->windowIds().contains(*_windowId))
            _windowId.reset();
    } catch (const std::exception &) { // a failed listing changes nothing
    }
}

} // namespace palvero
