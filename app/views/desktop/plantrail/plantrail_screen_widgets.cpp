/*
 * Supplies the small building blocks that the screens are put together from: text styling, field
 * heights, cards, a two-line list entry, a row menu, a placeholder and a loading veil. Colours
 * follow the theme in two ways: muted and error texts get a helper object that rewrites their
 * style sheet on a theme change, while the divider and the veil read the colour each time they
 * paint. Pills and `setTextColor` take their colour once, at the call. Style sheets are written
 * only when their text differs, because setting one polishes the widget again.
 */
#include "views/desktop/plantrail/plantrail_screen_widgets.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"

#include <QtCore/QEvent>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero::plantrail_ui {

// A null and an empty string both become none; a text of blanks only is kept as it is.
std::optional<QString> noneWhenEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Set before the label is first polished: Qt does not evaluate style sheet selectors on a
    // property again by itself when the property changes later.
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

QString text(EngineContext &context, const char *key)
{
    return context.moduleText(QString::fromLatin1(key));
}

// Replaces the widget's whole sheet. It also ends the automatic colouring by `setMuted` or
// `setErrorColor`, whose helper leaves a sheet alone once it is not its own; a new call to one of
// them takes over again. HexArgb keeps the alpha, so half-transparent black becomes #80000000.
void setTextColor(QWidget *widget, const QColor &color)
{
    // Setting a sheet re-polishes the widget: only when the colour really changes.
    const QString sheet = QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

namespace {

enum class TextRole { muted, error };

QString textSheet(const QWidget *widget, TextRole role)
{
    // The widget's own palette carries the colour of its sheet: the theme is read beside it.
    const QWidget *around = widget->parentWidget() ? widget->parentWidget() : widget;
    const ThemeColors colors = themeColorsOf(around);
    return QStringLiteral("color: %1;").arg(
        (role == TextRole::muted ? colors.onSurfaceVariant : colors.error).name(QColor::HexArgb));
}

/// Gives its widget the text colour of a theme role again when the theme changes, for as long
/// as nobody else has replaced the widget's sheet.
class ThemedTextColor final : public QObject {
public:
    // Only installs the filter; the widget keeps its look until `apply` is called.
    explicit ThemedTextColor(QWidget *widget) : QObject(widget), _widget(widget)
    {
        setObjectName(QStringLiteral("plantrailThemedText"));
        widget->installEventFilter(this);
    }

    void apply(TextRole role)
    {
        _role = role;
        // Stored before the sheet is set, so that `_applied` names the text this object stands for
        // even when the widget already has it and nothing is written.
        _applied = textSheet(_widget, role);
        if (_widget->styleSheet() != _applied) {
            // Setting the sheet changes the palette, which comes back here.
            _applying = true;
            _widget->setStyleSheet(_applied);
            _applying = false;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acts only if the widget still carries the sheet written here and the theme now gives a
        // different one. If the role's colour goes from #ff444444 to #ffcccccc, the sheet is
        // rewritten; if `setTextColor` has put in another sheet meanwhile, the third condition
        // fails and that sheet stays.
        if (watched == _widget && !_applying &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
            _widget->styleSheet() == _applied && textSheet(_widget, _role) != _applied)
            apply(_role);
        return false;
    }

private:
    QWidget *_widget;
    TextRole _role = TextRole::muted;
    QString _applied;
    bool _applying = false;
};

void setThemedTextColor(QWidget *widget, TextRole role)
{
    // One helper per widget, shared by both roles. Calling `setErrorColor` after `setMuted`
    // changes the role of the existing helper, so two of them never compete for the same sheet.
    auto *themed = widget->findChild<ThemedTextColor *>(QStringLiteral("plantrailThemedText"),
                                                        Qt::FindDirectChildrenOnly);
    if (!themed)
        themed = new ThemedTextColor(widget);
    themed->apply(role);
}

} // namespace

void setMuted(QWidget *widget)
{
    setThemedTextColor(widget, TextRole::muted);
}

namespace {

// The outer height for `lines` lines of text in the current font. With a line spacing of 16, a
// padding of 8 and a document margin of 4, the frame takes 2 * (8 + 2 + 4) = 28, so three lines
// need 48 + 28 = 76 pixels.
int heightForLines(const QPlainTextEdit *edit, int lines)
{
    // The focused border is 2 px, so the frame takes the padding plus 2 px on each side.
    const int chrome = 2 * (ThemeData::kInputPadding + 2 + qRound(edit->document()->documentMargin()));
    return lines * edit->fontMetrics().lineSpacing() + chrome;
}

} // namespace

// Only sets the limits; the surrounding layout picks the height between them. The font is measured
// now, so a later change of font needs another call.
void setVisibleLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    edit->setMinimumHeight(heightForLines(edit, minLines));
    edit->setMaximumHeight(heightForLines(edit, maxLines));
}

void growWithLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    const auto fit = [edit, minLines, maxLines] {
        // The plain-text layout measures its height in laid-out lines, wrapped ones included.
        const int lines = qCeil(edit->document()->documentLayout()->documentSize().height());
        // `std::clamp` requires `minLines` not to exceed `maxLines`. With limits of 2 and 6, an
        // empty field stays at two lines and nine lines of text give a height of six, beyond which
        // the field scrolls.
        edit->setFixedHeight(heightForLines(edit, std::clamp(lines, minLines, maxLines)));
    };
    // The edit is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards. The connection belongs to the layout the document has now: give the
    // field another document before this call, not after it.
    QObject::connect(edit->document()->documentLayout(),
                     &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    // The signal reports changes only, so the text already in the field is measured once here.
    fit();
}

void setErrorColor(QWidget *widget)
{
    setThemedTextColor(widget, TextRole::error);
}

// Nothing here watches the theme: calling it again after a theme change brings the new colours,
// and costs nothing if they are the same.
void setPill(QLabel *label)
{
    const ThemeColors colors = themeColorsOf(label);
    const QString sheet =
        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;")
            .arg(colors.secondaryContainer.name(), colors.onSecondaryContainer.name());
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

void setBold(QWidget *widget, bool bold)
{
    // Compares with the resolved font, so a weight inherited from the parent counts too, and an
    // unchanged weight causes no font change and no new layout.
    if (widget->font().bold() == bold)
        return;
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("styleRole", QStringLiteral("card"));
    return frame;
}

namespace {

/// A line one pixel high in the theme's outline variant, read at every paint so that a theme
/// switch recolours it.
class PlantrailDivider final : public QFrame {
public:
    explicit PlantrailDivider(QWidget *parent) : QFrame(parent)
    {
        setFixedHeight(1);
        // Takes the width the layout offers, while the height stays at the one pixel set above.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), themeColorsOf(this).outlineVariant);
    }
};

} // namespace

QFrame *divider(QWidget *parent)
{
    return new PlantrailDivider(parent);
}

QFont smallerFont(QFont font)
{
    // The style sheet may size fonts in pixels, leaving no point size to scale.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(9, int(font.pixelSize() * 0.85)));
    return font;
}

// The widgets are deleted at once and not by `deleteLater`, so do not call this from a signal
// handler of a widget that sits in the layout.
void clearLayout(QLayout *layout)
{
    // `takeAt` hands the item over to the caller and returns null once the layout is empty, which
    // ends the loop. Spacers have no widget, and deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

namespace {

class MemberDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QString email = index.data(kMemberEmailRole).toString();
        // Entries without an e-mail keep the normal single line; `sizeHint` tests the same role,
        // and the two must agree for the lines to fit.
        if (email.isEmpty())
            return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem first = option;
        initStyleOption(&first, index);
        // With its text removed, the style draws the background, selection and icon of the entry,
        // and the two lines are then painted on top. `option.widget` must be set, as the style is
        // taken from it.
        first.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &first, painter, option.widget);
        const QRect area = option.rect.adjusted(6, 2, -6, -2);
        // A row 44 pixels high leaves 40 after the margins: the name is centred in the upper 20
        // and the e-mail in the lower 20.
        const int half = area.height() / 2;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(area.adjusted(0, 0, 0, -half), Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                        area.width()));
        const QFont small = plantrail_ui::smallerFont(option.font);
        painter->setFont(small);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        // Elided with the metrics of the smaller font; those in `option` belong to the larger one
        // and would cut the address too early.
        painter->drawText(area.adjusted(0, half, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(small).elidedText(email, Qt::ElideRight, area.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.data(kMemberEmailRole).toString().isEmpty())
            size.setHeight(size.height() * 2);
        return size;
    }
};

} // namespace

QStyledItemDelegate *memberDelegate(QObject *parent)
{
    return new MemberDelegate(parent);
}

// `chosen` receives the value of the picked entry ("open", "edit" or "delete"), not its translated
// label. It is called without a test, so it must not be empty.
QToolButton *actionMenuButton(QWidget *parent, EngineContext &context,
                              std::function<void(const QString &)> chosen, int iconSize)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("plantrailActions"));
    button->setToolTip(text(context, "plantrail.screen.actions"));
    plantrail_icons::setIcon(button, LineIcon::moreVertical, plantrail_icons::Ink::muted, iconSize);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // A click opens the menu directly, with no default action of the button itself.
    button->setPopupMode(QToolButton::InstantPopup);
    // `setMenu` does not take ownership, so the button is made the parent that deletes the menu.
    auto *menu = new QMenu(button);
    const std::pair<const char *, const char *> items[] = {{"open", "plantrail.screen.open"},
                                                           {"edit", "plantrail.screen.edit"},
                                                           {"delete", "plantrail.screen.delete"}};
    for (const auto &[value, label] : items) {
        QAction *action = menu->addAction(text(context, label));
        action->setData(QString::fromLatin1(value));
        action->setObjectName(QStringLiteral("action_") + QString::fromLatin1(value));
    }
    QObject::connect(menu, &QMenu::triggered, button,
                     [chosen = std::move(chosen)](QAction *action) { chosen(action->data().toString()); });
    button->setMenu(menu);
    return button;
}

ContentPlaceholder::ContentPlaceholder(const QString &headline, const QString &message,
                                       QWidget *parent)
    : QWidget(parent), _headline(new QLabel(headline)), _message(new QLabel(message))
{
    setObjectName(QStringLiteral("plantrailPlaceholder"));
    auto *outer = new QVBoxLayout(this);
    // Made without a parent; adding it to `outer` further down gives it to this widget. The labels
    // get `box` as their parent in the same way.
    QFrame *box = card();
    box->setMaximumWidth(560);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(20, 18, 20, 18);
    _headline->setObjectName(QStringLiteral("plantrailPlaceholderHeadline"));
    _message->setObjectName(QStringLiteral("plantrailPlaceholderMessage"));
    _headline->setWordWrap(true);
    _message->setWordWrap(true);
    setBold(_headline);
    _headline->setVisible(!headline.isEmpty());
    inner->addWidget(_headline);
    inner->addWidget(_message);
    outer->addStretch();
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch();
    // Comes after the label is in the card, because the muted colour is read from the label's
    // parent.
    setMuted(_message);
}

// `_card` must be declared before `_label`, as members are initialised in the order of their
// declaration and the label takes the card as its parent.
LoadingOverlay::LoadingOverlay(QWidget *target, const QString &message, int maxCardWidth)
    : InputBarrier(target, Blocks::pointerOnly), _card(new QFrame(this)), _label(new QLabel(_card))
{
    setObjectName(QStringLiteral("plantrailLoadingOverlay"));
    _card->setProperty("styleRole", QStringLiteral("card"));
    _card->setMaximumWidth(maxCardWidth);
    auto *row = new QHBoxLayout(_card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new Spinner(_card, 18));
    _label->setObjectName(QStringLiteral("plantrailLoadingText"));
    setBold(_label);
    row->addWidget(_label, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(_card, 0, Qt::AlignCenter);
    layout->addStretch();
    setMessage(message);
    // Starts hidden; `setLoading(true)` brings it up.
    hide();
}

void LoadingOverlay::setMessage(const QString &message)
{
    _label->setText(message);
}

QString LoadingOverlay::message() const
{
    return _label->text();
}

// Paints only the veil. The card is a child widget and therefore appears above it at full
// strength.
void LoadingOverlay::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QColor veil = colors.surface;
    veil.setAlphaF(colors.dark ? 0.55f : 0.7f);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, veil);
}

} // namespace palvero::plantrail_ui
