/*
 * Decides whether an engine runs a secondary window, starts that window's root, and answers the
 * calls such windows make to the main window. `decideSecondaryWindow` turns the start arguments,
 * or else the window's own arguments, into a decision that `runSecondaryWindow` carries out with
 * the module registered for the kind. On the main window's side, `handleMainWindowMethod` converts
 * a method call into a bus event, after a focus pulse of the sort `focusMainWindow` performs.
 * Argument texts from either direction go through the same depth-checked decoding.
 */
#include "multi_window_entry.h"

#include "engine/plugin_registrar.h"
#include "engine/window_manager.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/module_registry.h"
#include "mervane_shared/json_text.h"
#include "utils/session_log.h"
#include "views/common/activity_scope.h"

#include <QCoro/QCoroTimer>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <stdexcept>

namespace palvero {

namespace {

// Gives null when the context has no registrar, so callers check the result before use.
engine::MultiWindow *multiWindowOf(EngineContext &context)
{
    engine::PluginRegistrar *registrar = context.registrar();
    return registrar ? registrar->plugin<engine::MultiWindow>(engine::MultiWindow::pluginName()) : nullptr;
}

// Exactly one outcome is meaningful: `value` holds the decoded JSON, or it is none and `error`
// says why.
struct DecodedArguments {
    std::optional<Json> value;
    QString error; ///< set when the text does not decode
};

DecodedArguments decode(const QString &text)
{
    const std::string utf8 = text.toStdString();
    // The nesting is measured on the raw text before parsing, so a text that is too deep is never
    // built into a `Json` value.
    if (!mervane_shared::jsonDepthWithin(utf8))
        return {std::nullopt, QStringLiteral("nested deeper than %1 levels").arg(mervane_shared::kMaxJsonDepth)};
    try {
        return {Json::parse(utf8), {}};
    } catch (const Json::exception &error) {
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
}

// Anything but an object with a text under "kind" gives none. The text is then compared exactly,
// so "Quick_Punch" or a kind with surrounding blanks is unknown too.
std::optional<SecondaryWindowKind> kindOf(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto kind = value.find("kind");
    if (kind == value.end() || !kind->is_string())
        return std::nullopt;
    return secondaryWindowKindFromText(QString::fromStdString(kind->get<std::string>()));
}

// A member read as text: none gives the empty text; other values their JSON form.
QString memberText(const Json &object, const char *key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return {};
    if (member->is_string())
        return QString::fromStdString(member->get<std::string>()).trimmed();
    // A number such as 42 becomes "42", so a numeric id passes the empty checks in
    // `handleMainWindowMethod` just as a text id does.
    return QString::fromStdString(member->dump()).trimmed();
}

// Stands in when no module supplies a root. It carries the kind's root name and the argument text
// as a property, so the window can still be identified. The widget has no parent yet;
// `runSecondaryWindow` passes it to the scope.
QWidget *placeholderRoot(SecondaryWindowKind kind, const QString &arguments)
{
    auto *root = new QWidget;
    root->setObjectName(secondaryWindowRootName(kind));
    root->setProperty("windowArguments", arguments);
    auto *layout = new QVBoxLayout(root);
    auto *label = new QLabel(QStringLiteral("Palvero Hub"), root);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return root;
}

} // namespace

std::optional<SecondaryWindowKind> secondaryWindowKindFromText(const QString &kind)
{
    if (kind == QLatin1String("quick_punch"))
        return SecondaryWindowKind::QuickPunch;
    if (kind == QLatin1String("messenger_message_popup"))
        return SecondaryWindowKind::MessengerMessagePopup;
    if (kind == QLatin1String("timetracking_appointment_reminder_popup"))
        return SecondaryWindowKind::TimetrackingAppointmentReminderPopup;
    return std::nullopt;
}

// Must stay the inverse of `secondaryWindowKindFromText`. The text is also the key under which
// `runSecondaryWindow` looks up the module's entry, so changing it here alone would lead to the
// placeholder root.
QString secondaryWindowKindText(SecondaryWindowKind kind)
{
    switch (kind) {
    case SecondaryWindowKind::QuickPunch: return QStringLiteral("quick_punch");
    case SecondaryWindowKind::MessengerMessagePopup: return QStringLiteral("messenger_message_popup");
    // Leaves the switch for the shared return below, which also gives every path through the
    // function a result.
    case SecondaryWindowKind::TimetrackingAppointmentReminderPopup: break;
    }
    return QStringLiteral("timetracking_appointment_reminder_popup");
}

QString secondaryWindowRootName(SecondaryWindowKind kind)
{
    switch (kind) {
    case SecondaryWindowKind::QuickPunch: return QStringLiteral("QuickPunchWindowApp");
    case SecondaryWindowKind::MessengerMessagePopup: return QStringLiteral("MessengerMessagePopupWindowApp");
    case SecondaryWindowKind::TimetrackingAppointmentReminderPopup: break;
    }
    return QStringLiteral("TimetrackingAppointmentReminderPopupWindowApp");
}

std::optional<QString> tryGetCurrentEngineArguments(EngineContext &context)
{
    try {
        engine::MultiWindow *windows = multiWindowOf(context);
        if (!windows)
            return std::nullopt;
        const QString arguments = windows->currentWindowArguments().trimmed();
        if (arguments.isEmpty())
            return std::nullopt;
        return arguments;
    } catch (...) { // the window facility cannot be reached: the window has no arguments
        return std::nullopt;
    }
}

// An explicit "multi_window" argument takes precedence; the window facility is asked only when
// that marker is absent. Once the marker is found, the engine counts as secondary even if its
// arguments are missing or unreadable, so it does not go on to start the main application.
SecondaryWindowDecision decideSecondaryWindow(const QStringList &arguments, EngineContext &context)
{
    SessionLog &log = context.log();
    qsizetype marker = -1;
    // The loop condition ends the search at the first match, so a later argument that happens to
    // read "multi_window" cannot move the marker.
    for (qsizetype i = 0; i < arguments.size() && marker < 0; ++i)
        if (arguments.at(i).trimmed().toLower() == QLatin1String("multi_window"))
            marker = i;

    if (marker >= 0) {
        SecondaryWindowDecision decision{true, std::nullopt, {}};
        // The argument text stands two places after the marker, and the one between is skipped.
        // With the marker at 0 and three arguments, 0 + 2 < 3 holds and argument 2 is taken; with
        // two arguments the text stays empty.
        decision.argumentText = marker + 2 < arguments.size() ? arguments.at(marker + 2).trimmed() : QString();
        log.info(QStringLiteral("Subwindow engine detected (multi_window), mwIndex=%1, argsLen=%2, rawArgsLen=%3")
                     .arg(marker)
                     .arg(arguments.size())
                     .arg(decision.argumentText.size()));
        if (decision.argumentText.isEmpty()) {
            log.warn(QStringLiteral("Subwindow engine detected but rawArgs missing"));
            return decision;
        }
        const DecodedArguments decoded = decode(decision.argumentText);
        if (!decoded.value) {
            log.warn(QStringLiteral("Subwindow args parse failed: ") + decoded.error);
            return decision;
        }
        // Valid JSON without a known kind leaves this none, and `runSecondaryWindow` then returns
        // without starting anything.
        decision.kind = kindOf(*decoded.value);
        if (decision.kind)
            log.info(QStringLiteral("Subwindow kind=%1 -> starting %2")
                         .arg(secondaryWindowKindText(*decision.kind), secondaryWindowRootName(*decision.kind)));
        return decision;
    }

    const std::optional<QString> own = tryGetCurrentEngineArguments(context);
    // With neither a marker nor window arguments, the default decision stands: this engine is the
    // main application.
    if (!own)
        return {};
    // Having any window arguments makes the engine secondary, even if they do not decode; decoding
    // below only determines the kind.
    SecondaryWindowDecision decision{true, std::nullopt, *own};
    if (const DecodedArguments decoded = decode(*own); decoded.value)
        decision.kind = kindOf(*decoded.value);
    if (decision.kind)
        log.info(QStringLiteral("Current engine has %1 args -> starting %2")
                     .arg(secondaryWindowKindText(*decision.kind), secondaryWindowRootName(*decision.kind)));
    return decision;
}

// A coroutine: `decision` is taken by value so that it lives on across the wait. `context` is a
// reference that is used again afterwards, so it must outlive the task.
QCoro::Task<> runSecondaryWindow(EngineContext &context, SecondaryWindowDecision decision, QWidget *host,
                                 quint16 singleInstancePort)
{
    if (!decision.kind || !host)
        co_return;
    // The host may be deleted while the module prepares. The guard turns null in that case, and
    // the check after the wait ends the start before anything is built.
    QPointer<QWidget> guard(host);
    const SecondaryWindowLaunch launch{context, decision.argumentText, singleInstancePort};
    const SecondaryWindowEntry *entry = context.moduleRegistry().secondaryWindow(secondaryWindowKindText(*decision.kind));
    if (entry && entry->prepare) {
        auto preparing = entry->prepare(launch);
        co_await preparing;
    }
    if (!guard)
        co_return;
    // The scope first: the root takes what it provides as it is placed into it.
    auto *scope = new ActivityScope(context, guard);
    if (QLayout *layout = guard->layout())
        layout->addWidget(scope);
    // A root is optional at each step: no entry, no `createRoot`, or a null result from it all
    // lead to the placeholder below.
    QWidget *root = entry && entry->createRoot ? entry->createRoot(launch) : nullptr;
    scope->setRoot(root ? root : placeholderRoot(*decision.kind, decision.argumentText));
    // Qt does not show a child added to an already visible parent by itself, so the scope is shown
    // explicitly.
    scope->show();
}

void installMainWindowMethodHandler(EngineContext &context, engine::MultiWindow::MethodHandler handler)
{
    engine::MultiWindow *windows = multiWindowOf(context);
    if (!windows)
        throw std::runtime_error("the window facility is not available");
    windows->setMethodHandler(std::move(handler));
}

Json windowMethodArgumentsToObject(const QVariant &arguments)
{
    if (arguments.typeId() == QMetaType::QVariantMap || arguments.typeId() == QMetaType::QVariantHash) {
        // `toMap` also converts a hash, so one path serves both types. The detour through compact
        // text bridges Qt's JSON classes and `Json`.
        const QJsonObject object = QJsonObject::fromVariantMap(arguments.toMap());
        const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        return mervane_shared::parseJson(text);
    }
    if (arguments.typeId() == QMetaType::QString) {
        // A text that does not decode, or decodes to a list or a number, falls through to the
        // empty object, so callers can look up members without checking the type.
        const DecodedArguments decoded = decode(arguments.toString());
        if (decoded.value && decoded.value->is_object())
            return *decoded.value;
    }
    return Json::object();
}

QVariant handleMainWindowMethod(EngineContext &context, const std::function<void()> &focusPulse,
                                const QString &method, const QVariant &arguments)
{
    const Json map = windowMethodArgumentsToObject(arguments);
    auto text = [&map](const char *key) { return memberText(map, key).toStdString(); };

    if (method == QLatin1String("messenger.openChat")) {
        const std::string companyId = text("company_id");
        const std::string conversationId = text("conversation_id");
        // Checked before the pulse, so an incomplete call neither raises the main window nor sends
        // an event. The conversation id is required even when the chat is then opened by user id.
        if (companyId.empty() || conversationId.empty())
            return {};
        if (focusPulse)
            focusPulse();
        // The other user's id selects the event: with one, a direct chat is opened for that user;
        // without one, a group chat is opened by conversation id and title.
        const std::string otherUserId = text("other_user_id");
        if (!otherUserId.empty())
            context.events().dispatch(Json{{"request_id", "ui.messenger.open_dm"},
                                           {"payload", {{"company_id", companyId}, {"other_user_id", otherUserId}}}});
        else
            context.events().dispatch(Json{{"request_id", "ui.messenger.open_group"},
                                           {"payload",
                                            {{"company_id", companyId},
                                             {"conversation_id", conversationId},
                                             {"title", text("title")}}}});
        return {};
    }
    if (method == QLatin1String("timetracking.openAppointmentsDay")) {
        if (text("company_id").empty() || text("starts_at").empty())
            return {};
        if (focusPulse)
            focusPulse();
        // Passes on the whole argument object, so members beyond the two checked ones reach the
        // receiver, and values keep their JSON types instead of the trimmed text form.
        context.events().dispatch(
            Json{{"request_id", "ui.desktop.open_timetracking_day_from_popup"}, {"payload", map}});
        return {};
    }
    return {};
}

QCoro::Task<> focusMainWindow(EngineContext &context, std::chrono::milliseconds onTop)
{
    try {
        QPointer<EngineContext> guard(&context);
        engine::PluginRegistrar *registrar = context.registrar();
        auto *window = registrar ? registrar->plugin<engine::WindowManager>(engine::WindowManager::pluginName())
                                 : nullptr;
        if (!window)
            co_return;
        // `QPointer` needs a QObject, so the plugin is fetched a second time in its untyped form.
        // This guard tells after the wait whether `window` may still be used.
        QPointer<QObject> windowGuard(registrar->plugin(engine::WindowManager::pluginName()));
        if (window->isMinimized())
            window->restore();
        window->show();
        window->focus();
        window->setAlwaysOnTop(true);
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(onTop);
        // The window stays on top while the event loop runs on; nothing blocks for the 120 ms
        // default. The context or the plugin can go away in that time, hence the check that
        // follows.
        co_await wait;
        if (!guard || !windowGuard)
            co_return;
        window->setAlwaysOnTop(false);
    } catch (...) { // a pulse that fails must not disturb whoever asked for it
    }
}

} // namespace palvero
