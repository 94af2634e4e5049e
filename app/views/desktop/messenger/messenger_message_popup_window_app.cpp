/*
 * Runs the message pop-up as the content of its own window. Argument texts reach applyArgsText()
 * from the constructor, from the window's start arguments and from "updateContext" calls; a valid
 * one replaces _args, redraws the card, starts the hide timer and shows the window. Showing,
 * hiding and placing need _ownWindowId, which setUpWindow() fills in once the multi-window plugin
 * is found; until then those calls do nothing. A left click on the card sends the ids to the main
 * window and then hides the pop-up.
 */
#include "views/desktop/messenger/messenger_message_popup_window_app.h"

#include "engine/multi_window.h"
#include "engine/plugin_registrar.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "mervane_shared/json_text.h"
#include "toolkit/clock.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "toolkit/line_icon.h"
#include "views/common/chat/chat_icons.h"
#include "views/common/corner_popup_window.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <stdexcept>

namespace palvero {

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 124;

// Looks the plugin up afresh on each call and gives null when there is no registrar, so callers
// test the result before using it.
engine::MultiWindow *multiWindowOf(EngineContext &context)
{
    engine::PluginRegistrar *registrar = context.registrar();
    return registrar ? registrar->plugin<engine::MultiWindow>(engine::MultiWindow::pluginName()) : nullptr;
}

QString elided(const QLabel *label, const QString &text, int width)
{
    return label->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

} // namespace

MessengerMessagePopupWindowApp::MessengerMessagePopupWindowApp(EngineContext &context, QString initialArgs,
                                                               Timing timing, QWidget *parent)
    : QFrame(parent), _context(context), _initialArgs(std::move(initialArgs)), _timing(timing),
      _hideTimer(context.clock().createTimer())
{
    setObjectName(QStringLiteral("MessengerMessagePopupWindowApp"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("messengerPopupCard"));
    _card->setCursor(Qt::PointingHandCursor);
    outer->addWidget(_card);

    auto *row = new QHBoxLayout(_card);
    row->setContentsMargins(12, 10, 6, 10);
    row->setSpacing(10);
    _icon = new QLabel(_card);
    _icon->setObjectName(QStringLiteral("messengerPopupIcon"));
    _icon->setFixedSize(28, 28);
    row->addWidget(_icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new QLabel(_card);
    _title->setObjectName(QStringLiteral("messengerPopupTitle"));
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _subtitle = new QLabel(_card);
    _subtitle->setObjectName(QStringLiteral("messengerPopupSubtitle"));
    _preview = new QLabel(_card);
    _preview->setObjectName(QStringLiteral("messengerPopupPreview"));
    _preview->setWordWrap(true);
    _preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse events pass through these labels to the card, so a click on the text reaches this
    // widget's handlers like a click on the bare card.
    for (QLabel *label : {_title, _subtitle, _preview}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    _close = new QToolButton(_card);
    _close->setObjectName(QStringLiteral("messengerPopupClose"));
    _close->setAutoRaise(true);
    _close->setIconSize(QSize(16, 16));
    _close->setToolTip(_context.moduleText(QStringLiteral("messenger.popup.close")));
    row->addWidget(_close, 0, Qt::AlignTop);
    // The button takes its own mouse events, so closing does not also run mouseReleaseEvent() and
    // open the chat.
    connect(_close, &QToolButton::clicked, this, [this] { hidePopup(); });

    _context.log().info(QStringLiteral("MessengerPopup state created (initialArgsLen=%1)").arg(_initialArgs.size()));
    // Set-up waits for the event loop, after construction has finished. With this as the context
    // object, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(setUpWindow(), _context.log(), QStringLiteral("MessengerPopup set-up"));
    });
    // Gives the card its neutral texts and light colours even if no valid arguments follow.
    // Arguments applied just below fill the card and start the timer, but cannot show the window
    // yet because _ownWindowId is still unset.
    sync();
    if (!_initialArgs.trimmed().isEmpty())
        applyArgsText(_initialArgs);
}

MessengerMessagePopupWindowApp::~MessengerMessagePopupWindowApp()
{
    // _ownWindowId is set just before the handler is installed, so without it there is no handler
    // of this widget to remove.
    if (engine::MultiWindow *windows = multiWindowOf(_context); windows && _ownWindowId)
        windows->setMethodHandler({});
}

// Finds the plugin, then records the window id, places the window, installs the handler and
// applies the start arguments, in that order: placing and showing both depend on the id. Failures
// end in the log and do not leave the coroutine.
QCoro::Task<> MessengerMessagePopupWindowApp::setUpWindow()
{
    Mounted mounted(this);
    SessionLog &log = _context.log();
    log.info(QStringLiteral("MessengerPopup init start (initialArgsLen=%1)").arg(_initialArgs.size()));
    try {
        engine::MultiWindow *windows = nullptr;
        // A fresh engine may not have its window facility yet.
        for (int attempt = 1; attempt <= _timing.ownWindowAttempts; ++attempt) {
            windows = multiWindowOf(_context);
            if (windows)
                break;
            if (attempt == 1)
                log.warn(QStringLiteral("MessengerPopup own window not available yet, retrying"));
            if (attempt == _timing.ownWindowAttempts)
                throw std::runtime_error("multi-window facility not available");
            // The last attempt throws instead of sleeping, so the default 20 attempts at 50 ms
            // wait 19 times, about 950 ms in all.
            co_await QCoro::sleepFor(_timing.ownWindowRetry);
            if (!mounted)
                co_return;
        }
        _ownWindowId = windows->currentWindowId();
        placeWindow();
        // The plugin holds the handler, so it captures a guarded pointer: a call that arrives
        // after the widget is gone returns an empty value instead of touching freed memory.
        QPointer<MessengerMessagePopupWindowApp> self(this);
        windows->setMethodHandler([self](const QString &method, const QVariant &argument) -> QVariant {
            if (!self)
                return {};
            if (method == QLatin1String("updateContext")) {
                if (argument.typeId() == QMetaType::QString)
                    self->applyArgsText(argument.toString());
            } else if (method == QLatin1String("bringToFront")) {
                // Shows the window with its present content; neither _args nor the hide timer
                // changes.
                self->showPopup();
            }
            return {};
        });
        // Runs after the id is known, so valid start arguments now really show the window, even if
        // the same text was already applied in the constructor.
        applyArgsText(windows->currentWindowArguments());
        log.info(QStringLiteral("MessengerPopup init done"));
    } catch (const std::exception &error) {
        log.error(QStringLiteral("MessengerPopup init failed: ") + QString::fromUtf8(error.what()));
        log.error(QStringLiteral("MessengerPopup init failed at: window set-up"));
    }
}

void MessengerMessagePopupWindowApp::placeWindow()
{
    if (_ownWindowId)
        placeCornerPopupWindow(*this, multiWindowOf(_context), *_ownWindowId, QSize(kWidth, kHeight));
}

// Each check returns before anything is changed, so a rejected text neither alters the card nor
// prolongs its display. Valid JSON that is not an object, such as an array, is rejected too.
void MessengerMessagePopupWindowApp::applyArgsText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    Json decoded;
    try {
        decoded = mervane_shared::parseJson(text);
    } catch (const std::exception &) { // undecodable arguments leave the pop-up as it is
        return;
    }
    if (!decoded.is_object())
        return;
    MessengerMessagePopupArgs args = MessengerMessagePopupArgs::fromJson(decoded);
    if (!args.isValid())
        return;
    // The new arguments replace the old ones whole: a field missing from the new text becomes
    // empty and does not keep its earlier value.
    _args = std::move(args);
    sync();
    _hideTimer->start(_timing.hideAfter, [this] { hidePopup(); });
    showPopup();
}

// Rebuilds colours, icons and texts from _args alone, so it can run at any time, also before the
// first arguments arrive.
void MessengerMessagePopupWindowApp::sync()
{
    const MessengerMessagePopupArgs args = _args.value_or(MessengerMessagePopupArgs{});
    if (!_loggedFirstBuild) {
        _loggedFirstBuild = true;
        _context.log().info(QStringLiteral("MessengerPopup first build"));
    }
    const ThemeData &theme = args.isDarkMode ? _context.theme().darkTheme() : _context.theme().lightTheme();
    const ThemeColors &c = theme.colors;
    // The general label rule and the subtitle rule are equally specific, so the later one wins;
    // the subtitle rule must stay below it to keep its own colour.
    setStyleSheet(QStringLiteral("#MessengerMessagePopupWindowApp { background: transparent; }"
                                 "#messengerPopupCard { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                 "#messengerPopupCard QLabel { color: %3; background: transparent; }"
                                 "QLabel#messengerPopupSubtitle { color: %4; }"
                                 "#messengerPopupClose { color: %4; border: none; background: transparent; }")
                      .arg(c.surface.name(), c.outlineVariant.name(), c.onSurface.name(), c.onSurfaceVariant.name()));

    // The test of _args matters: default arguments have no type and no partner id, which isGroup()
    // would read as a group.
    const bool group = _args && args.isGroup();
    const QString sender = args.senderName.trimmed();
    const QString title = args.conversationTitle.trimmed();
    const QString groupChat = _context.moduleText(QStringLiteral("messenger.popup.groupChat"));
    _icon->setPixmap(chat::chatIcon(group ? chat::ChatIcon::groups : chat::ChatIcon::chatBubble, c.primary, 24).pixmap(24, 24));
    _close->setIcon(lineIcon(LineIcon::close, c.onSurfaceVariant, 16));
    // The layout may not have run yet, so the width is computed from the fixed sizes: 360 - 20 -
    // 12 - 28 - 10 - 36 = 254 pixels. A change to the margins, spacing or icon size above must be
    // repeated here.
    const int textWidth = kWidth - 10 * 2 - 12 - 28 - 10 - 36;
    if (group) {
        // A group shows its title first and the sender below: title "Team" and sender "Anna" give
        // "Team" over "Von Anna". If either is blank, the group wording takes its place.
        _title->setText(elided(_title, title.isEmpty() ? groupChat : title, textWidth));
        _subtitle->setText(elided(_subtitle, sender.isEmpty() ? groupChat
                                                              : _context.moduleText(QStringLiteral("messenger.popup.from")) + sender,
                                  textWidth));
    } else {
        _title->setText(elided(_title, sender.isEmpty() ? _context.moduleText(QStringLiteral("messenger.popup.newMessage")) : sender,
                               textWidth));
        _subtitle->setText(elided(_subtitle, _context.moduleText(QStringLiteral("messenger.popup.directMessage")), textWidth));
    }
    // Two lines at most: the wrapped text is cut at the second line's end.
    const QString preview = args.preview.trimmed();
    const QFontMetrics metrics = _preview->fontMetrics();
    _preview->setFixedHeight(metrics.lineSpacing() * 2);
    // Word wrap can leave the end of the first line unused, so four average characters are held
    // back. With an average width of 7 pixels the limit is 508 - 28 = 480. The tooltip keeps the
    // uncut text.
    _preview->setText(metrics.elidedText(preview, Qt::ElideRight, textWidth * 2 - metrics.averageCharWidth() * 4));
    _preview->setToolTip(preview);
}

void MessengerMessagePopupWindowApp::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // the release that opens the chat comes here
}

void MessengerMessagePopupWindowApp::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The card is a direct child, so its geometry and the event position share coordinates. A
    // release on the transparent margin around the card, or with another button, does nothing.
    if (event->button() == Qt::LeftButton && _card->geometry().contains(event->position().toPoint()))
        fireAndForget(openChat(), _context.log(), QStringLiteral("MessengerPopup open chat"));
}

// Asks the main window to open the chat and hides the pop-up afterwards, also when the call fails
// or could not be made. Without valid arguments it returns at once and hides nothing.
QCoro::Task<> MessengerMessagePopupWindowApp::openChat()
{
    if (!_args || !_args->isValid())
        co_return;
    Mounted mounted(this);
    const MessengerMessagePopupArgs args = *_args;
    bool idOk = false;
    // isValid() only proves that the id is not blank. "12" becomes 12, while "abc" leaves idOk
    // false and the call is skipped.
    const qint64 mainWindowId = args.mainWindowId.trimmed().toLongLong(&idOk);
    engine::MultiWindow *windows = multiWindowOf(_context);
    if (windows && idOk) {
        const QVariantMap call{{QStringLiteral("company_id"), args.companyId},
                               {QStringLiteral("conversation_id"), args.conversationId},
                               {QStringLiteral("other_user_id"), args.otherUserId},
                               {QStringLiteral("title"), args.conversationTitle}};
        const QString method = QStringLiteral("messenger.openChat");
        const QVariant argument(call);
        try {
            co_await windows->invokeMethod(mainWindowId, method, argument);
        } catch (const std::exception &) { // the main window opens the chat or not; the pop-up goes either way
        }
        // The widget may have been destroyed during the awaited call, so no member may be touched
        // before this check.
        if (!mounted)
            co_return;
    }
    hidePopup();
}

void MessengerMessagePopupWindowApp::showPopup()
{
    if (engine::MultiWindow *windows = multiWindowOf(_context); windows && _ownWindowId)
        windows->showWindow(*_ownWindowId);
}

// The window is hidden, not closed: _args and the method handler remain, and a later
// "updateContext" can show it again.
void MessengerMessagePopupWindowApp::hidePopup()
{
    if (engine::MultiWindow *windows = multiWindowOf(_context); windows && _ownWindowId)
        windows->hideWindow(*_ownWindowId);
}

} // namespace palvero
