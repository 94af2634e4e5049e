/*
 * Provides the building blocks shared by the VAT pages: labels, headings, icon buttons, a
 * breakdown table, a date picker call, the list frame and the base of the input dialogs.
 * VatListFrame puts a toolbar and an error line above a stack that shows either a spinner or the
 * table; a page adds its controls, fills the table itself and calls showState() whenever its state
 * changes. VatDialog lays out title, fields and buttons but leaves the decision to close on
 * confirm to its subclass.
 */
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include "global/engine_context.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/spinner.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

// The lambda refers to `context`, which must outlive any RecordLanguage still using it. Its
// written return type matters: a deduced one would copy the localizations instead of returning a
// reference.
RecordLanguage vatLanguage(EngineContext &context)
{
    return RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
}

// The text is rich text, so label and value are both escaped; a value such as "A<B" then appears
// as typed instead of being parsed as markup. The Maximum policy keeps the label from growing
// wider than its text.
QLabel *vatKeyValue(const QString &label, const QString &value)
{
    auto *row = new QLabel;
    row->setTextFormat(Qt::RichText);
    row->setText(QStringLiteral("<span style=\"font-weight:600\">") + label.toHtmlEscaped() +
                 QStringLiteral(": </span>") + value.toHtmlEscaped());
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return row;
}

// Parameters taken by value live in the coroutine frame, so the caller's date and language may go
// away while the picker is open.
QCoro::Task<std::optional<QDate>> pickVatDate(QWidget *anchor, QDate initial, RecordLanguage language)
{
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    // An invalid date starts at today, and the start is then moved into the range the picker
    // offers: 1998-05-03 becomes 2000-01-01.
    const QDate start = std::clamp(initial.isValid() ? initial : QDate::currentDate(), first, last);
    const QString confirm = language.pick(QStringLiteral("OK"), QStringLiteral("OK"));
    const QString cancel = language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel"));
    auto picking = DatePickerDialog::pick(anchor, start, first, last, confirm, cancel);
    co_return co_await std::move(picking);
}

// Builds a read-only table that is exactly as tall as its rows and leaves vertical scrolling to
// the surrounding widget. With no rows, just the header remains.
QTableWidget *vatBreakdownTable(const QString &name, const QList<vat_taxes::BreakdownRow> &rows,
                                const RecordLanguage &language)
{
    auto *table = new QTableWidget(int(rows.size()), 4);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels({language.pick(QStringLiteral("USt %"), QStringLiteral("VAT %")),
                                      language.pick(QStringLiteral("Netto"), QStringLiteral("Net")),
                                      language.pick(QStringLiteral("Steuer"), QStringLiteral("Tax")),
                                      language.pick(QStringLiteral("Brutto"), QStringLiteral("Gross"))});
    for (int row = 0; row < rows.size(); ++row) {
        const vat_taxes::BreakdownRow &cells = rows.at(row);
        const QStringList texts{cells.key, cells.net, cells.tax, cells.gross};
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setMinimumSectionSize(110);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->resizeRowsToContents();
    // Adds up header, frame and rows, which is why the rows are resized first. With a header of
    // 24, a frame of 1 and three rows of 30 this gives 24 + 2 + 90 = 116, and the fixed height
    // becomes 120.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height + 4);
    return table;
}

// `weight` is cast straight to QFont::Weight, so it has to be on that enum's scale. The font is
// changed in a copy and set again, because the label's own font cannot be edited in place.
QLabel *vatHeading(const QString &name, const QString &text, int weight)
{
    auto *heading = new QLabel(text);
    heading->setObjectName(name);
    QFont font = heading->font();
    font.setWeight(QFont::Weight(weight));
    heading->setFont(font);
    return heading;
}

QToolButton *vatIconButton(const QString &name, LineIcon icon, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    setRecordButtonIcon(button, icon);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    return button;
}

// Returns the button without a text; the caller sets it, as the returns view does for its generate
// button.
QPushButton *vatIconTextButton(const QString &name, LineIcon icon, const QString &styleRole)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("styleRole", styleRole);
    setRecordButtonIcon(button, icon);
    return button;
}

// `name` is the prefix for the object names of the parts: "vatReturns" gives "vatReturnsRefresh",
// "vatReturnsError", "vatReturnsLoading" and "vatReturnsTable". The refresh button has no tooltip
// until the page sets one.
VatListFrame::VatListFrame(const QString &name, QWidget *parent)
    : QWidget(parent),
      _toolbar(new QHBoxLayout),
      _refresh(vatIconButton(name + QStringLiteral("Refresh"), LineIcon::refresh, QString())),
      _error(new QLabel),
      _content(new QStackedWidget),
      _table(new QTableWidget)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(8);
    // The stretch comes first and pushes the refresh button, and every control later inserted
    // before it, to the right edge.
    _toolbar->addStretch(1);
    _toolbar->addWidget(_refresh);
    root->addLayout(_toolbar);

    _error->setObjectName(name + QStringLiteral("Error"));
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paintAsError(_error);
    _error->hide();
    root->addWidget(_error);

    auto *spinnerPage = new QWidget;
    auto *spinner = new Spinner(spinnerPage);
    spinner->setObjectName(name + QStringLiteral("Loading"));
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The spinner page has to be added before the table: setBusy() picks the pages by index, 0 for
    // the spinner and 1 for the table.
    _content->addWidget(spinnerPage);

    _table->setObjectName(name + QStringLiteral("Table"));
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _content->addWidget(_table);
    // A stacked widget shows the first page added to it, which would be the spinner, so the table
    // is chosen for the start.
    _content->setCurrentWidget(_table);
    root->addWidget(_content, 1);

    connect(_refresh, &QToolButton::clicked, this, &VatListFrame::refreshRequested);
}

// Inserts just before the refresh button, so controls appear in the order they were added. The
// frame also remembers them to disable them while busy; a control keeps its own enabled state
// until the next setBusy() call.
void VatListFrame::addToolbarControl(QWidget *control)
{
    _toolbar->insertWidget(_toolbar->indexOf(_refresh), control);
    _controls.append(control);
}

void VatListFrame::setBusy(bool busy)
{
    // Going idle enables each control outright, so a page that wants one disabled for another
    // reason has to do that after this call.
    for (QWidget *control : std::as_const(_controls))
        control->setEnabled(!busy);
    _refresh->setEnabled(!busy);
    _content->setCurrentIndex(busy ? 0 : 1);
}

// No error hides the line, so it takes up no space. The table below stays visible next to an
// error.
void VatListFrame::setError(const std::optional<QString> &error)
{
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
}

void VatListFrame::showState(const LedgerListState &state)
{
    setBusy(state.busy());
    setError(state.error());
}

// Subclasses add their inputs with addField() or fields(), connect `confirmRequested`, store their
// result and then call accept() themselves.
VatDialog::VatDialog(const QString &name, const QString &title, int width, const QString &cancelText,
                     const QString &confirmText, QWidget *parent)
    : QDialog(parent), _fields(new QVBoxLayout), _confirm(new QPushButton(confirmText))
{
    setObjectName(name);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(16);
    auto *heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("Title"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *content = new QWidget;
    // Fixes the column of fields, not the dialog, which comes out wider by the two side margins of
    // 24.
    content->setFixedWidth(width);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(10);
    content->setLayout(_fields);
    root->addWidget(content);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(cancelText);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    _confirm->setObjectName(name + QStringLiteral("Confirm"));
    _confirm->setProperty("styleRole", QStringLiteral("filled"));
    // As the default button, it is also triggered by Enter.
    _confirm->setDefault(true);
    actions->addWidget(_confirm);
    root->addLayout(actions);

    // Cancel closes the dialog at once, while confirm only emits a signal. This lets a subclass
    // check its input and keep the dialog open.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &VatDialog::confirmRequested);
}

void VatDialog::addField(const QString &caption, QWidget *input)
{
    _fields->addWidget(recordLabelled(caption, input));
}

} // namespace palvero
