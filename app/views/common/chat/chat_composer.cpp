/*
 * Lays out the message input of a chat and keeps it in step with the pane's view model. Clicks and
 * keys become calls on the model, whose state comes back in two ways: composerChanged rewrites the
 * field's text and selection, while sync() reads the sending flag, pending link, attachments and
 * picker state. The constructor calls sync() once but connects no signal to it, so the owner has
 * to call it after such changes. Edits in the field are pushed to the model at once, and
 * `_applying` keeps the two directions from feeding each other.
 */
#include "views/common/chat/chat_composer.h"

#include "mervane_shared/models/json_readers.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/messenger/dm_chat_pane_view_model.h"
#include "views/common/chat/chat_icons.h"
#include "views/common/chat/chat_message_rules.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace palvero {

namespace {

constexpr int kLinkChipTextWidth = 260;
constexpr int kAttachmentChipTextWidth = 180;
constexpr int kPickerColumns = 8;
constexpr int kChipIconSize = 16;
constexpr int kInputIconSize = 22;

using chat::ChatIcon;

QToolButton *composerToolButton(const QString &tip, const QString &name, QWidget *parent, int iconSize = kChipIconSize)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The returned frame isn't finished: its style sheet still has a `%1` where the caller must put
// the frame's object name, as rebuildChips() does. The id selector keeps the border off the labels
// and buttons inside, which are QWidgets too.
QWidget *composerChip(QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QWidget#%1 { border: 1px solid palette(mid); border-radius: 12px; }"));
    return frame;
}

} // namespace

const QStringList &ChatComposer::emojis()
{
    static const QStringList list = {
        QStringLiteral("😀"), QStringLiteral("😁"), QStringLiteral("😂"), QStringLiteral("🤣"), QStringLiteral("😅"),
        QStringLiteral("😊"), QStringLiteral("😍"), QStringLiteral("😘"), QStringLiteral("😎"), QStringLiteral("🤔"),
        QStringLiteral("😴"), QStringLiteral("😭"), QStringLiteral("😡"), QStringLiteral("👍"), QStringLiteral("👎"),
        QStringLiteral("👌"), QStringLiteral("🙏"), QStringLiteral("👏"), QStringLiteral("🙌"), QStringLiteral("🤝"),
        QStringLiteral("🎉"), QStringLiteral("🥳"), QStringLiteral("💡"), QStringLiteral("✅"), QStringLiteral("❌"),
        QStringLiteral("❤️"), QStringLiteral("🔥"), QStringLiteral("📎"),
    };
    return list;
}

ChatComposer::ChatComposer(DmChatPaneViewModel &model, std::function<QString(const char *)> text, SessionLog &log,
                           QWidget *parent)
    : QWidget(parent), _model(model), _text(std::move(text)), _log(log)
{
    setObjectName(QStringLiteral("chatComposer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(6);

    _linkChip = new QWidget(this);
    _linkChip->setObjectName(QStringLiteral("chatPendingLink"));
    _linkChip->setAttribute(Qt::WA_StyledBackground);
    _linkChip->setStyleSheet(
        QStringLiteral("#chatPendingLink { border: 1px solid palette(mid); border-radius: 12px; }"));
    auto *linkLayout = new QHBoxLayout(_linkChip);
    linkLayout->setContentsMargins(8, 2, 2, 2);
    _linkIcon = new QLabel(_linkChip);
    _linkIcon->setFixedSize(kChipIconSize, kChipIconSize);
    linkLayout->addWidget(_linkIcon);
    _linkLabel = new QLabel(_linkChip);
    _linkLabel->setObjectName(QStringLiteral("chatPendingLinkLabel"));
    linkLayout->addWidget(_linkLabel);
    _linkRemove = composerToolButton(_text("messenger.pane.remove"), QStringLiteral("chatPendingLinkRemove"), _linkChip);
    connect(_linkRemove, &QToolButton::clicked, this, [this] { _model.clearPendingPalveroLink(); });
    linkLayout->addWidget(_linkRemove);
    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(_linkChip);
    linkRow->addStretch(1);
    layout->addLayout(linkRow);

    _chips = new QWidget(this);
    _chips->setObjectName(QStringLiteral("chatPendingAttachments"));
    // Passing the parent makes this the layout of `_chips`. rebuildChips() casts it back to
    // FlowLayout unchecked, so the type must match there.
    new FlowLayout(_chips, 6, 6);
    layout->addWidget(_chips);

    _picker = new QWidget(this);
    _picker->setObjectName(QStringLiteral("chatEmojiPicker"));
    _picker->setAttribute(Qt::WA_StyledBackground);
    _picker->setStyleSheet(QStringLiteral("#chatEmojiPicker { border: 1px solid palette(mid); border-radius: 12px; }"));
    auto *pickerLayout = new QVBoxLayout(_picker);
    pickerLayout->setContentsMargins(10, 6, 6, 8);
    auto *pickerBar = new QHBoxLayout;
    auto *pickerTitle = new QLabel(_text("messenger.pane.emojis"), _picker);
    QFont bold = pickerTitle->font();
    bold.setBold(true);
    pickerTitle->setFont(bold);
    pickerBar->addWidget(pickerTitle, 1);
    _pickerClose = composerToolButton(_text("messenger.pane.close"), QStringLiteral("chatEmojiClose"), _picker);
    connect(_pickerClose, &QToolButton::clicked, this, [this] { _model.closeEmojiPicker(); });
    pickerBar->addWidget(_pickerClose);
    pickerLayout->addLayout(pickerBar);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    for (qsizetype i = 0; i < emojis().size(); ++i) {
        const QString emoji = emojis().at(i);
        auto *tile = new QToolButton(_picker);
        tile->setObjectName(QStringLiteral("chatEmojiTile"));
        tile->setText(emoji);
        tile->setAutoRaise(true);
        QFont big = tile->font();
        big.setPointSizeF(18);
        tile->setFont(big);
        connect(tile, &QToolButton::clicked, this, [this, emoji] {
            _model.insertIntoComposer(emoji);
            _model.closeEmojiPicker();
        });
        // Fills row by row: index 10 lands in row 1, column 2, and the 28 emojis take four rows,
        // the last with four tiles.
        grid->addWidget(tile, int(i / kPickerColumns), int(i % kPickerColumns));
    }
    pickerLayout->addLayout(grid);
    // Starts folded, so that the first opening slides from height 0.
    _picker->setMaximumHeight(0);
    _picker->hide();
    _pickerAnimation = new QPropertyAnimation(_picker, "maximumHeight", this);
    _pickerAnimation->setDuration(kPickerAnimationMs);
    // Hidden only at the end of a closing slide; after an opening one the picker must stay.
    connect(_pickerAnimation, &QPropertyAnimation::finished, this, [this] {
        if (!_pickerShown)
            _picker->hide();
    });
    layout->addWidget(_picker);

    auto *input = new QHBoxLayout;
    input->setSpacing(4);
    _attach = composerToolButton(_text("messenger.pane.attach"), QStringLiteral("chatAttach"), this, kInputIconSize);
    connect(_attach, &QToolButton::clicked, this, [this] {
        fireAndForget(_model.openAttachmentPicker(), _log, QStringLiteral("Picking an attachment failed"));
    });
    _emoji = composerToolButton(_text("messenger.pane.emoji"), QStringLiteral("chatEmoji"), this, kInputIconSize);
    connect(_emoji, &QToolButton::clicked, this, [this] { _model.toggleEmojiPicker(); });
    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("chatComposerField"));
    _field->setPlaceholderText(_text("messenger.pane.placeholder"));
    _field->setTabChangesFocus(true);
    _field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _field->installEventFilter(this);
    // The height is fitted for text set by the model too; only the push is held back by
    // `_applying`.
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        fitFieldHeight();
        pushComposerToModel();
    });
    // Moving the caret changes no text but does change the selection, which the model also holds,
    // and emojis are inserted through the model.
    connect(_field, &QPlainTextEdit::cursorPositionChanged, this, &ChatComposer::pushComposerToModel);
    _send = new QPushButton(_text("messenger.pane.send"), this);
    _send->setObjectName(QStringLiteral("chatSend"));
    _send->setMinimumWidth(72);
    _sendSpinner = new Spinner(_send, 16);
    _sendSpinner->hide();
    connect(_send, &QPushButton::clicked, this,
            [this] { fireAndForget(_model.send(), _log, QStringLiteral("Sending the message failed")); });
    input->addWidget(_attach, 0, Qt::AlignBottom);
    input->addWidget(_emoji, 0, Qt::AlignBottom);
    input->addWidget(_field, 1);
    input->addWidget(_send, 0, Qt::AlignBottom);
    layout->addLayout(input);

    _hint = new QLabel(_text("messenger.pane.hint"), this);
    _hint->setObjectName(QStringLiteral("chatComposerHint"));
    _hint->setProperty("styleRole", QStringLiteral("muted"));
    QFont small = _hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _hint->setFont(small);
    layout->addWidget(_hint);

    connect(&_model, &DmChatPaneViewModel::composerChanged, this, &ChatComposer::applyComposerFromModel);
    connect(&_model, &DmChatPaneViewModel::composerFocusRequested, this, [this] { _field->setFocus(); });
    // Comes once the widgets and connections exist: the field takes over the text the model
    // already holds, applyIcons() draws the chips, and sync() sets what is visible and enabled.
    fitFieldHeight();
    applyComposerFromModel();
    applyIcons();
    sync();
}

void ChatComposer::applyIcons()
{
    const QColor ink = themeColorsOf(this).onSurfaceVariant;
    _linkIcon->setPixmap(chat::chatIcon(ChatIcon::link, ink, kChipIconSize).pixmap(kChipIconSize));
    _linkRemove->setIcon(lineIcon(LineIcon::close, ink, kChipIconSize));
    _pickerClose->setIcon(lineIcon(LineIcon::close, ink, kChipIconSize));
    _attach->setIcon(chat::chatIcon(ChatIcon::attachFile, ink, kInputIconSize));
    _emoji->setIcon(chat::chatIcon(ChatIcon::mood, ink, kInputIconSize));
    // The chips' icons are pixmaps in the earlier colour until the chips are made anew.
    rebuildChips();
}

void ChatComposer::sync()
{
    const bool sending = _model.isSending();
    const std::optional<Json> &link = _model.pendingLink();
    _linkChip->setVisible(link.has_value());
    if (link) {
        // A label of blanks only is empty after trimming and gives way to the general link text.
        QString label = mervane_shared::textForm(mervane_shared::field(*link, "label")).trimmed();
        label = label.isEmpty() ? _text("messenger.pane.link") : chat::compactBreadcrumbLabel(label);
        _linkLabel->setText(_linkLabel->fontMetrics().elidedText(label, Qt::ElideRight, kLinkChipTextWidth));
    }
    _linkRemove->setEnabled(!sending);
    // Compared with `_chipIds`, so that a sync which changes neither the attachments nor the
    // sending state leaves the chips standing. The sending state counts because it disables their
    // remove buttons.
    QList<quint64> ids;
    for (const PendingAttachment &pending : _model.pendingAttachments())
        ids << pending.id;
    // Not QList's ==: Qt 6.4 hands an empty list's null data to memcmp.
    if (!std::ranges::equal(ids, _chipIds) || sending != _chipsSending)
        rebuildChips();
    _chips->setVisible(!ids.isEmpty());
    _hint->setVisible(ids.isEmpty());
    // Only a change starts the slide; otherwise each sync during it would start it over.
    if (_model.isEmojiPickerOpen() != _pickerShown)
        animatePicker(_model.isEmojiPickerOpen());
    _attach->setEnabled(!sending);
    _emoji->setEnabled(!sending);
    _send->setEnabled(!sending);
    _send->setText(sending ? QString() : _text("messenger.pane.send"));
    _sendSpinner->setVisible(sending);
    // No layout manages the spinner, so it is centred by hand from the present sizes: one 16
    // pixels wide in a button of 72 goes to x = 28.
    _sendSpinner->move((_send->width() - _sendSpinner->width()) / 2, (_send->height() - _sendSpinner->height()) / 2);
}

// Replaces all chips and records in `_chipIds` and `_chipsSending` what they show, for sync() to
// compare next time.
void ChatComposer::rebuildChips()
{
    auto *flow = static_cast<FlowLayout *>(_chips->layout());
    // takeAt() hands over the item, and deleting that leaves its widget alive, so the widget goes
    // separately. Its deletion is deferred in case the rebuild comes while a chip's own remove
    // button is still handling its click; hiding takes the old chip off the screen meanwhile.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    _chipIds.clear();
    _chipsSending = _model.isSending();
    const QColor ink = themeColorsOf(this).onSurfaceVariant;
    for (const PendingAttachment &pending : _model.pendingAttachments()) {
        QWidget *frame = composerChip(_chips);
        frame->setObjectName(QStringLiteral("chatPendingAttachment"));
        frame->setStyleSheet(frame->styleSheet().arg(frame->objectName()));
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(8, 2, 2, 2);
        auto *clip = new QLabel(frame);
        clip->setPixmap(chat::chatIcon(ChatIcon::attachFile, ink, kChipIconSize).pixmap(kChipIconSize));
        row->addWidget(clip);
        auto *name = new QLabel(frame);
        name->setText(name->fontMetrics().elidedText(pending.fileName, Qt::ElideRight, kAttachmentChipTextWidth));
        name->setToolTip(pending.fileName);
        row->addWidget(name);
        auto *remove = composerToolButton(_text("messenger.pane.remove"), QStringLiteral("chatPendingAttachmentRemove"), frame);
        remove->setIcon(lineIcon(LineIcon::close, ink, kChipIconSize));
        remove->setEnabled(!_chipsSending);
        // Captured by value, for `pending` ends with the loop pass; a position in the list would
        // shift once another attachment is removed.
        const quint64 id = pending.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { _model.removePendingAttachment(id); });
        row->addWidget(remove);
        flow->addWidget(frame);
        _chipIds << id;
    }
}

void ChatComposer::animatePicker(bool open)
{
    // Records the goal, not the present height: sync() compares it with the model, and the
    // finished handler reads it to decide whether to hide.
    _pickerShown = open;
    _pickerAnimation->stop();
    _picker->show();
    const int full = _picker->layout()->sizeHint().height();
    // Starts from the height reached so far, so a reversal goes on without a jump: stopped at 120
    // of 200 while opening, the picker closes from 120 to 0. The minimum keeps the start within
    // the content's present height.
    _pickerAnimation->setStartValue(std::min(_picker->maximumHeight(), full));
    _pickerAnimation->setEndValue(open ? full : 0);
    _pickerAnimation->setEasingCurve(open ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    _pickerAnimation->start();
}

void ChatComposer::fitFieldHeight()
{
    // Polished first: the style sheet's border and padding reach the frame and the margins only
    // then, and a height measured before would change after the first message.
    _field->ensurePolished();
    // For a plain text edit the document's height counts lines, wrapped ones included, not pixels.
    // An empty field still gets one line, and from the fifth line on it stays four high and
    // scrolls.
    const int lines = std::clamp(int(_field->document()->size().height()), 1, 4);
    // The contents margins hold the frame: the sheet's border and padding. The field scrolls
    // once its lines need more than the viewport less one pixel, hence the one pixel more.
    const QMargins margins = _field->contentsMargins();
    const int text = int(std::ceil(lines * QFontMetricsF(_field->font()).lineSpacing()));
    // With 3 lines of 17.3 pixels, a document margin of 4 and contents margins of 5 above and
    // below, this is 52 + 8 + 10 + 1 = 71. Rounding the text height up keeps a fraction of a pixel
    // from starting the scrolling.
    const int height = text + int(_field->document()->documentMargin() * 2) + margins.top() + margins.bottom() + 1;
    _field->setFixedHeight(height);
}

void ChatComposer::pushComposerToModel()
{
    // Setting the text and the cursor emits the signals that lead here. A push at that moment
    // would replace the model's selection with a caret that isn't in place yet.
    if (_applying)
        return;
    const QTextCursor cursor = _field->textCursor();
    _model.setComposer(_field->toPlainText(), cursor.selectionStart(), cursor.selectionEnd());
}

void ChatComposer::applyComposerFromModel()
{
    _applying = true;
    // Setting equal text would still throw away the field's undo history.
    if (_field->toPlainText() != _model.composerText())
        _field->setPlainText(_model.composerText());
    const int length = int(_model.composerText().size());
    QTextCursor cursor = _field->textCursor();
    // A negative start puts the caret at the end. Otherwise both ends are clamped to the text:
    // with 8 characters, a selection from 6 to 12 becomes 6 to 8. The first move sets the anchor,
    // and KeepAnchor makes the second one select.
    if (_model.selectionStart() >= 0) {
        cursor.setPosition(std::clamp(_model.selectionStart(), 0, length));
        cursor.setPosition(std::clamp(_model.selectionEnd(), 0, length), QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    _field->setTextCursor(cursor);
    _applying = false;
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad carries the keypad modifier and would otherwise not count as
    // plain Enter. Shift+Enter keeps its modifier, fails the test below and reaches the field as a
    // line break.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        fireAndForget(_model.send(), _log, QStringLiteral("Sending the message failed"));
        // Consumed, or the field would add a line break as well.
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        _model.closeEmojiPicker();
        // Consumed even with the picker closed, so Escape doesn't travel on to a dialog around the
        // composer.
        return true;
    }
    if (key->key() == Qt::Key_V && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        // The field still pastes the text; the model takes pictures and files off the clipboard.
        fireAndForget(_model.pasteAttachmentsFromClipboardIfAny(), _log,
                      QStringLiteral("Pasting attachments failed"));
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace palvero
