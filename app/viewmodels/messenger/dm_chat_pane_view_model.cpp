/*
 * Runs one chat pane: it opens a conversation, pages through its messages, keeps the composer with
 * its attachments and link, and sends. init() registers for bus events and queues the opening;
 * openConversation() sets _conversationId, without which paging, live messages and sending do
 * nothing. _messages runs from oldest to newest as packed CBOR, and _messageIds keeps a message
 * from being added twice. Coroutines check after a wait whether the pane still exists; those with
 * a busy flag catch an error, lower the flag and then rethrow. Scrolling that needs the updated
 * view goes through afterFrame().
 */
#include "viewmodels/messenger/dm_chat_pane_view_model.h"

#include "utils/guess_mime_type.h"

#include "engine/clipboard.h"
#include "engine/file_dialogs.h"
#include "engine/plugin_registrar.h"
#include "mervane_shared/models/json_readers.h"
#include "services/messenger/messenger_json.h"
#include "services/messenger/messenger_state.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/messenger/clipboard_attachments_io.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace palvero {

namespace {

QByteArray packMessage(const Json &message)
{
    // The vector ends with this function, so the QByteArray takes a deep copy of its bytes.
    // messageAt() is the way back.
    const std::vector<std::uint8_t> bytes = Json::to_cbor(message);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

using mervane_shared::field;
using mervane_shared::textForm;

constexpr const char *kPaneNewMessageEvent = "messenger.message.new";
constexpr const char *kPaneToggleParticipantsEvent = "ui.messenger.participants.toggle";
constexpr const char *kPanePrefillLinkEvent = "ui.messenger.composer.prefill_palvero_link";

// Tells three results apart: not readable, readable but over the limit (real size, no bytes), and
// read. Callers must check the size before the bytes, since an empty file has no bytes either.
struct PaneFileBytes {
    bool readable = false;
    qint64 size = 0;
    QByteArray bytes;
};

// Files over the limit are sized, not read.
PaneFileBytes readPaneFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > maxBytes)
        return {true, info.size(), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // An error halfway through makes the whole file unreadable, so a truncated one is never
    // attached.
    if (file.error() != QFileDevice::NoError)
        return {};
    // The size of what was really read, not the one asked for above: a file that grew past the
    // limit in between is still refused by the caller.
    const qint64 size = bytes.size();
    return {true, size, std::move(bytes)};
}

} // namespace

DmChatPaneViewModel::DmChatPaneViewModel(QString companyId, std::optional<QString> conversationId,
                                         DmChatPaneServices services, std::optional<mervane_shared::User> otherUser,
                                         QObject *parent)
    : ChangeNotifier(parent),
      _companyId(companyId.trimmed()),
      _otherUser(std::move(otherUser)),
      _services(services)
{
    // A blank id is dropped here, so a set _givenConversationId is never blank; isGroupChat() and
    // openConversation() rely on that.
    if (conversationId && !conversationId->trimmed().isEmpty())
        _givenConversationId = conversationId->trimmed();
}

DmChatPaneViewModel::~DmChatPaneViewModel()
{
    dispose();
}

bool DmChatPaneViewModel::isGroupChat() const
{
    // Another user makes it a direct chat even when a conversation id was given too.
    return !_otherUser && _givenConversationId;
}

QString DmChatPaneViewModel::otherUserId() const
{
    return _otherUser ? _otherUser->id.value_or(QString()).trimmed() : QString();
}

QString DmChatPaneViewModel::paneConversationId() const
{
    // The opened conversation wins over the given one. A direct chat started without an id gives
    // an empty string until it has been opened.
    return _conversationId.value_or(_givenConversationId.value_or(QString())).trimmed();
}

void DmChatPaneViewModel::notify()
{
    if (!_disposed)
        notifyListeners();
}

void DmChatPaneViewModel::afterFrame(std::function<void()> work)
{
    // The queued call runs on a later turn of the event loop. Qt drops it if this object is
    // destroyed first; the flag covers the time between dispose() and destruction.
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            if (!_disposed)
                work();
        },
        Qt::QueuedConnection);
}

void DmChatPaneViewModel::init()
{
    if (_initialized || _disposed)
        return;
    _initialized = true;
    const std::pair<const char *, void (DmChatPaneViewModel::*)(const Json &)> listeners[] = {
        {kPaneNewMessageEvent, &DmChatPaneViewModel::_handleWsMessage},
        {kPaneToggleParticipantsEvent, &DmChatPaneViewModel::_handleToggleParticipants},
        {kPanePrefillLinkEvent, &DmChatPaneViewModel::_handlePrefillPalveroLink},
    };
    for (const auto &[id, handler] : listeners) {
        // The event id is kept beside the handle because unregistering needs both.
        const QString requestId = QString::fromLatin1(id);
        _listeners.append({requestId, _services.events.registerListener(
                                          requestId, [this, handler](const Json &event) { (this->*handler)(event); })});
    }
    // Queued, so nothing of the opening, its notifications included, runs inside init().
    afterFrame([this] { fireAndForget(_open(), _services.log, QStringLiteral("Messenger conversation failed")); });
}

void DmChatPaneViewModel::dispose()
{
    if (_disposed)
        return;
    // Raised first, which silences notify() and queued work from here on. A pane that was never
    // initialized stops below, so it does not clear an open conversation that it did not set.
    _disposed = true;
    if (!_initialized)
        return;
    for (const auto &[id, handle] : _listeners)
        _services.events.unregisterListener(id, handle);
    _listeners.clear();
    _services.state.clearOpenConversation();
}

QCoro::Task<> DmChatPaneViewModel::openConversation()
{
    Mounted mounted(this);
    const MessengerApi api = _services.messenger.api();
    const QString other = otherUserId();
    std::optional<QString> conversation = _givenConversationId;
    if (!conversation) {
        // With neither a conversation nor another user there is nothing to open, so the pane just
        // stops loading.
        if (other.isEmpty()) {
            _loading = false;
            notify();
            co_return;
        }
        conversation = co_await api.openDm(_companyId, other);
        if (!mounted || _disposed)
            co_return;
    }
    if (!conversation || conversation->trimmed().isEmpty()) {
        _loading = false;
        notify();
        co_return;
    }
    const QString id = conversation->trimmed();
    // The shared state learns of the conversation before its messages are fetched, so the entry is
    // there even if the fetch throws; dispose() clears it.
    _services.state.setOpenConversation(_companyId, id, other);
    const QList<Json> page = co_await api.listMessages(_companyId, id);
    if (!mounted || _disposed)
        co_return;

    // Set only now that the page is here: until then live messages are turned away and cannot land
    // in the list that is cleared below.
    _conversationId = id;
    // A draft can wait under the conversation or under the other user. Whichever yields one, the
    // other entry is taken as well and dropped, so that the same draft does not turn up again
    // later.
    std::optional<Json> draft = _services.state.takePendingPalveroLinkDraft(_companyId, id);
    if (draft && !other.isEmpty())
        _services.state.takePendingPalveroLinkDraftForDm(_companyId, other);
    if (!draft && !other.isEmpty()) {
        draft = _services.state.takePendingPalveroLinkDraftForDm(_companyId, other);
        if (draft)
            _services.state.takePendingPalveroLinkDraft(_companyId, id);
    }
    if (draft)
        _setPendingPalveroLink(*draft);

    _messages.clear();
    _messageIds.clear();
    // Walked from the back, so the last entry of the page lands at index 0, where loadOlder()
    // looks for the oldest message.
    for (auto it = page.crbegin(); it != page.crend(); ++it)
        appendMessage(*it);
    _loading = false;
    // A full page only suggests that there is more. If the conversation holds exactly kPageSize
    // messages, the next request comes back empty and loadOlder() clears the flag.
    _hasMore = page.size() >= kPageSize;
    notify();
}

QCoro::Task<> DmChatPaneViewModel::_open()
{
    if (_disposed)
        co_return;
    // Participants start afresh with the conversation; without this ensureParticipantsLoaded()
    // would keep an earlier list.
    _participantsLoading = false;
    _participantsShown = false;
    _participantsLoaded = false;
    _participants.clear();

    Mounted mounted(this);
    try {
        co_await openConversation();
    } catch (...) { // the pane says so, and the error goes on to the log
        if (mounted && !_disposed) {
            _loading = false;
            notify();
        }
        throw;
    }
    if (!mounted || _disposed || !_conversationId)
        co_return;

    // Queued behind the notification of openConversation(), and before the mark-read request, so a
    // slow or failed request does not hold back focus and scrolling.
    afterFrame([this] {
        Q_EMIT composerFocusRequested();
        maybeScrollToBottom(true);
    });
    const QString id = *_conversationId;
    // An empty conversation is marked read without a message id.
    const std::optional<QString> newest =
        _messages.isEmpty() ? std::nullopt : std::optional<QString>(textForm(field(messageAt(_messages.size() - 1), "id")));
    const MessengerApi api = _services.messenger.api();
    co_await api.markRead(_companyId, id, newest);
    if (!mounted || _disposed)
        co_return;
    co_await _services.state.refreshUnreadCounts(_companyId);
}

void DmChatPaneViewModel::appendMessage(const Json &message)
{
    // A message without an id is still shown, but it cannot be recognised if it comes again.
    const QString id = textForm(field(message, "id"));
    if (!id.isEmpty())
        _messageIds.insert(id);
    _messages.append(packMessage(message));
}

Json DmChatPaneViewModel::messageAt(qsizetype index) const
{
    // Each call decodes the message anew, and the index must be in range. Code that needs one
    // message should call this instead of messages(), which decodes the whole list.
    const QByteArray &packed = _messages.at(index);
    return Json::from_cbor(packed.cbegin(), packed.cend());
}

QList<Json> DmChatPaneViewModel::messages() const
{
    QList<Json> all;
    all.reserve(_messages.size());
    for (qsizetype i = 0; i < _messages.size(); ++i)
        all.append(messageAt(i));
    return all;
}

void DmChatPaneViewModel::reportScrollMetrics(double offset, double minExtent, double maxExtent, bool attached)
{
    // Only a new offset or a change of attachment counts as scrolling. When just the extents
    // change, the figures are stored for later use but no older page is requested.
    const bool moved = offset != _scrollOffset || attached != _scrollAttached;
    _scrollOffset = offset;
    _scrollMin = minExtent;
    _scrollMax = maxExtent;
    _scrollAttached = attached;
    if (moved)
        _onScroll();
}

void DmChatPaneViewModel::_onScroll()
{
    // This can hold for many reports in a row near the top; loadOlder() turns the extra calls away
    // while one runs.
    if (_scrollAttached && _scrollOffset <= _scrollMin + kLoadOlderDistance)
        fireAndForget(loadOlder(), _services.log, QStringLiteral("Older messages could not be loaded"));
}

void DmChatPaneViewModel::maybeScrollToBottom(bool force)
{
    // Without an attached view the stored extents describe nothing on screen.
    if (!_scrollAttached)
        return;
    // A reader who has scrolled further up than kNearEndDistance is left where they are unless the
    // caller forces the jump.
    if (force || _scrollMax - _scrollOffset <= kNearEndDistance)
        Q_EMIT scrollToEndRequested();
}

QCoro::Task<> DmChatPaneViewModel::loadOlder()
{
    if (!_conversationId || _loadingOlder || !_hasMore || _messages.isEmpty())
        co_return;
    // The time of the oldest message held is the cursor for the next page; if it cannot be parsed,
    // no request is made.
    const QString createdAt = textForm(field(messageAt(0), "created_at", "createdAt")).trimmed();
    const std::optional<mervane_shared::Timestamp> before = mervane_shared::parseTimestamp(createdAt);
    if (!before)
        co_return;
    // Taken before the list grows, as the position is restored from the old extent.
    std::optional<std::pair<double, double>> remembered; // max extent, offset
    if (_scrollAttached)
        remembered = std::pair{_scrollMax, _scrollOffset};
    _loadingOlder = true;
    notify();

    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        const MessengerApi api = _services.messenger.api();
        const QList<Json> page = co_await api.listMessages(_companyId, *_conversationId, before);
        if (!mounted || _disposed)
            co_return;
        if (page.isEmpty()) {
            _hasMore = false;
            notify();
        } else {
            // Collects the unknown messages oldest first. For a page m3, m2, m1 with m3 already
            // held, this gives m1, m2; putting m2 and then m1 in front leaves m1 at index 0.
            QList<Json> older;
            for (auto it = page.crbegin(); it != page.crend(); ++it) {
                const QString id = textForm(field(*it, "id"));
                if (_messageIds.contains(id))
                    continue;
                _messageIds.insert(id);
                older.append(*it);
            }
            // In front one by one: a new list of both would copy every message already held, and
            // a long conversation holds thousands by the time its start comes.
            for (auto it = older.rbegin(); it != older.rend(); ++it)
                _messages.prepend(packMessage(*it));
            // Measured on the page and not on what was new in it, so duplicates in a full page do
            // not end the paging.
            if (page.size() < kPageSize)
                _hasMore = false;
            notify();
            if (remembered) {
                // Keeps the same messages in view once the new extent has been reported. With an
                // old extent of 1000 and offset of 50, growth to 1600 gives 1600 - 1000 + 50 =
                // 650.
                afterFrame([this, remembered] {
                    const auto [oldMax, oldOffset] = *remembered;
                    Q_EMIT jumpToOffsetRequested(std::clamp(_scrollMax - oldMax + oldOffset, 0.0, std::max(0.0, _scrollMax)));
                });
            }
        }
    } catch (...) { // passed on below, once the flag is down
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    _loadingOlder = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void DmChatPaneViewModel::_handleWsMessage(const Json &event)
{
    const Json &fields = messenger::payloadOrEvent(event);
    const QString conversation = textForm(field(fields, "conversation_id"));
    // Events for other conversations are dropped, as are those that arrive before this one is
    // open.
    if (conversation.isEmpty() || !_conversationId || conversation != *_conversationId)
        return;
    const Json &message = field(fields, "message");
    if (!message.is_object())
        return;
    const QString id = textForm(field(message, "id"));
    if (id.isEmpty())
        return;
    // The message may be here already, for example because send() appended it. It is then not
    // added again, but scrolling and marking as read still happen.
    if (!_messageIds.contains(id)) {
        appendMessage(message);
        notify();
    }
    maybeScrollToBottom();
    markReadInBackground(id);
}

void DmChatPaneViewModel::markReadInBackground(std::optional<QString> lastMessageId)
{
    if (!_conversationId)
        return;
    fireAndForget(
        [](MessengerApi api, QString company, QString conversation, std::optional<QString> last) -> QCoro::Task<> {
            co_await api.markRead(company, conversation, last);
        }(_services.messenger.api(), _companyId, *_conversationId, std::move(lastMessageId)),
        _services.log, QStringLiteral("Messenger mark-read failed"));
}

QCoro::Task<> DmChatPaneViewModel::send()
{
    // Blank text alone is nothing to send; an attachment or a link is enough without text.
    const bool hasContent = !_composerText.trimmed().isEmpty() || !_pendingAttachments.isEmpty() || _pendingLink;
    if (!_conversationId || !hasContent || _sending)
        co_return;
    // Raised before the first wait, so a second call sends nothing twice. Meanwhile attachments
    // cannot be removed and new drops and pastes are refused.
    _sending = true;
    _sendError.reset();
    notify();

    Mounted mounted(this);
    const MessengerApi api = _services.messenger.api();
    const QString company = _companyId;
    const QString conversation = *_conversationId;
    // Attachments, text and link are copied because the composer stays usable during the waits.
    // The copies later tell what was sent from what was added since.
    const QList<PendingAttachment> attachments = _pendingAttachments;
    const QString sentText = _composerText;
    const std::optional<Json> link = _pendingLink;
    std::exception_ptr failure;
    try {
        QList<Json> uploaded;
        for (const PendingAttachment &attachment : attachments) {
            std::optional<Json> stored;
            try {
                stored = co_await api.uploadAttachment(attachment.bytes, company, conversation, attachment.fileName,
                                                       attachment.mimeType);
            } catch (...) { // reported as the failed upload it is
                stored.reset();
            }
            // An upload that threw and one without a result end the same way: the whole send
            // stops, and text and attachments stay in the composer.
            if (!stored) {
                if (mounted)
                    _sendError = QString::fromLatin1(kUploadFailedText);
                throw std::runtime_error(kUploadFailedText);
            }
            uploaded.append(*stored);
            if (!mounted)
                co_return;
        }
        // A link sent without text takes its label as the message body.
        QString body = sentText;
        if (body.trimmed().isEmpty() && link)
            body = textForm(field(*link, "label")).trimmed();
        std::optional<Json> message;
        try {
            message = co_await api.sendMessage(company, conversation, body, link, uploaded);
        } catch (...) { // shown on the pane, then passed on to the log
            if (mounted)
                _sendError = QString::fromLatin1(kSendFailedText);
            throw;
        }
        if (!mounted || _disposed)
            co_return;
        // No message in the reply shows the error without throwing, and the composer keeps its
        // content.
        if (!message) {
            _sendError = QString::fromLatin1(kSendFailedText);
        } else {
            // The bus may have delivered the message before this reply came, in which case it is
            // in the list already.
            const QString id = textForm(field(*message, "id"));
            if (id.isEmpty() || !_messageIds.contains(id))
                appendMessage(*message);
            // What was typed while the send ran stays in the composer.
            if (_composerText.startsWith(sentText)) {
                // If "hello" was sent and the composer now holds "hello you", " you" remains. Text
                // changed at its start no longer matches and is kept whole. The selection of -1
                // makes insertIntoComposer() append at the end.
                _composerText.remove(0, sentText.size());
                _selectionStart = _selectionEnd = -1;
                Q_EMIT composerChanged();
            }
            // Matched by id, so an attachment whose file was still being read when the send began
            // stays pending.
            _pendingAttachments.removeIf([&attachments](const PendingAttachment &pending) {
                return std::any_of(attachments.cbegin(), attachments.cend(),
                                   [&pending](const PendingAttachment &sent) { return sent.id == pending.id; });
            });
            // A link that a prefill event put in place during the send differs from the sent one
            // and is kept.
            if (_pendingLink == link)
                _pendingLink.reset();
            _emojiPickerOpen = false;
            notify();
            afterFrame([this] { maybeScrollToBottom(true); });
        }
    } catch (...) { // passed on below, once the flag is down
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    _sending = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

bool DmChatPaneViewModel::refuseTooLarge(const QString &name, qint64 size)
{
    // The limit itself is allowed. True means refused, with the error already set and shown, so
    // callers only have to skip the file.
    if (size <= kMaxAttachmentBytes)
        return false;
    _sendError = QStringLiteral("File too large (max. 25 MB): ") + name;
    notify();
    return true;
}

void DmChatPaneViewModel::addBytesAsPending(const QByteArray &bytes, const QString &name)
{
    // Empty content is dropped without an error.
    if (bytes.isEmpty())
        return;
    const QString trimmed = name.trimmed();
    const QString fileName = trimmed.isEmpty() ? QStringLiteral("file") : trimmed;
    if (refuseTooLarge(fileName, bytes.size()))
        return;
    // Ids count up and are not reused within the pane, so removing one entry never hits another.
    _pendingAttachments.append({_nextAttachmentId++, bytes, fileName, guessMimeType(fileName)});
    notify();
}

QCoro::Task<> DmChatPaneViewModel::addDropFiles(QStringList paths)
{
    if (_sending)
        co_return;
    Mounted mounted(this);
    for (const QString &path : std::as_const(paths)) {
        // Read on a pool thread to keep the GUI responsive, one file after the other, so the
        // attachments keep the order of the drop.
        const PaneFileBytes file = co_await QtConcurrent::run(&readPaneFile, path, kMaxAttachmentBytes);
        if (!mounted || _disposed)
            co_return;
        // An unreadable file ends the loop: those before it stay attached, those after it are not
        // looked at. A file that is too large is only skipped.
        if (!file.readable)
            throw std::runtime_error("Could not read dropped file " + QFileInfo(path).fileName().toStdString());
        if (refuseTooLarge(QFileInfo(path).fileName(), file.size))
            continue;
        if (!file.bytes.isEmpty())
            addBytesAsPending(file.bytes, QFileInfo(path).fileName());
    }
}

QCoro::Task<> DmChatPaneViewModel::openAttachmentPicker()
{
    auto *dialogs = _services.registrar
                        ? _services.registrar->plugin<engine::FileDialogs>(engine::FileDialogs::pluginName())
                        : nullptr;
    // Without a registrar or the dialog plugin the call does nothing.
    if (!dialogs)
        co_return;
    Mounted mounted(this);
    const std::optional<QString> path = co_await dialogs->getOpenPath({});
    if (!mounted || _disposed || !path)
        co_return;
    const PaneFileBytes file = co_await QtConcurrent::run(&readPaneFile, *path, kMaxAttachmentBytes);
    if (!mounted || _disposed)
        co_return;
    if (!file.readable)
        throw std::runtime_error("Could not read chosen file " + QFileInfo(*path).fileName().toStdString());
    if (!refuseTooLarge(QFileInfo(*path).fileName(), file.size) && !file.bytes.isEmpty())
        addBytesAsPending(file.bytes, QFileInfo(*path).fileName());
}

QCoro::Task<> DmChatPaneViewModel::pasteAttachmentsFromClipboardIfAny()
{
    if (_sending)
        co_return;
    auto *clipboard = _services.registrar
                          ? _services.registrar->plugin<engine::Clipboard>(engine::Clipboard::pluginName())
                          : nullptr;
    Mounted mounted(this);
    const QList<ClipboardAttachment> found =
        co_await getClipboardAttachments(clipboard, _services.clock, kMaxAttachmentBytes);
    if (!mounted || _disposed || found.isEmpty())
        co_return;
    bool added = false;
    for (const ClipboardAttachment &entry : found) {
        if (entry.tooLarge || entry.bytes.size() > kMaxAttachmentBytes) {
            // An entry marked tooLarge has no bytes to measure, so one byte over the limit stands
            // in for its size and makes the refusal certain.
            refuseTooLarge(entry.name, kMaxAttachmentBytes + 1);
            continue;
        }
        // Added directly, not through addBytesAsPending(), which would guess the MIME type again
        // from the name and notify once per entry.
        _pendingAttachments.append({_nextAttachmentId++, entry.bytes, entry.name, entry.mimeType});
        added = true;
    }
    if (added)
        notify();
}

void DmChatPaneViewModel::removePendingAttachment(quint64 attachmentId)
{
    // The attachments are fixed while a send is uploading them.
    if (_sending)
        return;
    const auto removed = _pendingAttachments.removeIf(
        [attachmentId](const PendingAttachment &entry) { return entry.id == attachmentId; });
    if (removed > 0)
        notify();
}

void DmChatPaneViewModel::setDraggingOver(bool value)
{
    if (_draggingOver == value)
        return;
    _draggingOver = value;
    notify();
}

void DmChatPaneViewModel::clearPendingPalveroLink()
{
    if (!_pendingLink)
        return;
    _pendingLink.reset();
    notify();
}

void DmChatPaneViewModel::toggleEmojiPicker()
{
    if (_sending)
        return;
    _emojiPickerOpen = !_emojiPickerOpen;
    notify();
}

void DmChatPaneViewModel::closeEmojiPicker()
{
    if (!_emojiPickerOpen)
        return;
    _emojiPickerOpen = false;
    notify();
}

void DmChatPaneViewModel::setComposer(const QString &text, int selectionStart, int selectionEnd)
{
    // No composerChanged here: that signal announces changes made on this side, by
    // insertIntoComposer() and send().
    _composerText = text;
    _selectionStart = selectionStart;
    _selectionEnd = selectionEnd;
}

void DmChatPaneViewModel::insertIntoComposer(const QString &text)
{
    const int length = int(_composerText.size());
    int start = _selectionStart;
    int end = _selectionEnd;
    // A negative position means no known cursor, so the text goes to the end.
    if (start < 0 || end < 0)
        start = end = length;
    // setComposer() stores positions unchecked, so they are brought into range and order first.
    // For "hello" with a selection from 4 back to 1, inserting "X" replaces "ell", gives "hXo" and
    // leaves the cursor at 2.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start > end)
        std::swap(start, end);
    _composerText.replace(start, end - start, text);
    _selectionStart = _selectionEnd = start + int(text.size());
    Q_EMIT composerChanged();
    Q_EMIT composerFocusRequested();
}

QCoro::Task<> DmChatPaneViewModel::ensureParticipantsLoaded()
{
    const QString conversation = paneConversationId();
    // Only group chats have a list to load, and a loaded or running one is not requested again.
    if (!isGroupChat() || _participantsLoaded || _participantsLoading || conversation.isEmpty())
        co_return;
    _participantsLoading = true;
    notify();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        const MessengerApi api = _services.messenger.api();
        const QList<Json> participants = co_await api.listConversationParticipants(_companyId, conversation);
        if (!mounted || _disposed)
            co_return;
        _participants = participants;
        // Set on success only, so after a failure the next time the list is shown tries again.
        _participantsLoaded = true;
    } catch (...) { // passed on below, once the flag is down
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    _participantsLoading = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void DmChatPaneViewModel::_handleToggleParticipants(const Json &event)
{
    if (!isGroupChat())
        return;
    const Json &fields = messenger::payloadOrEvent(event);
    const QString company = textForm(field(fields, "company_id")).trimmed();
    // The event reaches every listening pane; only the one with the same company and conversation
    // reacts.
    if (company.isEmpty() || company != _companyId)
        return;
    const QString conversation = textForm(field(fields, "conversation_id")).trimmed();
    const QString pane = paneConversationId();
    if (conversation.isEmpty() || pane.isEmpty() || conversation != pane)
        return;
    _participantsShown = !_participantsShown;
    notify();
    // Hiding the list needs no data. The request runs in the background, so the list is shown
    // before its entries arrive.
    if (_participantsShown)
        fireAndForget(ensureParticipantsLoaded(), _services.log, QStringLiteral("Participants could not be loaded"));
}

void DmChatPaneViewModel::_handlePrefillPalveroLink(const Json &event)
{
    const Json &fields = messenger::payloadOrEvent(event);
    const QString company = textForm(field(fields, "company_id")).trimmed();
    if (company.isEmpty() || company != _companyId)
        return;
    const QString requested = textForm(field(fields, "conversation_id")).trimmed();
    const QString pane = paneConversationId();
    const QString other = otherUserId();
    const bool direct = _otherUser && !other.isEmpty();
    std::optional<Json> draft;
    // The draft stored for the conversation comes first. Its twin under the other user is taken
    // along, as in openConversation().
    if (!requested.isEmpty() && !pane.isEmpty() && requested == pane) {
        draft = _services.state.takePendingPalveroLinkDraft(_companyId, requested);
        if (draft && direct)
            _services.state.takePendingPalveroLinkDraftForDm(_companyId, other);
    }
    // A direct chat may not know its conversation id yet, so its draft is also looked for under
    // the other user.
    if (!draft && direct) {
        draft = _services.state.takePendingPalveroLinkDraftForDm(_companyId, other);
        if (draft && !requested.isEmpty())
            _services.state.takePendingPalveroLinkDraft(_companyId, requested);
    }
    if (draft)
        _setPendingPalveroLink(*draft);
}

void DmChatPaneViewModel::_setPendingPalveroLink(const Json &draft)
{
    // A draft of another type leaves the present link as it was; a fitting one replaces it.
    if (textForm(field(draft, "type")).trimmed() != QLatin1String("palvero_link"))
        return;
    _pendingLink = draft;
    notify();
    afterFrame([this] { Q_EMIT composerFocusRequested(); });
}

QCoro::Task<std::optional<DownloadedAttachment>> DmChatPaneViewModel::downloadAttachment(QString attachmentId)
{
    // Hands on the service's task without being a coroutine itself, so nothing here touches the
    // pane once the call has returned.
    return _services.messenger.downloadAttachment(std::move(attachmentId));
}

QString DmChatPaneViewModel::guessMimeType(const QString &fileName)
{
    // The namespace is needed: the bare name would find this method and call itself without end.
    return palvero::guessMimeType(fileName);
}

} // namespace palvero
