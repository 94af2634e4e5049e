#pragma once

#include "views/desktop/messenger/messenger_message_popup_args.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace palvero {

class EngineContext;
class OneShotTimer;

/**
 * The root of the message pop-up's own engine: shows the sender, conversation and preview it is
 * given (at start, by the window's arguments and by "updateContext"), hides itself 8 s after the
 * last one, and on a click asks the main window to open the chat.
 */
class MessengerMessagePopupWindowApp final : public QFrame {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds hideAfter{8000};
        std::chrono::milliseconds ownWindowRetry{50};
        int ownWindowAttempts = 20;
    };

    MessengerMessagePopupWindowApp(EngineContext &context, QString initialArgs, Timing timing, QWidget *parent = nullptr);
    MessengerMessagePopupWindowApp(EngineContext &context, QString initialArgs, QWidget *parent = nullptr)
        : MessengerMessagePopupWindowApp(context, std::move(initialArgs), Timing{}, parent)
    {
    }
    ~MessengerMessagePopupWindowApp() override;

    const std::optional<MessengerMessagePopupArgs> &args() const { return _args; }
    /// Takes an argument text; blank, undecodable or invalid ones change nothing.
    void applyArgsText(const QString &text);
    QCoro::Task<> openChat();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> setUpWindow();
    void sync();
    void hidePopup();
    void showPopup();
    void placeWindow();

    EngineContext &_context;
    QString _initialArgs;
    Timing _timing;
    std::optional<MessengerMessagePopupArgs> _args;
    std::unique_ptr<OneShotTimer> _hideTimer;
    std::optional<qint64> _ownWindowId;
    bool _loggedFirstBuild = false;

    QFrame *_card = nullptr;
    QLabel *_icon = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_preview = nullptr;
    QToolButton *_close = nullptr;
};

} // namespace palvero
