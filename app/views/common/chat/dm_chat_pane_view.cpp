/*
 * Shows one conversation and keeps it in step with its view model. A change in the model runs
 * sync(), which updates the visible page, participants, message rows, composer and drop overlay,
 * and then reports the scroll position back once. `_rowKeys` mirrors the rows of the list, with an
 * extra first key while older messages load; syncRows compares it with the model and tells the
 * list only what changed. The list in turn calls buildRow for rows it needs. Clicks in a row start
 * coroutines, which check after a wait that the pane still exists before touching it.
 */
#include "views/common/chat/dm_chat_pane_view.h"
#include "views/common/chat/chat_message_bubble.h"

#include "engine/clipboard.h"
#include "engine/plugin_registrar.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "mervane_shared/models/json_readers.h"
#include "routes/app_router.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/navigator.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "utils/open_external_url.h"
#include "utils/save_bytes_to_user_location.h"
#include "utils/session_log.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "viewmodels/shell/app_shell_rules.h"
#include "views/common/chat/attachment_preview_dialog.h"
#include "views/common/chat/chat_composer.h"
#include "views/common/chat/chat_message_list.h"
#include "views/common/chat/chat_message_rules.h"

#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <chrono>

namespace palvero {

namespace {

using mervane_shared::field;
using mervane_shared::textForm;

// Stands for the loading row in `_rowKeys`. The leading control character keeps it apart from
// ordinary message ids and from the "\x02" keys made for messages without an id.
const QString kLoadingOlderKey = QStringLiteral("\x01older");

/// The tint and card while files are dragged over the pane; it lets every event through.
class ChatDropOverlay final : public QWidget {
public:
    ChatDropOverlay(QString text, QWidget *parent) : QWidget(parent), _text(std::move(text))
    {
        setObjectName(QStringLiteral("chatDropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors colors = themeColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = colors.primary;
        tint.setAlphaF(0.08);
        painter.fillRect(rect(), tint);
        painter.setPen(QPen(colors.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen two pixels wide is drawn half on either side of its line; moving the line in by
        // one keeps the whole border inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QFontMetrics metrics(font());
        // Leaves 20 pixels beside the text on each side and 14 above and below: a text 100 wide
        // gets a card of 140.
        const QRect card = QRect(0, 0, metrics.horizontalAdvance(_text) + 40, metrics.height() + 28);
        QRect placed = card;
        placed.moveCenter(rect().center());
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(colors.surface);
        painter.drawRoundedRect(placed, 12, 12);
        painter.setPen(colors.onSurface);
        painter.drawText(placed, Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// Identifies a message when rows are compared. With an id the key stays the same whatever else
// changes in the message; without one it is a hash of the content, so a changed content counts as
// a different row.
QString messageKey(const Json &message)
{
    const QString id = textForm(field(message, "id")).trimmed();
    return id.isEmpty() ? QStringLiteral("\x02") + QString::number(qHash(QString::fromStdString(message.dump())), 16) : id;
}

QString displayNameFromRow(const Json &row)
{
    // The outer trim removes the joining space when one of the names is missing, and leaves an
    // empty string when both are.
    const QString name = (textForm(field(row, "firstname")).trimmed() + QLatin1Char(' ')
                          + textForm(field(row, "lastname")).trimmed())
                             .trimmed();
    if (!name.isEmpty())
        return name;
    const QString email = textForm(field(row, "email")).trimmed();
    return email.isEmpty() ? QStringLiteral("User") : email;
}

// Takes the first letters of the first two words, so "anna b c" gives "AB". The final cut is
// needed because upper-casing can lengthen text: "ß" becomes "SS".
QString initialsFromName(const QString &name)
{
    const QStringList parts = name.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("U");
    QString initials = parts.first().left(1);
    if (parts.size() >= 2)
        initials += parts.at(1).left(1);
    return initials.toUpper().left(2);
}

QLabel *paneAvatar(const QString &initials, QWidget *parent)
{
    auto *label = new QLabel(initials, parent);
    label->setObjectName(QStringLiteral("chatParticipantAvatar"));
    label->setFixedSize(28, 28);
    label->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed size of 28, which makes the label a circle.
    label->setStyleSheet(QStringLiteral("border-radius: 14px; background: palette(midlight); font-weight: bold;"));
    return label;
}

} // namespace

DmChatPaneView::DmChatPaneView(EngineContext &context, DmChatPaneViewModel &model, QWidget *parent)
    : QWidget(parent), _context(context), _model(model)
{
    setObjectName(QStringLiteral("DmChatPaneView"));
    setAcceptDrops(true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    root->addWidget(_stack);

    auto *loading = new QWidget(_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(loading), 0, Qt::AlignCenter);
    // The order of adding matters: syncState selects the pages by index, with loading at 0, the
    // failure at 1 and the conversation at 2.
    _stack->addWidget(loading);

    _openFailed = new QLabel(text("messenger.pane.openFailed"), _stack);
    _openFailed->setObjectName(QStringLiteral("chatOpenFailed"));
    _openFailed->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_openFailed);

    auto *content = new QWidget(_stack);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    _participants = new QFrame(content);
    _participants->setObjectName(QStringLiteral("chatParticipants"));
    _participants->setAttribute(Qt::WA_StyledBackground);
    _participants->setStyleSheet(
        QStringLiteral("#chatParticipants { border: 1px solid palette(mid); border-radius: 10px; margin: 8px; }"));
    // Stays empty for now; syncParticipants fetches this layout and relies on its being there.
    new QVBoxLayout(_participants);
    _participants->hide();
    contentLayout->addWidget(_participants);
    _list = new ChatMessageList([this](int row, QWidget *parent) { return buildRow(row, parent); }, content);
    _list->setObjectName(QStringLiteral("chatMessageList"));
    contentLayout->addWidget(_list, 1);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    contentLayout->addWidget(divider);
    _composer = new ChatComposer(
        _model, [this](const char *key) { return text(key); }, _context.log(), content);
    contentLayout->addWidget(_composer);
    _stack->addWidget(content);

    // Belongs to the pane rather than to a page, so it can cover whichever page is shown. No
    // layout manages it; resizeEvent gives it its size.
    _dropOverlay = new ChatDropOverlay(text("messenger.pane.dropHere"), this);

    // While sync() runs, the list passes through intermediate positions. Those are held back here,
    // and sync() reports the final one itself.
    connect(_list, &ChatMessageList::metricsChanged, this, [this](int offset, int max) {
        if (!_syncing)
            _model.reportScrollMetrics(offset, 0, max, _list->isVisible());
    });
    connect(&_model, &DmChatPaneViewModel::scrollToEndRequested, this,
            [this] { _list->scrollToEnd(DmChatPaneViewModel::kScrollToEndMs); });
    connect(&_model, &DmChatPaneViewModel::jumpToOffsetRequested, this,
            [this](double offset) { _list->jumpTo(int(offset)); });
    connect(&_model, &ChangeNotifier::changed, this, &DmChatPaneView::sync);
    // The user id decides which messages count as own, so rows are compared again only if it
    // differs from the one they were built for.
    connect(&_context.session(), &ChangeNotifier::changed, this, [this] {
        if (myUserId() != _rowsUserId)
            syncRows();
    });
    // Rows receive the style when they are built, so after a theme change they are all built anew.
    // The colours have to be renewed first, or the new rows would take the old ones.
    connect(&_context.theme(), &ChangeNotifier::changed, this, [this] {
        applyListColours();
        _composer->applyIcons();
        _list->resetRows(_list->rowCount());
    });
    // The colours come first because sync() may already build rows with them.
    applyListColours();
    sync();
}

// The filter is installed on the application, not on the pane, so it is taken off here, before the
// list it looks at is destroyed.
DmChatPaneView::~DmChatPaneView()
{
    if (_pressFilterInstalled)
        qApp->removeEventFilter(this);
}

QString DmChatPaneView::text(const char *key) const
{
    return _context.moduleText(QString::fromLatin1(key));
}

chat::BubbleStyle DmChatPaneView::bubbleStyle() const
{
    return _bubbleStyle;
}

void DmChatPaneView::applyListColours()
{
    const ThemeColors colors = themeColorsOf(this);
    _bubbleStyle = {colors.primary,        colors.onPrimary, colors.surfaceContainerHigh, colors.onSurface,
                    colors.outlineVariant, colors.primary,   colors.onSurfaceVariant,     {}};
    // The sheet is made from the colours just assigned, so it can only be filled in a second step.
    _bubbleStyle.sheet = chat::messageListStyleSheet(_bubbleStyle);
    // Once on the list rather than on every row: rows are made under it while the wheel turns, and
    // a sheet of their own is parsed and matched again for each of them.
    _list->viewport()->setStyleSheet(_bubbleStyle.sheet);
}

// Empty when nobody is signed in or the user has no id; isOwnMessage then treats no message as
// own.
QString DmChatPaneView::myUserId() const
{
    const auto &user = _context.session().user();
    return user ? user->id.value_or(QString()).trimmed() : QString();
}

// Nobody waits for the task, so a failure the user should see has to be shown inside the task
// itself, as downloadAttachment does.
void DmChatPaneView::start(QCoro::Task<> task, const QString &what)
{
    fireAndForget(std::move(task), _context.log(), what);
}

void DmChatPaneView::sync()
{
    // The list reports where it stands once the pane is in its new state, not on the way there.
    _syncing = true;
    syncState();
    _syncing = false;
    _model.reportScrollMetrics(_list->offset(), 0, _list->maxOffset(), _list->isVisible());
}

void DmChatPaneView::syncState()
{
    // Loading takes precedence over a failed opening. The parts below are synced whichever page is
    // in front, so the conversation is up to date when it appears.
    if (_model.isLoading())
        _stack->setCurrentIndex(0);
    else if (_model.openFailed())
        _stack->setCurrentIndex(1);
    else
        _stack->setCurrentIndex(2);
    syncParticipants();
    syncRows();
    _composer->sync();
    _dropOverlay->setVisible(_model.isDraggingOver());
    _dropOverlay->raise();

    const bool pickerOpen = _model.isEmojiPickerOpen();
    // Acts only on a change of state, so the filter is installed once per opening of the picker,
    // however often the pane syncs in between.
    if (pickerOpen != _pressFilterInstalled) {
        if (pickerOpen)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
        _pressFilterInstalled = pickerOpen;
    }

    const std::optional<QString> &error = _model.sendError();
    // The same error is not announced again by later syncs. Once the model has cleared it,
    // `_lastSendError` is cleared too, and an identical text shows again.
    if (error && error != _lastSendError)
        showSnack(this, *error, std::chrono::milliseconds(kSendErrorMessageMs));
    _lastSendError = error;
}

// Returns true when the rows are up to date, false when syncRows has to compare everything.
// `_rowKeys` must not be empty.
bool DmChatPaneView::syncRowsAroundHeld()
{
    // Messages come in front (older pages) and at the end (new ones): while the rows held are
    // still there as one block, only the messages around it are keyed, not the whole conversation.
    const qsizetype count = _model.messageCount();
    const int oldLoading = _rowKeys.first() == kLoadingOlderKey ? 1 : 0;
    const qsizetype held = _rowKeys.size() - oldLoading;
    // With only the loading row held there is nothing to look for, and fewer messages than before
    // mean some were removed; both need the full comparison.
    if (held == 0 || count < held)
        return false;
    const QString &firstHeld = _rowKeys.at(oldLoading);
    const qsizetype most = count - held;
    qsizetype front = 0;
    // Looks for the first held message. It can stand at `most` at the latest, since the whole
    // block has to fit behind it.
    while (front <= most && messageKey(_model.messageAt(front)) != firstHeld)
        ++front;
    // Only the two ends of the block are compared. The rows between are taken as unchanged, so
    // this shortcut relies on messages arriving around the block, not being exchanged within it.
    if (front > most || messageKey(_model.messageAt(front + held - 1)) != _rowKeys.last())
        return false;
    // With 50 rows held, 72 messages now and the block found at 20, two new messages follow it.
    const qsizetype back = count - front - held;
    const int newLoading = _model.isLoadingOlder() ? 1 : 0;
    if (front == 0 && back == 0 && newLoading == oldLoading)
        return true;
    QStringList keys;
    keys.reserve(count + 1);
    if (newLoading)
        keys << kLoadingOlderKey;
    for (qsizetype i = 0; i < front; ++i)
        keys << messageKey(_model.messageAt(i));
    keys.append(_rowKeys.mid(oldLoading));
    for (qsizetype i = front + held; i < count; ++i)
        keys << messageKey(_model.messageAt(i));
    // Replaced before the list is told, because buildRow reads the first key to map a row to its
    // message.
    _rowKeys = std::move(keys);
    // A loading row present before and after is left alone. If it goes as 20 older messages
    // arrive, the call is replaceRows(0, 1, 20); if it stays, it is replaceRows(1, 0, 20).
    const int common = std::min(oldLoading, newLoading);
    if (front > 0 || newLoading != oldLoading)
        _list->replaceRows(common, oldLoading - common, newLoading - common + int(front));
    // The position already counts the rows inserted in front, so this call has to come second.
    // With 20 in front, 50 held and no loading row, the new ones go in at 70.
    if (back > 0)
        _list->replaceRows(newLoading + int(front + held), 0, int(back));
    return true;
}

void DmChatPaneView::syncRows()
{
    const QString me = myUserId();
    if (me == _rowsUserId && !_rowKeys.isEmpty() && syncRowsAroundHeld())
        return;
    QStringList keys;
    if (_model.isLoadingOlder())
        keys << kLoadingOlderKey;
    for (qsizetype i = 0; i < _model.messageCount(); ++i)
        keys << messageKey(_model.messageAt(i));
    // Another user can turn own messages into foreign ones under unchanged keys, so comparing keys
    // is not enough and every row is reset. The id is stored first because buildRow reads it.
    if (me != _rowsUserId) {
        _rowsUserId = me;
        _rowKeys = keys;
        _list->resetRows(int(keys.size()));
        return;
    }
    if (keys == _rowKeys)
        return;
    // Only the changed middle is rebuilt: rows paged in above, appended below, the loading row.
    const qsizetype shorter = std::min(keys.size(), _rowKeys.size());
    qsizetype prefix = 0;
    while (prefix < shorter && keys.at(prefix) == _rowKeys.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The limit keeps a row from counting in both prefix and suffix. From [a] to [a, a] the prefix
    // is 1 and the suffix must stay 0; counting it again would give -1 rows removed.
    while (suffix < shorter - prefix
           && keys.at(keys.size() - 1 - suffix) == _rowKeys.at(_rowKeys.size() - 1 - suffix))
        ++suffix;
    // From [a, b, c, d] to [a, c, d] the prefix is 1 and the suffix 2, which leaves one row
    // removed and none inserted.
    const int removed = int(_rowKeys.size() - prefix - suffix);
    const int inserted = int(keys.size() - prefix - suffix);
    const bool firstRows = _rowKeys.isEmpty();
    _rowKeys = keys;
    if (!firstRows) {
        _list->replaceRows(int(prefix), removed, inserted);
        return;
    }
    // A conversation opens at its newest message; reported from the top first, the list would
    // ask for the older page at once.
    _list->replaceRows(0, 0, inserted);
    // The end is at first computed from estimated heights. Jumping there gets rows built and
    // measured, which can move the end, so the jump is repeated until the offset meets it, four
    // times at most.
    for (int i = 0; i < 4 && _list->offset() != _list->maxOffset(); ++i)
        _list->jumpTo(_list->maxOffset());
}

QWidget *DmChatPaneView::buildRow(int row, QWidget *parent)
{
    const bool loadingRow = !_rowKeys.isEmpty() && _rowKeys.first() == kLoadingOlderKey;
    // The loading row takes row 0 and shifts the messages by one. It gets index -1 itself and so
    // falls into the check below, which also gives the list a widget for a row beyond the last
    // message.
    const int index = loadingRow ? row - 1 : row;
    if (index < 0 || index >= _model.messageCount())
        return chat::buildLoadingOlderRow(parent);
    const Json message = _model.messageAt(index);
    const chat::BubbleStyle style = bubbleStyle();
    const chat::BubbleTexts texts{text("messenger.pane.linkOpen"), text("messenger.pane.linkCopy"),
                                  text("messenger.pane.linkBrowser"), text("messenger.pane.preview"),
                                  text("messenger.pane.download")};
    // The actions are handed to the row and may be called later than the pane lives; the guarded
    // pointer is then null and the click does nothing.
    QPointer<DmChatPaneView> self(this);
    chat::BubbleActions actions;
    actions.openLocation = [self](const QUrl &location) {
        if (self)
            self->openPalveroLocation(location);
    };
    actions.copyLink = [self](const std::optional<QUrl> &href, const QUrl &location) {
        if (self)
            self->start(self->copyPalveroLink(href, location), QStringLiteral("Copying the link failed"));
    };
    actions.openInBrowser = [self](const std::optional<QUrl> &href, const QUrl &location) {
        if (self)
            self->start(self->openInBrowser(href, location), QStringLiteral("Opening the link failed"));
    };
    actions.preview = [self](const Json &attachment) {
        if (self)
            self->start(self->previewAttachment(attachment), QStringLiteral("Attachment preview failed"));
    };
    actions.download = [self](const Json &attachment) {
        if (self)
            self->start(self->downloadAttachment(attachment), QStringLiteral("Attachment download failed"));
    };
    // Uses the id stored by syncRows rather than the session's current one, so the rows on screen
    // agree with each other until the next reset.
    const bool own = chat::isOwnMessage(chat::messageSender(message), _rowsUserId);
    return chat::buildMessageRow(message, own, style, texts, actions, parent);
}

void DmChatPaneView::syncParticipants()
{
    const bool shown = _model.isGroupChat() && _model.participantsShown();
    _participants->setVisible(shown);
    if (!shown)
        return;
    // The key holds the full content of the rows, so the widgets are rebuilt only when something
    // in them differs. The leading word tells a list still loading from one that is loaded and
    // empty.
    QString key = _model.participantsLoading() ? QStringLiteral("loading") : QStringLiteral("rows");
    for (const Json &row : _model.participants())
        key += QLatin1Char('|') + QString::fromStdString(row.dump());
    if (key == _participantsKey)
        return;
    _participantsKey = key;
    QLayout *layout = _participants->layout();
    // takeAt hands over the layout item but not its widget, so both are disposed of separately.
    // The widget is hidden at once because deleteLater removes it only when control returns to the
    // event loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    layout->setContentsMargins(16, 14, 16, 14);
    if (_model.participantsLoading()) {
        auto *bar = new QProgressBar(_participants);
        bar->setObjectName(QStringLiteral("chatParticipantsLoading"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        layout->addWidget(bar);
        return;
    }
    if (_model.participants().isEmpty()) {
        auto *empty = new QLabel(text("messenger.pane.noParticipants"), _participants);
        empty->setObjectName(QStringLiteral("chatParticipantsEmpty"));
        layout->addWidget(empty);
        return;
    }
    for (const Json &participant : _model.participants()) {
        auto *row = new QWidget(_participants);
        row->setObjectName(QStringLiteral("chatParticipant"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        const QString name = displayNameFromRow(participant);
        rowLayout->addWidget(paneAvatar(initialsFromName(name), row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *nameLabel = new QLabel(row);
        nameLabel->setObjectName(QStringLiteral("chatParticipantName"));
        nameLabel->setText(nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, 280));
        texts->addWidget(nameLabel);
        const QString email = textForm(field(participant, "email")).trimmed();
        if (!email.isEmpty()) {
            auto *mail = new QLabel(email, row);
            mail->setProperty("styleRole", QStringLiteral("muted"));
            texts->addWidget(mail);
        }
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
}

// Takes the attachment by value: the coroutine goes on after the caller has returned, when a
// reference into the row might no longer hold.
QCoro::Task<> DmChatPaneView::downloadAttachment(Json attachment)
{
    const QString id = chat::attachmentId(attachment);
    if (id.isEmpty())
        co_return;
    Mounted mounted(this);
    // Saving may outlast the pane, and a failure is logged before that is checked, so the context
    // is held in a local and not read through the pane.
    EngineContext &context = _context;
    const std::optional<DownloadedAttachment> downloaded = co_await _model.downloadAttachment(id);
    if (!mounted || !downloaded)
        co_return;
    const QString suggested = chat::safeSaveName(chat::attachmentFilename(attachment));
    std::optional<QString> path;
    try {
        path = co_await saveBytesToUserLocation(context, downloaded->bytes, suggested);
    } catch (const SaveFileError &error) {
        // Told on screen rather than left to the top-level guard, which shows nothing.
        context.log().warn(QStringLiteral("Saving the attachment failed: ") + error.message());
        if (mounted)
            showSnack(this, text("messenger.pane.saveFailed"));
        co_return;
    }
    // Without a path there is no saved file to name, so nothing is announced.
    if (!mounted || !path || path->trimmed().isEmpty())
        co_return;
    showSnack(this, text("messenger.pane.saved") + *path, std::chrono::milliseconds(kSavedMessageMs));
}

QCoro::Task<> DmChatPaneView::previewAttachment(Json attachment)
{
    const QString id = chat::attachmentId(attachment);
    AppRouter *router = _context.router();
    // Checked before the download, so nothing is fetched that could not be shown, and again after
    // it, since the navigator may vanish meanwhile.
    QPointer<Navigator> navigator = router ? router->appNavigator() : nullptr;
    if (id.isEmpty() || !navigator || !navigator->isVisible())
        co_return;
    Mounted mounted(this);
    const std::optional<DownloadedAttachment> downloaded = co_await _model.downloadAttachment(id);
    if (!mounted || !downloaded || !navigator)
        co_return;
    // The dialog opens on the application's navigator, not inside the pane, and may outlive it;
    // its download button then does nothing.
    QPointer<DmChatPaneView> self(this);
    const AttachmentPreviewTexts texts{text("messenger.pane.close"), text("messenger.pane.download"),
                                       text("messenger.pane.imageFailed"), text("messenger.pane.noPreview")};
    auto *dialog = new AttachmentPreviewDialog(chat::attachmentFilename(attachment), downloaded->bytes,
                                               downloaded->contentType, texts, [self, attachment] {
                                                   if (self)
                                                       self->start(self->downloadAttachment(attachment),
                                                                   QStringLiteral("Attachment download failed"));
                                               });
    DialogHost::openFullScreen(navigator, dialog);
}

void DmChatPaneView::openPalveroLocation(const QUrl &location)
{
    AppRouter *router = _context.router();
    if (!router)
        return;
    // Pages pushed on top of the first are removed before the route changes.
    if (Navigator *navigator = router->appNavigator(); navigator && navigator->canPop())
        navigator->popUntilFirst();
    router->go(location.toString());
}

// Contains no wait; it is a coroutine so that it fits start(). Without a clipboard plugin it ends
// without the message that the link was copied.
QCoro::Task<> DmChatPaneView::copyPalveroLink(std::optional<QUrl> href, QUrl location)
{
    const QUrl address = chat::absoluteHref(href, location, shell::shareBaseUri());
    engine::PluginRegistrar *registrar = _context.registrar();
    auto *clipboard = registrar ? registrar->plugin<engine::Clipboard>(engine::Clipboard::pluginName()) : nullptr;
    if (!clipboard)
        co_return;
    clipboard->setText(address.toString());
    showSnack(this, text("messenger.pane.linkCopied"), std::chrono::milliseconds(kCopiedMessageMs));
}

QCoro::Task<> DmChatPaneView::openInBrowser(std::optional<QUrl> href, QUrl location)
{
    // The address is completed first, so the check below judges exactly what would be opened.
    const QUrl address = chat::absoluteHref(href, location, shell::shareBaseUri());
    // A colleague's link may name a local file or any registered handler: only web and mail go out.
    if (!chat::isSafeExternalUrl(address)) {
        _context.log().warn(QStringLiteral("Refused to open a shared link with the scheme \"") + address.scheme()
                            + QStringLiteral("\""));
        showSnack(this, text("messenger.pane.linkRefused"));
        co_return;
    }
    co_await openExternalUrl(_context, address);
}

void DmChatPaneView::dragEnterEvent(QDragEnterEvent *event)
{
    // While a message is being sent no files are taken. Links of any kind pass here; dropEvent
    // picks out the local files.
    if (_model.isSending() || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _model.setDraggingOver(true);
}

void DmChatPaneView::dragMoveEvent(QDragMoveEvent *event)
{
    // Sending may have begun after the drag entered, so it is checked on every move.
    if (_model.isSending()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Moves arrive in quick succession; the model is told only if the flag was cleared in between.
    if (!_model.isDraggingOver())
        _model.setDraggingOver(true);
}

void DmChatPaneView::dragLeaveEvent(QDragLeaveEvent *)
{
    _model.setDraggingOver(false);
}

void DmChatPaneView::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the overlay has to be cleared here, also when the
    // drop is then refused.
    _model.setDraggingOver(false);
    if (_model.isSending()) {
        event->ignore();
        return;
    }
    QStringList paths;
    // Web addresses among the dropped items are left out, as only local files have a path to add.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    if (!paths.isEmpty())
        start(_model.addDropFiles(paths), QStringLiteral("Adding the dropped files failed"));
}

void DmChatPaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _dropOverlay->setGeometry(rect());
}

bool DmChatPaneView::eventFilter(QObject *watched, QEvent *event)
{
    // While the picker is open, a press anywhere in the list closes it and still reaches the list.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // The press may land on the bare viewport or on something inside a message row; both count
        // as the list.
        if (widget == _list->viewport() || _list->viewport()->isAncestorOf(widget))
            _model.closeEmojiPicker();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace palvero
