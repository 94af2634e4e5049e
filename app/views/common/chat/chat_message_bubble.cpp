/*
 * Builds the widgets for one chat message and the style sheet that colours them. buildMessageRow
 * reads the message JSON, estimates a preferred width, and fills a ChatBubbleFrame with a link
 * card, body, attachment tiles and time, as far as the message has them. The surrounding
 * ChatMessageRowWidget places that bubble on the left or right and answers the height for a given
 * width. Fill and outline are painted by the bubble, while text and border colours come from
 * messageListStyleSheet, which finds the widgets by object name. Clicks leave through the
 * BubbleActions callbacks.
 */
#include "views/common/chat/chat_message_bubble.h"

#include "mervane_shared/models/json_readers.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "toolkit/spinner.h"
#include "views/common/chat/chat_icons.h"
#include "views/common/chat/chat_message_rules.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero::chat {

namespace {

using chat::ChatIcon;

constexpr int kMaxBubbleWidth = 520;
constexpr int kRowMargin = 12;
constexpr int kBubblePadding = 12;
constexpr int kCardWidth = 320;
constexpr int kTileWidth = 380;
/// The other side stays this far free, so the two sides read apart on a narrow pane.
constexpr int kOppositeIndent = 48;
constexpr int kBubbleIconSize = 18;

// HexArgb writes the alpha first, as in "#b3ffffff" for white at 70 percent, so the faded colours
// keep their transparency in the sheet.
QString bubbleRgba(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

/// A frame that reports a click on itself (not on its buttons).
class BubbleTapFrame final : public QWidget {
public:
    BubbleTapFrame(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        // A plain QWidget subclass doesn't draw a border or background from a style sheet without
        // this attribute; the card and tile borders depend on it.
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap counts on release and only inside the frame, so a press can be called off by
        // dragging away. The buttons accept their own mouse events, which therefore don't arrive
        // here, while a click on a plain label is passed up to the frame.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

/// The rounded bubble: painted here rather than by a style sheet, as rows are built while scrolling.
class ChatBubbleFrame final : public QWidget {
public:
    ChatBubbleFrame(QColor fill, QColor outline, int preferredWidth, QWidget *parent)
        : QWidget(parent), _fill(fill), _outline(outline), _preferredWidth(preferredWidth)
    {
    }
    int preferredWidth() const { return _preferredWidth; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An invalid outline colour means no outline; buildMessageRow passes one for own messages.
        painter.setPen(_outline.isValid() ? QPen(_outline, 1) : Qt::NoPen);
        painter.setBrush(_fill);
        // A one-pixel pen is centred on the path. Pulling the rectangle in by half a pixel keeps
        // the whole line inside the widget: at a width of 100 it runs from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor _fill;
    QColor _outline;
    int _preferredWidth;
};

/// The list row: lays the bubble on its side and answers its height for a width.
class ChatMessageRowWidget final : public QWidget {
public:
    ChatMessageRowWidget(bool own, QWidget *parent = nullptr) : QWidget(parent), _own(own)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layout code that honours size policies asks for heightForWidth only when this flag is
        // set; wrapped text makes the height depend on the width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Must be called before the row is measured or resized, since heightForWidth, sizeHint and
    // resizeEvent use the bubble without a null check.
    void setBubble(ChatBubbleFrame *bubble) { _bubble = bubble; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The 8 pixels are the gaps of 4 above and below the bubble; resizeEvent puts it at y = 4,
        // so the two numbers belong together.
        return bubbleHeight(bubbleWidth(width)) + 8;
    }
    QSize sizeHint() const override { return {kMaxBubbleWidth, heightForWidth(kMaxBubbleWidth + 2 * kRowMargin)}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int inner = bubbleWidth(width());
        // Own messages are set against the right margin. In a row of 400 with a bubble of 328, x
        // is 400 - 12 - 328 = 60, which is the left margin plus kOppositeIndent.
        const int x = _own ? width() - kRowMargin - inner : kRowMargin;
        _bubble->setGeometry(x, 4, inner, bubbleHeight(inner));
    }

private:
    int bubbleHeight(int width) const
    {
        // Falls back to the size hint when the bubble can't give a positive height for the width.
        // Both heightForWidth and resizeEvent go through here, so the height promised to the list
        // is the height laid out.
        const int height = _bubble->hasHeightForWidth() ? _bubble->heightForWidth(width) : -1;
        return height > 0 ? height : _bubble->sizeHint().height();
    }
    int bubbleWidth(int width) const
    {
        // A row of 400 leaves 400 - 24 - 48 = 328 for the bubble; one of 700 would leave 628, and
        // the cap of 520 applies. The floor of 120 keeps the upper bound above the lower bound of
        // 80, which std::clamp requires however narrow the row.
        const int room = std::max(120, width - 2 * kRowMargin - kOppositeIndent);
        return std::clamp(_bubble->preferredWidth(), 80, std::min(kMaxBubbleWidth, room));
    }

    bool _own;
    ChatBubbleFrame *_bubble = nullptr;
};

QLabel *bubbleIcon(const QIcon &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(kBubbleIconSize));
    label->setFixedSize(kBubbleIconSize, kBubbleIconSize);
    return label;
}

QToolButton *bubbleIconButton(const QIcon &icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(kBubbleIconSize, kBubbleIconSize));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Needs a card with a location, which is read unchecked; buildMessageRow calls this only when
// showsCard() holds. The callbacks are also called unchecked, so they must be set. A tap on the
// card does the same as its open button.
QWidget *buildLinkCard(const LinkCard &card, const BubbleTexts &texts, const BubbleActions &actions,
                       const QColor &accent, const QColor &ink, QWidget *parent)
{
    const QUrl location = *card.location;
    const std::optional<QUrl> href = card.href;
    // The lambdas hold copies of the actions and URLs, because the references passed in may be
    // gone by the time of the click.
    auto *frame = new BubbleTapFrame([actions, location] { actions.openLocation(location); }, parent);
    frame->setObjectName(QStringLiteral("chatLinkCard"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(bubbleIcon(chat::chatIcon(ChatIcon::link, accent, kBubbleIconSize), frame));
    const QString compact = compactBreadcrumbLabel(card.label);
    auto *label = new ElidedLabel(frame);
    label->setObjectName(QStringLiteral("chatLinkLabel"));
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setFullText(compact);
    // The full label is offered as a tooltip only if compacting changed more than surrounding
    // blanks.
    label->setToolTip(compact.trimmed() != card.label.trimmed() ? card.label : QString());
    layout->addWidget(label, 1);
    auto *open = bubbleIconButton(chatIcon(ChatIcon::arrowForward, ink, kBubbleIconSize), texts.open,
                                  QStringLiteral("chatLinkOpen"), frame);
    auto *copy = bubbleIconButton(lineIcon(LineIcon::contentCopy, ink, kBubbleIconSize), texts.copyLink,
                                  QStringLiteral("chatLinkCopy"), frame);
    auto *browser = bubbleIconButton(chatIcon(ChatIcon::openInBrowser, ink, kBubbleIconSize), texts.openInBrowser,
                                     QStringLiteral("chatLinkBrowser"), frame);
    // With frame as the context object the connections end together with the card.
    QObject::connect(open, &QToolButton::clicked, frame, [actions, location] { actions.openLocation(location); });
    QObject::connect(copy, &QToolButton::clicked, frame, [actions, href, location] { actions.copyLink(href, location); });
    QObject::connect(browser, &QToolButton::clicked, frame,
                     [actions, href, location] { actions.openInBrowser(href, location); });
    layout->addWidget(open);
    layout->addWidget(copy);
    layout->addWidget(browser);
    return frame;
}

// One answer from canPreviewAttachment decides the icon, the extra preview button and what a tap
// on the tile does: preview if possible, otherwise download. The download button is there in both
// cases. The JSON is copied into the lambdas, so the tile doesn't depend on the message living on.
QWidget *buildAttachmentTile(const Json &attachment, const BubbleTexts &texts, const BubbleActions &actions,
                             const QColor &ink, QWidget *parent)
{
    const bool previewable = canPreviewAttachment(attachment);
    auto *tile = new BubbleTapFrame(
        [actions, attachment, previewable] {
            if (previewable)
                actions.preview(attachment);
            else
                actions.download(attachment);
        },
        parent);
    tile->setObjectName(QStringLiteral("chatAttachmentTile"));
    tile->setProperty("canPreview", previewable);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(8, 6, 6, 6);
    auto *kind = bubbleIcon(chatIcon(previewable ? ChatIcon::insertDriveFile : ChatIcon::attachFile, ink, kBubbleIconSize), tile);
    kind->setObjectName(previewable ? QStringLiteral("chatAttachmentFileIcon") : QStringLiteral("chatAttachmentClipIcon"));
    layout->addWidget(kind);
    auto *texts_ = new QVBoxLayout;
    texts_->setSpacing(0);
    // One line each, cut with an ellipsis at the width the tile leaves them.
    auto *name = new ElidedLabel(tile);
    name->setObjectName(QStringLiteral("chatAttachmentName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setFullText(attachmentFilename(attachment));
    texts_->addWidget(name);
    const QString mime = attachmentMimeType(attachment);
    // Without a MIME type the second line is left out instead of taking up empty space.
    if (!mime.isEmpty()) {
        auto *type = new ElidedLabel(tile);
        type->setFullText(mime);
        type->setObjectName(QStringLiteral("chatAttachmentType"));
        texts_->addWidget(type);
    }
    layout->addLayout(texts_, 1);
    if (previewable) {
        auto *preview = new QPushButton(lineIcon(LineIcon::visibility, ink, kBubbleIconSize), texts.preview, tile);
        preview->setObjectName(QStringLiteral("chatAttachmentPreview"));
        preview->setFlat(true);
        QObject::connect(preview, &QPushButton::clicked, tile, [actions, attachment] { actions.preview(attachment); });
        layout->addWidget(preview);
    }
    auto *download = new QPushButton(texts.download, tile);
    download->setObjectName(QStringLiteral("chatAttachmentDownload"));
    download->setFlat(true);
    QObject::connect(download, &QPushButton::clicked, tile, [actions, attachment] { actions.download(attachment); });
    layout->addWidget(download);
    return tile;
}

} // namespace

// The content is read first, because the bubble takes its preferred width in the constructor and
// its children are added afterwards. The row is returned unplaced and not shown; ChatMessageList
// measures it, sets its geometry and shows it.
QWidget *buildMessageRow(const Json &message, bool own, const BubbleStyle &givenStyle, const BubbleTexts &texts,
                         const BubbleActions &actions, QWidget *parent)
{
    const BubbleStyle &style = givenStyle;
    // Made under the list at once: moved there when built, the whole tree would be styled twice.
    auto *row = new ChatMessageRowWidget(own, parent);
    // The list's sheet tells the sides apart by these names.
    row->setObjectName(own ? QStringLiteral("chatMessageRowOwn") : QStringLiteral("chatMessageRowOther"));
    row->setProperty("own", own);
    const LinkCard card = linkCardOf(message);
    const QString body = mervane_shared::textForm(mervane_shared::field(message, "body")).trimmed();
    const bool showBody = showsBodyText(message, card);
    QList<Json> attachments;
    // A value that isn't an array gives no tiles, and entries that aren't objects are skipped.
    if (const Json &list = mervane_shared::field(message, "attachments"); list.is_array())
        for (const Json &entry : list)
            if (entry.is_object())
                attachments.append(entry);
    const std::optional<QDateTime> time = extractMessageTimestamp(message);

    QFont probe;
    int preferred = 0;
    if (showBody) {
        const QFontMetrics metrics(probe);
        // The widest line of the body sets the width, with 4 pixels to spare against wrapping. The
        // body's own line breaks are measured apart, so many short lines don't make a wide bubble.
        for (const QString &line : body.split(QLatin1Char('\n')))
            preferred = std::max(preferred, metrics.horizontalAdvance(line) + 4);
    }
    if (card.showsCard())
        preferred = std::max(preferred, kCardWidth);
    if (!attachments.isEmpty())
        preferred = std::max(preferred, kTileWidth);
    // A very short text such as "ok" still gets 110 + 24 = 134 pixels, and a link card asks for at
    // least 320 + 24 = 344. This is only a wish: ChatMessageRowWidget limits it to the room in the
    // row.
    preferred = std::max(preferred, 110) + 2 * kBubblePadding;

    auto *bubble = new ChatBubbleFrame(own ? style.ownFill : style.otherFill, own ? QColor() : style.otherOutline, preferred, row);
    bubble->setObjectName(QStringLiteral("chatBubble"));
    row->setBubble(bubble);
    auto *layout = new QVBoxLayout(bubble);
    layout->setContentsMargins(kBubblePadding, 8, kBubblePadding, 8);
    layout->setSpacing(6);
    const Qt::Alignment side = own ? Qt::AlignRight : Qt::AlignLeft;
    const QColor ink = own ? style.ownText : style.otherText;
    if (card.showsCard())
        layout->addWidget(buildLinkCard(card, texts, actions, own ? style.ownText : style.accent, ink, bubble));
    if (showBody) {
        auto *label = new QLabel(bubble);
        label->setObjectName(QStringLiteral("chatMessageBody"));
        // PlainText shows a body such as "<b>hi</b>" literally; by default QLabel guesses whether
        // a text is rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(body);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(side | Qt::AlignTop);
        layout->addWidget(label);
    }
    for (const Json &attachment : std::as_const(attachments))
        layout->addWidget(buildAttachmentTile(attachment, texts, actions, ink, bubble));
    // A message without a readable time simply has no time line.
    if (time) {
        auto *line = new QLabel(formatMessageTimestamp(*time), bubble);
        line->setObjectName(QStringLiteral("chatMessageTime"));
        QFont small = line->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        line->setFont(small);
        line->setAlignment(side);
        layout->addWidget(line);
    }
    return row;
}

// The selectors must match the object names set while building the rows; a name changed in one
// place only loses its colour without an error. Rules with a second id, such as the one for
// chatMessageTime, are more specific than the general row rules and so override them.
QString messageListStyleSheet(const BubbleStyle &style)
{
    QColor ownFaded = style.ownText;
    ownFaded.setAlphaF(0.7);
    QColor otherFaded = style.otherText;
    otherFaded.setAlphaF(0.7);
    const QString sheet = QStringLiteral(
        "QLabel { background: transparent; }"
        "#chatMessageRowOwn QLabel, #chatMessageRowOwn QToolButton, #chatMessageRowOwn QPushButton { color: %1; }"
        "#chatMessageRowOther QLabel, #chatMessageRowOther QToolButton, #chatMessageRowOther QPushButton { color: %2; }"
        "#chatMessageRowOwn QLabel#chatMessageTime, #chatMessageRowOwn QLabel#chatAttachmentType { color: %3; }"
        "#chatMessageRowOther QLabel#chatMessageTime { color: %4; }"
        "#chatMessageRowOther QLabel#chatAttachmentType { color: %5; }"
        "#chatMessageRowOther QLabel#chatLinkLabel { color: %6; }"
        "#chatMessageRowOwn #chatLinkCard, #chatMessageRowOwn #chatAttachmentTile { border: 1px solid %3; border-radius: 10px; }"
        "#chatMessageRowOther #chatLinkCard { border: 1px solid %6; border-radius: 10px; }"
        "#chatMessageRowOther #chatAttachmentTile { border: 1px solid %5; border-radius: 10px; }");
    // The arguments fill %1 to %6 in this order: own text, other text, own faded, other faded,
    // hint and accent. Several places are used more than once, so a new colour belongs at the end.
    return sheet.arg(bubbleRgba(style.ownText), bubbleRgba(style.otherText), bubbleRgba(ownFaded), bubbleRgba(otherFaded),
                     bubbleRgba(style.hint), bubbleRgba(style.accent));
}

// This row has neither of the two message row names, so the sheet's colours for own and other
// messages don't reach it.
QWidget *buildLoadingOlderRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("chatLoadingOlder"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->addWidget(new Spinner(row, 18), 0, Qt::AlignCenter);
    return row;
}

} // namespace palvero::chat
