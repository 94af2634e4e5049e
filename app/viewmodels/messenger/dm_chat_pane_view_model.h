#pragma once

#include "global/event_dispatcher.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/user.h"
#include "services/messenger/messenger_service.h"
#include "toolkit/change_notifier.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace palvero::engine {
class PluginRegistrar;
}

namespace palvero {

class Clock;
class MessengerState;
class SessionLog;

/// A file waiting in the composer. Entries are told apart by `id` alone, never by content.
struct PendingAttachment {
    quint64 id = 0;
    QByteArray bytes;
    QString fileName;
    QString mimeType;
};

/// What a chat pane uses besides its conversation.
struct DmChatPaneServices {
    MessengerState &state;
    MessengerService &messenger;
    EventDispatcher &events;
    /// The file-dialog and clipboard plug-ins; none disables picking and pasting.
    engine::PluginRegistrar *registrar;
    const Clock &clock;
    SessionLog &log;
};

/**
 * The state of one open conversation of the messenger panel: a direct one with a colleague or a
 * group. It opens the conversation, pages older messages in while the list is scrolled up, keeps
 * the list at its end, appends the messages that arrive as events (each id once), marks the
 * conversation read, and runs the composer: text and selection, attachments, a pending in-app
 * link, the emoji picker. A group's participants load once, on request.
 *
 * It holds no widget: the view reports the list's scroll metrics (`reportScrollMetrics`) and
 * follows `scrollToEndRequested`, `jumpToOffsetRequested`, `composerFocusRequested` and
 * `composerChanged`. The view calls the asynchronous operations through `fireAndForget`.
 */
class DmChatPaneViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;
    static constexpr double kNearEndDistance = 120;
    static constexpr double kLoadOlderDistance = 40;
    static constexpr int kScrollToEndMs = 200;
    /// A larger file would be read and Base64-encoded whole.
    static constexpr qint64 kMaxAttachmentBytes = 25 * 1024 * 1024;

    static constexpr const char *kOpenFailedText = "Could not open conversation.";
    static constexpr const char *kUploadFailedText = "Attachment upload failed";
    static constexpr const char *kSendFailedText = "Message could not be sent.";

    DmChatPaneViewModel(QString companyId, std::optional<QString> conversationId, DmChatPaneServices services,
                        std::optional<mervane_shared::User> otherUser, QObject *parent = nullptr);
    ~DmChatPaneViewModel() override;

    /// Once: the bus listeners, then the opening after the frame.
    void init();
    void dispose();
    bool isDisposed() const { return _disposed; }

    const QString &companyId() const { return _companyId; }
    const std::optional<mervane_shared::User> &otherUser() const { return _otherUser; }
    bool isGroupChat() const;
    bool isLoading() const { return _loading; }
    /// The opening ended without a conversation.
    bool openFailed() const { return !_loading && !_conversationId; }
    const std::optional<QString> &conversationId() const { return _conversationId; }
    qsizetype messageCount() const { return _messages.size(); }
    /// One message, oldest first; what a row of the list reads.
    Json messageAt(qsizetype index) const;
    /// Every message, oldest first, as a copy: each decoded, so not for a long conversation's rows.
    QList<Json> messages() const;
    bool isLoadingOlder() const { return _loadingOlder; }
    bool hasMore() const { return _hasMore; }
    bool isSending() const { return _sending; }
    /// Why the last send or attachment did not go through; none after a good send.
    const std::optional<QString> &sendError() const { return _sendError; }
    const QList<PendingAttachment> &pendingAttachments() const { return _pendingAttachments; }
    const std::optional<Json> &pendingLink() const { return _pendingLink; }
    bool isDraggingOver() const { return _draggingOver; }
    bool isEmojiPickerOpen() const { return _emojiPickerOpen; }
    bool participantsLoading() const { return _participantsLoading; }
    bool participantsShown() const { return _participantsShown; }
    bool participantsLoaded() const { return _participantsLoaded; }
    const QList<Json> &participants() const { return _participants; }

    // The composer: the view mirrors its field into these and follows `composerChanged`.
    const QString &composerText() const { return _composerText; }
    int selectionStart() const { return _selectionStart; }
    int selectionEnd() const { return _selectionEnd; }
    /// -1 for both: no selection.
    void setComposer(const QString &text, int selectionStart = -1, int selectionEnd = -1);
    void insertIntoComposer(const QString &text);

    /// The list's scroll position as laid out; `attached` false while the list is not shown.
    void reportScrollMetrics(double offset, double minExtent, double maxExtent, bool attached = true);
    void maybeScrollToBottom(bool force = false);

    QCoro::Task<> loadOlder();
    QCoro::Task<> send();
    QCoro::Task<> addDropFiles(QStringList paths);
    void addBytesAsPending(const QByteArray &bytes, const QString &name);
    QCoro::Task<> openAttachmentPicker();
    QCoro::Task<> pasteAttachmentsFromClipboardIfAny();
    void removePendingAttachment(quint64 attachmentId);
    void setDraggingOver(bool value);
    void clearPendingPalveroLink();
    void toggleEmojiPicker();
    void closeEmojiPicker();
    QCoro::Task<> ensureParticipantsLoaded();
    QCoro::Task<std::optional<DownloadedAttachment>> downloadAttachment(QString attachmentId);

    /// The MIME type by the name's last extension; "application/octet-stream" when unknown.
    static QString guessMimeType(const QString &fileName);

Q_SIGNALS:
    /// Animate to the end of the list (kScrollToEndMs, ease-out).
    void scrollToEndRequested();
    /// Jump without animation, e.g. to keep the visible messages in place after a prepend.
    void jumpToOffsetRequested(double offset);
    void composerFocusRequested();
    /// The model changed the composer's text or selection itself.
    void composerChanged();

private:
    QCoro::Task<> _open();
    QCoro::Task<> openConversation();
    void _handleWsMessage(const Json &event);
    void _handleToggleParticipants(const Json &event);
    void _handlePrefillPalveroLink(const Json &event);
    void _setPendingPalveroLink(const Json &draft);
    void _onScroll();
    void afterFrame(std::function<void()> work);
    void notify();
    QString otherUserId() const;
    QString paneConversationId() const;
    void appendMessage(const Json &message);
    bool refuseTooLarge(const QString &name, qint64 size);
    void markReadInBackground(std::optional<QString> lastMessageId);

    QString _companyId;
    std::optional<mervane_shared::User> _otherUser;
    std::optional<QString> _givenConversationId;
    DmChatPaneServices _services;
    QList<std::pair<QString, EventDispatcher::ListenerHandle>> _listeners;

    bool _participantsLoading = false;
    bool _participantsShown = false;
    bool _participantsLoaded = false;
    QList<Json> _participants;
    bool _initialized = false;
    bool _disposed = false;
    bool _loading = true;
    std::optional<QString> _conversationId;
    /// Each message in its binary JSON form: a long conversation holds thousands, and a decoded
    /// one takes two to three times the room.
    QList<QByteArray> _messages;
    QSet<QString> _messageIds;
    QString _composerText;
    int _selectionStart = -1;
    int _selectionEnd = -1;
    bool _sending = false;
    std::optional<QString> _sendError;
    QList<PendingAttachment> _pendingAttachments;
    quint64 _nextAttachmentId = 1;
    std::optional<Json> _pendingLink;
    bool _draggingOver = false;
    bool _emojiPickerOpen = false;
    bool _loadingOlder = false;
    bool _hasMore = true;

    bool _scrollAttached = false;
    double _scrollOffset = 0;
    double _scrollMin = 0;
    double _scrollMax = 0;
};

} // namespace palvero
