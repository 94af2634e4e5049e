/*
 * Shows one appointment reminder as a small card in a window of its own. The constructor builds
 * the card and applies the launch arguments, then initWindow runs on the next turn of the event
 * loop to place the window, listen for calls from other windows and apply the window's current
 * arguments. Argument texts go through applyArgsString, which replaces the stored arguments,
 * repaints and shows the window. A click on the card sends the day to the main window and then
 * hides the pop-up. After a wait, the coroutines check that the widget still exists before they
 * use it.
 */
#include "views/desktop/appointments/timetracking_appointment_reminder_popup_window.h"

#include "engine/multi_window.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/engine_plugin.h"
#include "mervane_shared/json_text.h"
#include "services/appointments/popup_window_core.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "views/common/corner_popup_window.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace reminder_popup_window_detail {

constexpr int kIconSize = 24;

// Looks the plug-in up anew on each call and may yield null, so callers test the result before
// using it.
engine::MultiWindow *windowsOf(EngineContext &context)
{
    return enginePlugin<engine::MultiWindow>(context);
}

} // namespace reminder_popup_window_detail

namespace rpw = reminder_popup_window_detail;

TimetrackingAppointmentReminderPopupWindowApp::TimetrackingAppointmentReminderPopupWindowApp(
    EngineContext &context, QString initialArguments, QWidget *parent)
    : QWidget(parent), _context(context), _initialArguments(std::move(initialArguments))
{
    setObjectName(QStringLiteral("TimetrackingAppointmentReminderPopupWindowApp"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("reminderPopupCard"));
    _card->setCursor(Qt::PointingHandCursor);
    outer->addWidget(_card);

    auto *row = new QHBoxLayout(_card);
    row->setContentsMargins(14, 12, 6, 12);
    row->setSpacing(12);
    _icon = new QLabel(_card);
    _icon->setObjectName(QStringLiteral("reminderPopupIcon"));
    _icon->setFixedSize(rpw::kIconSize, rpw::kIconSize);
    _icon->setProperty("lineIcon", int(LineIcon::eventAvailable));
    row->addWidget(_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    _heading = new ElidedLabel(_card);
    _heading->setObjectName(QStringLiteral("reminderPopupHeading"));
    _heading->setFullText(QStringLiteral("Termin Erinnerung"));
    _detail = new ElidedLabel(_card);
    _detail->setObjectName(QStringLiteral("reminderPopupDetail"));
    _detail->setMaximumLines(2);
    texts->addWidget(_heading);
    texts->addWidget(_detail);
    texts->addStretch();
    row->addLayout(texts, 1);
    _close = new QToolButton(_card);
    _close->setObjectName(QStringLiteral("reminderPopupClose"));
    _close->setToolTip(QStringLiteral("Schließen"));
    _close->setAutoRaise(true);
    _close->setFixedSize(28, 28);
    _close->setIconSize(QSize(16, 16));
    // A child widget takes over its parent's cursor, so without this the button would show the
    // card's pointing hand.
    _close->setCursor(Qt::ArrowCursor);
    _close->setProperty("lineIcon", int(LineIcon::close));
    row->addWidget(_close, 0, Qt::AlignTop);
    // The button takes its own mouse press, so closing does not also reach mousePressEvent and
    // open the day.
    connect(_close, &QToolButton::clicked, this, [this] { hideWindow(); });

    _context.log().info(
        QStringLiteral("TimetrackingReminderPopup initState (initialArgsLen=%1)").arg(_initialArguments.size()));
    // Deferred to the next turn of the event loop, so the constructor has finished before the
    // window is placed and its method handler installed. With this as context, the timer is
    // dropped if the widget goes first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(initWindow(), _context.log(), QStringLiteral("TimetrackingReminderPopup init failed"));
    });
    if (!_initialArguments.trimmed().isEmpty())
        applyArgsString(_initialArguments);
    // Needed even when no arguments were applied: it sets the colours and icons and hides the
    // empty detail line.
    sync();
}

void TimetrackingAppointmentReminderPopupWindowApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window that is hidden and shown again gets more show events; the flag keeps the log to the
    // first one.
    if (!_firstBuildLogged) {
        _firstBuildLogged = true;
        _context.log().info(QStringLiteral("TimetrackingReminderPopup first build"));
    }
}

QCoro::Task<> TimetrackingAppointmentReminderPopupWindowApp::initWindow()
{
    Mounted self(this);
    SessionLog &log = _context.log();
    try {
        log.info(QStringLiteral("TimetrackingReminderPopup init start (initialArgsLen=%1)").arg(_initialArguments.size()));
        EngineContext *context = &_context;
        // The lookup throws MissingPluginError while the plug-in is absent, which is the signal
        // retryIfMissingPlugin works with. It captures the context and not the widget, so a late
        // attempt does not touch a destroyed pop-up.
        auto lookup = retryIfMissingPlugin(
            [context]() -> qint64 {
                auto *windows = rpw::windowsOf(*context);
                if (!windows)
                    throw MissingPluginError("multi-window plug-in not registered");
                return windows->currentWindowId();
            },
            log, QStringLiteral("TimetrackingReminderPopup: "), QStringLiteral("currentWindowId"));
        co_await lookup;
        // The widget may have been destroyed during the wait, and from here on its members are
        // used.
        if (!self)
            co_return;
        // Fetched again because the pointer seen inside the lookup is not carried across the wait.
        engine::MultiWindow *windows = rpw::windowsOf(_context);
        if (!windows)
            throw std::runtime_error("multi-window plug-in gone");
        placeWindow(windows->currentWindowId());
        // The plug-in keeps the handler and may call it after this widget is gone; the guarded
        // pointer then reads as null and the call returns an empty value.
        QPointer<TimetrackingAppointmentReminderPopupWindowApp> guard(this);
        windows->setMethodHandler([guard](const QString &method, const QVariant &argument) -> QVariant {
            if (!guard)
                return {};
            if (method == QLatin1String("updateContext")) {
                // An argument that is not a string is ignored, and the reply is the same empty
                // value as for an unknown method.
                if (argument.typeId() == QMetaType::QString)
                    guard->applyArgsString(argument.toString());
            } else if (method == QLatin1String("bringToFront")) {
                guard->bringToFront();
            }
            return {};
        });
        // Runs after the handler is in place. A blank or invalid text changes nothing, so
        // arguments applied by the constructor stay in force.
        applyArgsString(windows->currentWindowArguments());
        log.info(QStringLiteral("TimetrackingReminderPopup init done"));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        log.error(QStringLiteral("TimetrackingReminderPopup init failed: ") + QString::fromUtf8(error.what()));
        log.error(QStringLiteral("Stack: (not available) at TimetrackingReminderPopup init"));
    }
}

// Takes over the new arguments as a whole or not at all: blank text, JSON that is not an object
// and arguments that fail isValid all return before _args is touched, so the previous reminder
// stays on the card.
void TimetrackingAppointmentReminderPopupWindowApp::applyArgsString(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const Json decoded = mervane_shared::parseJson(text);
    if (!decoded.is_object())
        return;
    std::optional<TimetrackingAppointmentReminderPopupArgs> args =
        TimetrackingAppointmentReminderPopupArgs::fromJson(decoded);
    if (!args || !args->isValid())
        return;
    _args = std::move(args);
    // The card is filled before the window is raised, so a reused window does not come up with the
    // previous appointment's text.
    sync();
    bringToFront();
}

// Derives the look from _args alone and can be called at any time. Without arguments it uses the
// light theme and hides the detail line.
void TimetrackingAppointmentReminderPopupWindowApp::sync()
{
    const bool dark = _args && _args->isDarkMode;
    const ThemeData &theme = dark ? _context.theme().darkTheme() : _context.theme().lightTheme();
    const ThemeColors &c = theme.colors;
    // The selectors match the object names set in the constructor; renaming a widget there drops
    // its style here.
    setStyleSheet(QStringLiteral(
                      "#TimetrackingAppointmentReminderPopupWindowApp { background: %1; }"
                      "#reminderPopupCard { background: %2; border: 1px solid %3; border-radius: 14px; }"
                      "#reminderPopupHeading { color: %4; font-weight: bold; font-size: 14px; }"
                      "#reminderPopupDetail { color: %5; font-size: 13px; }"
                      "#reminderPopupClose { border: none; border-radius: 14px; }"
                      "#reminderPopupClose:hover { background: %6; }")
                      .arg(theme.pageBackground.name(), c.surface.name(), c.outlineVariant.name(), c.onSurface.name(),
                           c.onSurfaceVariant.name(), c.surfaceContainerHighest.name()));
    // The icons are pixmaps drawn in a fixed colour that the style sheet cannot recolour, so they
    // are drawn again for the chosen theme.
    _icon->setPixmap(lineIcon(LineIcon::eventAvailable, c.primary, rpw::kIconSize).pixmap(rpw::kIconSize));
    _close->setIcon(lineIcon(LineIcon::close, c.onSurfaceVariant, 16));
    _detail->setFullText(_args ? _args->detailLine() : QString());
    _detail->setVisible(!_detail->fullText().isEmpty());
}

void TimetrackingAppointmentReminderPopupWindowApp::placeWindow(qint64 ownWindowId)
{
    // A reminder must be seen over whatever the user works in, without taking his typing.
    placeCornerPopupWindow(*this, rpw::windowsOf(_context), ownWindowId, kSize);
}

void TimetrackingAppointmentReminderPopupWindowApp::mousePressEvent(QMouseEvent *event)
{
    // A press on the card's frame is not handled there and travels up to this widget, so one
    // handler covers the card.
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        fireAndForget(openAppointmentsDay(), _context.log(), QStringLiteral("TimetrackingReminderPopup open failed"));
}

QCoro::Task<> TimetrackingAppointmentReminderPopupWindowApp::openAppointmentsDay()
{
    if (!_args || !_args->isValid())
        co_return;
    Mounted self(this);
    // Payload and target window id are both read before the wait, because an updateContext call
    // may replace _args while the main window is answering.
    const Json payload = _args->openDayPayload();
    const QVariant argument = QString::fromStdString(payload.dump());
    bool ok = false;
    // A text such as " 7 " gives 7. An empty or non-numeric id leaves ok false, so the call is
    // skipped and the pop-up just hides.
    const qint64 mainWindowId = _args->mainWindowId.trimmed().toLongLong(&ok);
    try {
        engine::MultiWindow *windows = rpw::windowsOf(_context);
        if (windows && ok) {
            const QString method = QStringLiteral("timetracking.openAppointmentsDay");
            auto calling = windows->invokeMethod(mainWindowId, method, argument);
            co_await calling;
        }
    } catch (...) { // a main window that does not answer must not keep the pop-up open
    }
    // Reached after an answer, a failed call or a skipped one, so a click with valid arguments
    // hides the pop-up in all three cases.
    if (self)
        hideWindow();
}

// Does nothing when the plug-in is absent. That matters because the constructor can get here
// through applyArgsString, before initWindow has waited for the plug-in.
void TimetrackingAppointmentReminderPopupWindowApp::bringToFront()
{
    try {
        if (engine::MultiWindow *windows = rpw::windowsOf(_context))
            windows->showWindow(windows->currentWindowId());
    } catch (...) { // showing is best effort
    }
}

void TimetrackingAppointmentReminderPopupWindowApp::hideWindow()
{
    try {
        if (engine::MultiWindow *windows = rpw::windowsOf(_context))
            windows->hideWindow(windows->currentWindowId());
    } catch (...) { // hiding is best effort
    }
}

} // namespace palvero
