/*
 * Supplies the parts that payment dialogs and tables are built from: captioned inputs with an
 * error line, rows, a scrolling form, an actions row and two item delegates. A dialog takes its
 * outer column from `paymentDialogColumn`, fills the form of `paymentDialogContent`, wraps that
 * content with `paymentFormScroll` and adds the actions last. Widgets come back without a parent
 * and are owned by whatever layout or scroll area they are put into. Failed checks show through
 * `LabelledField::setError`, and the resulting change of height reaches the dialog through
 * `ScrollFitter`.
 */
#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include "global/app_theme.h"
#include "toolkit/content_scroll_area.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/payments/transfer_rules.h"
#include "views/desktop/accounting/banking/banking_page_parts.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>


namespace palvero {

// The layout makes this field the parent of `input` and of the error label, so both are deleted
// with it.
LabelledField::LabelledField(const QString &caption, QWidget *input, QWidget *parent)
    : QWidget(parent), _input(input), _error(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = new QLabel(caption);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(label);
    column->addWidget(input);
    // The input must have its object name before it is wrapped, because the label's name is
    // derived once, here: "paymentAmount" gives "paymentAmountError". An unnamed input leaves the
    // label unnamed too.
    if (!input->objectName().isEmpty())
        _error->setObjectName(input->objectName() + QStringLiteral("Error"));
    _error->setWordWrap(true);
    // A hidden label takes no room in the layout, and hiding it explicitly keeps it hidden when
    // the dialog is shown.
    _error->hide();
    column->addWidget(_error);
}

// `nullopt` empties and hides the line. Visibility depends on a message being present, not on its
// text, so an empty string would still show the line.
void LabelledField::setError(const std::optional<QString> &message)
{
    _error->setText(message.value_or(QString()));
    paintAsError(_error);
    _error->setVisible(message.has_value());
}

QLineEdit *paymentLineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QWidget *paymentFormRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Equal stretch shares the width. Top alignment keeps the inputs level when an error message
    // makes one field taller than its neighbours.
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1, Qt::AlignTop);
    return row;
}

QPlainTextEdit *paymentNoteEdit(const QString &name, const QString &text)
{
    auto *note = new QPlainTextEdit(text);
    note->setObjectName(name);
    // Two whole lines inside the theme's padding and its widest (focused) border.
    const int chrome = 2 * (ThemeData::kInputPadding + 2 + qRound(note->document()->documentMargin()));
    // With a line spacing of 16 px and a chrome of 24 px the box is 2 * 16 + 24 = 56 px high. The
    // font is measured once, at creation.
    note->setFixedHeight(2 * note->fontMetrics().lineSpacing() + chrome);
    return note;
}

QComboBox *paymentAccountChoice(const QString &name, const QList<mervane_shared::PaymentAccount> &accounts,
                                const std::optional<QString> &id)
{
    auto *choice = new QComboBox;
    choice->setObjectName(name);
    for (const mervane_shared::PaymentAccount &account : accounts)
        choice->addItem(account.displayName(), account.id.value_or(QString()));
    // A combo box selects its first entry as soon as one is added, so -1 has to be set explicitly
    // to show no choice. An id that isn't in the list ends up at -1 as well, through `findData`.
    choice->setCurrentIndex(id && !id->isEmpty() ? choice->findData(*id) : -1);
    return choice;
}

PaymentAmountInputs paymentAmountInputs(const RecordLanguage &language, const QString &prefix, const QString &amount,
                                        const QString &currency)
{
    PaymentAmountInputs inputs{};
    inputs.amount = paymentLineEdit(prefix + QStringLiteral("Amount"), amount);
    // Input hints only steer on-screen keyboards. They don't keep other characters out, so the
    // text still has to be checked on saving.
    inputs.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    inputs.currency = paymentLineEdit(prefix + QStringLiteral("Currency"), currency);
    inputs.currency->setInputMethodHints(Qt::ImhUppercaseOnly);
    inputs.amountField = new LabelledField(language.pick(QStringLiteral("Betrag"), QStringLiteral("Amount")), inputs.amount);
    inputs.currencyField = new LabelledField(
        language.pick(QStringLiteral("Währung (z. B. EUR)"), QStringLiteral("Currency (e.g. EUR)")), inputs.currency);
    return inputs;
}

CounterpartyInputs counterpartyInputs(const RecordLanguage &language, const QString &prefix, const QString &name,
                                      const QString &iban, const QString &bic)
{
    CounterpartyInputs inputs{};
    inputs.name = paymentLineEdit(prefix + QStringLiteral("CounterpartyName"), name);
    inputs.iban = paymentLineEdit(prefix + QStringLiteral("CounterpartyIban"), iban);
    inputs.bic = paymentLineEdit(prefix + QStringLiteral("CounterpartyBic"), bic);
    // Only the inputs and the finished row are returned, not the three labelled fields, so callers
    // have no direct handle for showing an error at one of them.
    inputs.row = paymentFormRow(
        {new LabelledField(language.pick(QStringLiteral("Name Gegenpartei (optional)"),
                                         QStringLiteral("Counterparty name (optional)")),
                           inputs.name),
         new LabelledField(language.pick(QStringLiteral("IBAN Gegenpartei (optional)"),
                                         QStringLiteral("Counterparty IBAN (optional)")),
                           inputs.iban),
         new LabelledField(
             language.pick(QStringLiteral("BIC Gegenpartei (optional)"), QStringLiteral("Counterparty BIC (optional)")),
             inputs.bic)});
    return inputs;
}

bool checkRequiredFields(const RecordLanguage &language, const RequiredFields &fields)
{
    bool valid = true;
    // Goes through the whole list instead of stopping at the first blank field, so that with
    // amount and currency both blank both get their message. A filled field gets `nullopt`, which
    // clears its old one.
    for (const auto &[field, text] : fields) {
        const std::optional<QString> failure = language.requiredText(text());
        field->setError(failure);
        valid = valid && !failure;
    }
    return valid;
}

// `read` is the parser that decides what counts as a number; only whether it returns a value
// matters. Success doesn't clear an older message, so the caller has to do that first, for
// instance with `checkRequiredFields`.
bool checkAmountField(const RecordLanguage &language, LabelledField *field, const QString &text,
                      std::optional<Json> (*read)(const QString &))
{
    if (read(text))
        return true;
    field->setError(language.pick(QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number")));
    return false;
}

// The returned column is already installed on the dialog and holds the title, so what callers add
// lands below it in the order of their calls.
QVBoxLayout *paymentDialogColumn(QDialog *dialog, const QString &name, const QString &title)
{
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    column->addWidget(heading);
    return column;
}

std::pair<QWidget *, QVBoxLayout *> paymentDialogContent(int width, int spacing, int rightMargin)
{
    auto *content = new QWidget;
    // A fixed width also sets the minimum width, which `paymentFormScroll` reads. The right margin
    // is taken from inside it: a width of 560 with a margin of 8 leaves 552 px for the fields.
    content->setFixedWidth(width);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, rightMargin, 0);
    form->setSpacing(spacing);
    return {content, form};
}

namespace payment_scroll_local {

/// `content` scrolled by `scroll`, on the dialog's own surface rather than a box of another shade.
void holdOnSurface(QScrollArea *scroll, QWidget *content)
{
    // `setWidget` makes the scroll area the owner of `content` and turns its background filling
    // on, so the filling must be switched off after this call, not before.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

/// Keeps the form at the height it asks for, also when it asks for more (a message shown under
/// a field), and tells the dialog, which grows with it until the window stops it; the form
/// scrolls from there on. Squeezed to the viewport instead, its fields would overlap.
class ScrollFitter final : public QObject {
public:
    // Being a child of the scroll area, the fitter lives exactly as long as it is needed and
    // nobody has to keep a pointer to it.
    ScrollFitter(QScrollArea *scroll, QWidget *content) : QObject(scroll), _scroll(scroll), _content(content)
    {
        content->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The content gets a LayoutRequest when its layout changes, for example when an error line
        // appears or goes. Returning false afterwards lets the event take its normal way.
        if (watched == _content && event->type() == QEvent::LayoutRequest)
            fit();
        return false;
    }

private:
    void fit()
    {
        // Takes the full height wanted and leaves the width alone: a 600 px form whose error line
        // adds 18 px becomes 618 px high, even in a viewport of 400 px.
        _content->resize(_content->width(), _content->sizeHint().height());
        // Tells the layout around the scroll area that its size hint may have changed; without
        // this the dialog wouldn't grow along.
        _scroll->updateGeometry();
    }

    QScrollArea *_scroll;
    QWidget *_content;
};

} // namespace payment_scroll_local

QWidget *paymentFormScroll(QWidget *content)
{
    using namespace payment_scroll_local;
    // The dialog asks for the whole form and gives way to a low window by scrolling it, never
    // by drawing its actions over the form; the bar stands beside the form, not over its edge.
    auto *scroll = new ContentScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    holdOnSurface(scroll, content);
    // Nothing scrolls sideways, so the area must have room for the content and the bar together:
    // 720 px of content and a 14 px bar need 734 px.
    scroll->setMinimumWidth(content->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width());
    new ScrollFitter(scroll, content);
    return scroll;
}

// Cancel is wired up here, but the confirm button is returned unconnected: the caller ties it to
// its own check, which decides whether the dialog may close.
QPushButton *addPaymentDialogActions(QDialog *dialog, QVBoxLayout *column, const QString &name,
                                     const QString &cancelText, const QString &confirmText, const QString &confirmName)
{
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(cancelText);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *confirm = new QPushButton(confirmText);
    confirm->setObjectName(confirmName);
    // The default button is the one that Enter triggers in the dialog.
    confirm->setDefault(true);
    actions->addWidget(confirm);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return confirm;
}

QIcon starIcon(bool filled, const QColor &color)
{
    return lineIcon(filled ? LineIcon::star : LineIcon::starOutline, color, 20);
}

QToolButton *starButton(const QString &name, bool filled, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    setBankingButtonIcon(button, filled ? LineIcon::star : LineIcon::starOutline, false);
    button->setToolTip(toolTip);
    return button;
}

// The function is called at paint time, again and again, so whatever it captures must stay valid
// as long as the delegate lives.
ShadedRowDelegate::ShadedRowDelegate(std::function<bool(int)> shaded, QObject *parent)
    : QStyledItemDelegate(parent), _shaded(std::move(shaded))
{
}

void ShadedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An empty function means no shading. The row is that of the model the view shows, so with a
    // proxy in between it is the proxy's row.
    if (_shaded && _shaded(index.row())) {
        const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
        const QColor shade = colours.surfaceContainerHighest.isValid() ? colours.surfaceContainerHighest
                                                                        : option.palette.window().color();
        // The shade goes down before the normal painting, which then draws text and selection on
        // top; the other way round it would cover them.
        painter->fillRect(option.rect, shade);
    }
    QStyledItemDelegate::paint(painter, option, index);
}

ElidedLinesDelegate::ElidedLinesDelegate(int lines, QObject *parent) : QStyledItemDelegate(parent), _lines(lines) {}

// Lets the style draw the cell without its text, then breaks the text into lines with QTextLayout
// and draws them as a block centred vertically.
void ElidedLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    // Fills in the text as the cell would display it. It is kept aside and cleared in the copy,
    // otherwise the style would draw it a second time.
    initStyleOption(&plain, index);
    const QString text = plain.text;
    plain.text.clear();
    // The background and focus as usual; the text below, wrapped by hand.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    const QFontMetrics metrics(option.font);
    QTextLayout layout(text, option.font);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < _lines; ++i) {
        // An invalid line means the text is used up, so short texts yield fewer than `_lines`
        // lines and empty ones none.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, since it decides
        // where the line breaks.
        line.setLineWidth(area.width());
        const QString part = text.mid(line.textStart(), line.textLength());
        // True only on the last permitted line with text left over. With two lines allowed and 60
        // characters split 25 and 22, the second line ends at 47, so everything from character 25
        // on is shortened to one line.
        const bool last = i == _lines - 1 && line.textStart() + line.textLength() < text.size();
        // `simplified` turns line breaks in the remaining text into spaces, so that it fits on a
        // single line before it is cut; `trimmed` drops the space left where a line wrapped.
        lines.append(last ? metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, area.width())
                          : part.trimmed());
    }
    layout.endLayout();
    const int height = int(lines.size()) * metrics.lineSpacing();
    // Centres the lines actually made: two lines of 16 px in an area 40 px high start 4 px below
    // its top.
    int top = area.top() + (area.height() - height) / 2;
    // The view uses the same painter for other cells, so font and pen are restored afterwards.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.text().color());
    for (const QString &line : std::as_const(lines)) {
        painter->drawText(QRect(area.left(), top, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        top += metrics.lineSpacing();
    }
    painter->restore();
}

} // namespace palvero
