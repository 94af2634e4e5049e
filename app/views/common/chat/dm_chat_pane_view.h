#pragma once

#include "mervane_shared/json.h"
#include "views/common/chat/chat_message_bubble.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace palvero {

class ChatComposer;
class ChatMessageList;
class DmChatPaneViewModel;
class EngineContext;

/**
 * The open conversation of the messenger panel over its `DmChatPaneViewModel`: a group's
 * participants, the messages with link cards, attachment tiles and times, and the composer.
 * Files dropped anywhere on it become attachments while it is not sending.
 */
class DmChatPaneView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCopiedMessageMs = 4000;
    static constexpr int kSavedMessageMs = 3000;
    static constexpr int kSendErrorMessageMs = 4000;

    DmChatPaneView(EngineContext &context, DmChatPaneViewModel &model, QWidget *parent = nullptr);
    ~DmChatPaneView() override;

    ChatMessageList &messageList() const { return *_list; }
    ChatComposer &composer() const { return *_composer; }

    QCoro::Task<> downloadAttachment(Json attachment);
    QCoro::Task<> previewAttachment(Json attachment);
    void openPalveroLocation(const QUrl &location);
    QCoro::Task<> copyPalveroLink(std::optional<QUrl> href, QUrl location);
    QCoro::Task<> openInBrowser(std::optional<QUrl> href, QUrl location);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString text(const char *key) const;
    void sync();
    void syncState();
    void syncRows();
    bool syncRowsAroundHeld();
    void syncParticipants();
    QWidget *buildRow(int row, QWidget *parent);
    QString myUserId() const;
    chat::BubbleStyle bubbleStyle() const;
    void applyListColours();
    void start(QCoro::Task<> task, const QString &what);

    EngineContext &_context;
    DmChatPaneViewModel &_model;
    QStackedWidget *_stack = nullptr;
    QLabel *_openFailed = nullptr;
    QWidget *_participants = nullptr;
    ChatMessageList *_list = nullptr;
    ChatComposer *_composer = nullptr;
    QWidget *_dropOverlay = nullptr;
    QStringList _rowKeys;
    QString _rowsUserId;
    QString _participantsKey;
    std::optional<QString> _lastSendError;
    bool _pressFilterInstalled = false;
    bool _syncing = false;
    chat::BubbleStyle _bubbleStyle;
};

} // namespace palvero
