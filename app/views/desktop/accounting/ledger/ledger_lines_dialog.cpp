/*
 * Builds the parts of ledger dialogs that edit a list of lines: the frame around them, the card
 * for one line and the date picking. The frame is put together in two steps: the constructor makes
 * the title and the scrolling column, the dialog adds its head fields, and finish() then adds the
 * lines section and the buttons. After that the line cards are thrown away and rebuilt through
 * clearLines() and addLineCard() whenever refillLines() runs, and showTotals() writes the sums
 * above them. The free functions make the captioned inputs and buttons that a dialog hands to
 * ledgerLineCard().
 */
#include "views/desktop/accounting/ledger/ledger_lines_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/ledger/journal_entry_rules.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// The scroll area gets no parent here: finish() puts it into the root layout, so a frame that is
// never finished shows its title alone. The members that finish() sets stay null until then, and
// their getters return null.
LedgerLinesDialogFrame::LedgerLinesDialogFrame(QDialog *dialog, const QString &name, const QString &title,
                                               int contentWidth)
    : _dialog(dialog), _name(name), _contentWidth(contentWidth), _root(new QVBoxLayout(dialog)),
      _scroll(new QScrollArea)
{
    _root->setContentsMargins(24, 20, 24, 16);
    _root->setSpacing(12);
    auto *heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("DialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    _root->addWidget(heading);

    _scroll->setObjectName(name + QStringLiteral("DialogScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // The fixed width makes the content keep its size however wide the area is; finish() derives
    // the area's minimum width from the same number.
    content->setFixedWidth(contentWidth);
    _head = new QVBoxLayout(content);
    _head->setContentsMargins(0, 0, 0, 0);
    _head->setSpacing(10);
    _scroll->setWidget(content);
}

// Runs once, after the head fields are in: it appends to the same column as they do, so a field
// added later would land below the lines. A second call would add a second lines section and point
// the members at it.
void LedgerLinesDialogFrame::finish()
{
    auto *linesHeader = new QHBoxLayout;
    auto *linesHeading = new QLabel(QStringLiteral("Lines"));
    linesHeading->setProperty("styleRole", QStringLiteral("titleMedium"));
    linesHeader->addWidget(linesHeading);
    linesHeader->addStretch();
    _totals = new QLabel;
    _totals->setObjectName(_name + QStringLiteral("Totals"));
    linesHeader->addWidget(_totals);
    _add = new QPushButton(QStringLiteral("Add line"));
    _add->setObjectName(_name + QStringLiteral("AddLine"));
    _add->setProperty("styleRole", QStringLiteral("filled"));
    setRecordButtonIcon(_add, LineIcon::add);
    linesHeader->addWidget(_add);
    _head->addLayout(linesHeader);

    // The cards get a box and layout of their own, so clearLines() can empty that layout without
    // touching the head fields or the totals.
    auto *linesBox = new QWidget;
    linesBox->setObjectName(_name + QStringLiteral("Lines"));
    _lines = new QVBoxLayout(linesBox);
    _lines->setContentsMargins(0, 0, 0, 0);
    _lines->setSpacing(8);
    _head->addWidget(linesBox);
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // column.
    _head->addStretch();
    // Without a horizontal scroll bar the area must be as wide as its content, or the lines'
    // credit fields and "Add line" lie beyond the dialog's edge (the dialog host fits it into
    // the window); and room for the header and a few lines.
    _scroll->setMinimumWidth(_contentWidth + _scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    _scroll->setMinimumHeight(440);
    _root->addWidget(_scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(_name + QStringLiteral("DialogCancel"));
    _cancel->setFlat(true);
    actions->addWidget(_cancel);
    _save = new QPushButton(QStringLiteral("Save"));
    _save->setObjectName(_name + QStringLiteral("DialogSave"));
    _save->setDefault(true);
    actions->addWidget(_save);
    _root->addLayout(actions);
    // Cancel is the one button wired here. Save and "Add line" do nothing until the dialog
    // connects them through saveButton() and addLineButton().
    QObject::connect(_cancel, &QPushButton::clicked, _dialog, &QDialog::reject);
}

void LedgerLinesDialogFrame::clearLines()
{
    // Every card is made again so that each edits its own line after a removal.
    while (QLayoutItem *item = _lines->takeAt(0)) {
        // Taking an item out of a layout leaves its widget alive, so the card and the item are
        // deleted separately. The deletion is immediate: pointers to the old cards or their fields
        // dangle once refillLines() has run.
        delete item->widget();
        delete item;
    }
}

void LedgerLinesDialogFrame::addLineCard(QWidget *card)
{
    _lines->addWidget(card);
}

void LedgerLinesDialogFrame::showTotals(const EntryTotals &totals)
{
    // The colour is looked up on each call and written into the label as fixed text, so a change
    // of theme shows at the next call. Balanced totals in a dark theme, for example, get "color:
    // #81c784;".
    const ThemeColors colours = themeColorsOf(_dialog);
    QColor colour = totals.balanced() ? (colours.dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)) : colours.error;
    // An invalid colour has no usable name for the style sheet, so plain red stands in for a theme
    // without an error colour.
    if (!colour.isValid())
        colour = Qt::red;
    _totals->setText(entryTotalsText(totals));
    _totals->setProperty("balanced", totals.balanced());
    _totals->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

QWidget *ledgerLabelled(const QString &label, QWidget *field)
{
    return recordLabelled(label, field, 4);
}

QLineEdit *ledgerLineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QToolButton *ledgerLineRemoveButton()
{
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("lineRemove"));
    setRecordButtonIcon(remove, LineIcon::deleteOutline, 20);
    remove->setToolTip(QStringLiteral("Remove line"));
    return remove;
}

// The first row shares eight grid columns: account 0 to 2, debit 3 and 4, credit 5 and 6, remove
// 7. The fields are handed to the card's layouts, so they go when the card is deleted.
QWidget *ledgerLineCard(const QString &name, QWidget *account, QWidget *debit, QWidget *credit, QToolButton *remove,
                        std::initializer_list<LedgerCardField> second)
{
    auto *card = new QWidget;
    card->setObjectName(name);
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(ledgerLabelled(QStringLiteral("Account"), account), 0, 0, 1, 3);
    grid->addWidget(ledgerLabelled(QStringLiteral("Debit"), debit), 0, 3, 1, 2);
    grid->addWidget(ledgerLabelled(QStringLiteral("Credit"), credit), 0, 5, 1, 2);
    // Bottom alignment sets the button level with the inputs rather than with the captions above
    // them.
    grid->addWidget(remove, 0, 7, Qt::AlignBottom);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The second row is a box layout of its own, so its parts are weighed against each other and
    // not against the grid: fields with parts 3 and 1 get about three quarters and one quarter of
    // the width.
    for (const LedgerCardField &field : second)
        row->addWidget(ledgerLabelled(field.caption, field.field), field.parts);
    grid->addLayout(row, 1, 0, 1, 8);
    // Columns 0 to 6 grow equally, which gives account, debit and credit a ratio of 3:2:2, while
    // column 7 stays as narrow as the button.
    for (int column = 0; column < 8; ++column)
        grid->setColumnStretch(column, column == 7 ? 0 : 1);
    return card;
}

QToolButton *ledgerPickDateButton(const QString &name)
{
    auto *pick = new QToolButton;
    pick->setObjectName(name);
    setRecordButtonIcon(pick, LineIcon::calendarToday, 20);
    pick->setToolTip(QStringLiteral("Pick date"));
    return pick;
}

// The limits and button texts are named locals, so they live in the coroutine's frame for as long
// as the picker is open.
QCoro::Task<std::optional<QDate>> pickLedgerDialogDate(QWidget *anchor, QDate initial)
{
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    auto picking = DatePickerDialog::pick(anchor, initial, first, last, confirm, cancel);
    co_return co_await std::move(picking);
}

} // namespace palvero
