#include "views/desktop/accounting/ledger/entry_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "views/desktop/accounting/records/record_glyphs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingJournal;
using mervane_shared::AccountingLedgerAccount;

namespace entry_dialog_local {

constexpr int kEntryDialogContentWidth = 760;
constexpr int kEntryAdvancedAnimationMs = 200;

QWidget *entryLabelled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(caption);
    column->addWidget(field);
    return box;
}

QLineEdit *entryLineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

/// Shows `value` among the items' data; a value no item has shows no choice.
void showChoice(QComboBox *choice, const QVariant &value)
{
    choice->setCurrentIndex(choice->findData(value));
}

QCoro::Task<std::optional<QDate>> toolkitDatePicker(QWidget *anchor, QDate initial)
{
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    auto picking = DatePickerDialog::pick(anchor, initial, first, last, confirm, cancel);
    co_return co_await std::move(picking);
}

} // namespace entry_dialog_local

EntryDialog::EntryDialog(EntryDialogInput input, QWidget *parent)
    : QDialog(parent), _input(std::move(input)), _state(_input.state), _datePicker(entry_dialog_local::toolkitDatePicker)
{
    setObjectName(QStringLiteral("entryDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(_input.editing ? QStringLiteral("Edit journal entry") : QStringLiteral("New journal entry"));
    heading->setObjectName(QStringLiteral("entryDialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("entryDialogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(entry_dialog_local::kEntryDialogContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);

    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    _date = entry_dialog_local::entryLineEdit(QStringLiteral("entryDate"), QString());
    _date->setReadOnly(true);
    auto *pick = new QToolButton;
    pick->setObjectName(QStringLiteral("entryPickDate"));
    pick->setText(record_glyphs::calendar);
    pick->setToolTip(QStringLiteral("Pick date"));
    dateLayout->addWidget(_date, 1);
    dateLayout->addWidget(pick);
    form->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Entry date"), dateRow));

    _journal = new QComboBox;
    _journal->setObjectName(QStringLiteral("entryJournal"));
    _journal->addItem(QStringLiteral("No journal"), QVariant());
    for (const AccountingJournal &journal : std::as_const(_input.journals))
        _journal->addItem(journalChoiceLabel(journal), journal.id.value_or(QString()));
    if (_state.form.journalId)
        entry_dialog_local::showChoice(_journal, *_state.form.journalId);
    else
        _journal->setCurrentIndex(0);
    form->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Journal"), _journal));

    _description = new QPlainTextEdit(_state.form.description);
    _description->setObjectName(QStringLiteral("entryDescription"));
    _description->setFixedHeight(2 * _description->fontMetrics().lineSpacing() + 16);
    form->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Description"), _description));

    _advancedToggle = new QToolButton;
    _advancedToggle->setObjectName(QStringLiteral("entryAdvancedToggle"));
    _advancedToggle->setText(QStringLiteral("Advanced (source / idempotency)"));
    _advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _advancedToggle->setArrowType(Qt::RightArrow);
    _advancedToggle->setAutoRaise(true);
    form->addWidget(_advancedToggle);
    _advanced = new QWidget;
    _advanced->setObjectName(QStringLiteral("entryAdvanced"));
    auto *advancedLayout = new QVBoxLayout(_advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    _sourceType = entry_dialog_local::entryLineEdit(QStringLiteral("entrySourceType"), _state.form.sourceType);
    _sourceId = entry_dialog_local::entryLineEdit(QStringLiteral("entrySourceId"), _state.form.sourceId);
    advancedLayout->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Source type (optional)"), _sourceType));
    advancedLayout->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Source id (UUID, optional)"), _sourceId));
    _advancedAnimation = new QPropertyAnimation(_advanced, "maximumHeight", this);
    _advancedAnimation->setDuration(entry_dialog_local::kEntryAdvancedAnimationMs);
    connect(_advancedAnimation, &QPropertyAnimation::finished, this, [this] {
        if (_state.advancedOpen)
            _advanced->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            _advanced->hide();
    });
    form->addWidget(_advanced);
    const bool startOpen = _state.advancedOpen;
    _advanced->setVisible(startOpen);
    _advancedToggle->setArrowType(startOpen ? Qt::DownArrow : Qt::RightArrow);

    auto *linesHeader = new QHBoxLayout;
    auto *linesHeading = new QLabel(QStringLiteral("Lines"));
    linesHeading->setProperty("styleRole", QStringLiteral("titleMedium"));
    linesHeader->addWidget(linesHeading);
    linesHeader->addStretch();
    _totals = new QLabel;
    _totals->setObjectName(QStringLiteral("entryTotals"));
    linesHeader->addWidget(_totals);
    auto *add = new QPushButton(record_glyphs::plus + QStringLiteral("  Add line"));
    add->setObjectName(QStringLiteral("entryAddLine"));
    add->setProperty("styleRole", QStringLiteral("filled"));
    linesHeader->addWidget(add);
    form->addLayout(linesHeader);

    _linesBox = new QWidget;
    _linesBox->setObjectName(QStringLiteral("entryLines"));
    _linesLayout = new QVBoxLayout(_linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(8);
    form->addWidget(_linesBox);
    form->addStretch();
    scroll->setWidget(content);
    // Without a horizontal scroll bar the area must be as wide as its content, or the lines'
    // credit fields and "Add line" lie beyond the dialog's edge.
    scroll->setMinimumWidth(entry_dialog_local::kEntryDialogContentWidth +
                            scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    scroll->setMinimumHeight(440);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("entryDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("entryDialogSave"));
    saveButton->setDefault(true);
    actions->addWidget(saveButton);
    root->addLayout(actions);

    connect(pick, &QToolButton::clicked, this, &EntryDialog::pickDate);
    connect(_journal, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _journal->itemData(index);
        _state.form.journalId = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
        redrawTotals();
    });
    connect(_description, &QPlainTextEdit::textChanged, this,
            [this] { _state.form.description = _description->toPlainText(); });
    connect(_sourceType, &QLineEdit::textChanged, this, [this](const QString &text) { _state.form.sourceType = text; });
    connect(_sourceId, &QLineEdit::textChanged, this, [this](const QString &text) { _state.form.sourceId = text; });
    connect(_advancedToggle, &QToolButton::clicked, this, [this] { setAdvancedOpen(!_state.advancedOpen); });
    connect(add, &QPushButton::clicked, this, &EntryDialog::addLine);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &EntryDialog::save);

    showDate();
    rebuildLines();
}

QString EntryDialog::totalsText() const
{
    return _totals->text();
}

void EntryDialog::showDate()
{
    _date->setText(_state.form.date.toString(QStringLiteral("yyyy-MM-dd")));
}

void EntryDialog::pickDate()
{
    QCoro::connect(_datePicker(this, _state.form.date), this, [this](const std::optional<QDate> &picked) {
        if (!picked)
            return;
        _state.form.date = *picked;
        showDate();
        redrawTotals();
    });
}

void EntryDialog::redrawTotals()
{
    const EntryTotals totals = entryTotals(_state.form.lines);
    const ThemeColors colours = themeColorsOf(this);
    const bool dark = colours.dark;
    QColor colour = totals.balanced() ? (dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)) : colours.error;
    if (!colour.isValid())
        colour = Qt::red;
    _totals->setText(entryTotalsText(totals));
    _totals->setProperty("balanced", totals.balanced());
    _totals->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void EntryDialog::setAdvancedOpen(bool open)
{
    if (_state.advancedOpen == open)
        return;
    _state.advancedOpen = open;
    _advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    _advancedAnimation->stop();
    const int full = _advanced->sizeHint().height();
    if (open) {
        _advanced->setMaximumHeight(0);
        _advanced->show();
        _advancedAnimation->setStartValue(0);
        _advancedAnimation->setEndValue(full);
    } else {
        _advancedAnimation->setStartValue(_advanced->height());
        _advancedAnimation->setEndValue(0);
    }
    _advancedAnimation->start();
    redrawTotals();
}

void EntryDialog::addLine()
{
    _state.form.lines.append(EditableLine());
    rebuildLines();
}

void EntryDialog::removeLine(int index)
{
    if (index < 0 || index >= _state.form.lines.size())
        return;
    _state.form.lines.removeAt(index);
    rebuildLines();
}

void EntryDialog::rebuildLines()
{
    // Every card is made again so that each edits its own line after a removal.
    while (QLayoutItem *item = _linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _state.form.lines.size(); ++i)
        _linesLayout->addWidget(lineEditor(i));
    redrawTotals();
}

QWidget *EntryDialog::lineEditor(int index)
{
    const EditableLine &line = _state.form.lines.at(index);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("entryLine%1").arg(index));
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    auto *account = new QComboBox;
    account->setObjectName(QStringLiteral("lineAccount"));
    account->addItem(QStringLiteral("Select account"), QString());
    for (const AccountingLedgerAccount &ledger : std::as_const(_input.accounts))
        account->addItem(accountChoiceLabel(ledger), ledger.accountNo);
    entry_dialog_local::showChoice(account, line.accountNo);
    auto *debit = entry_dialog_local::entryLineEdit(QStringLiteral("lineDebit"), line.debit);
    auto *credit = entry_dialog_local::entryLineEdit(QStringLiteral("lineCredit"), line.credit);
    debit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    credit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("lineRemove"));
    remove->setText(record_glyphs::bin);
    remove->setToolTip(QStringLiteral("Remove line"));
    auto *bookingText = entry_dialog_local::entryLineEdit(QStringLiteral("lineBookingText"), line.bookingText);
    auto *costCenter = entry_dialog_local::entryLineEdit(QStringLiteral("lineCostCenter"), line.costCenter);
    auto *costUnit = entry_dialog_local::entryLineEdit(QStringLiteral("lineCostUnit"), line.costUnit);

    // Twelve grid columns: account 3 : debit 2 : credit 2 in the first row (and the remove
    // button), booking text 4 : cost center 1 : cost unit 1 in the second.
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Account"), account), 0, 0, 1, 5);
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Debit"), debit), 0, 5, 1, 3);
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Credit"), credit), 0, 8, 1, 3);
    grid->addWidget(remove, 0, 11, Qt::AlignBottom);
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Booking text"), bookingText), 1, 0, 1, 8);
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Cost center"), costCenter), 1, 8, 1, 2);
    grid->addWidget(entry_dialog_local::entryLabelled(QStringLiteral("Cost unit"), costUnit), 1, 10, 1, 2);
    for (int column = 0; column < 12; ++column)
        grid->setColumnStretch(column, column == 11 ? 0 : 1);

    connect(account, &QComboBox::activated, this, [this, index, account](int choice) {
        _state.form.lines[index].accountNo = account->itemData(choice).toString();
        redrawTotals();
    });
    const auto follow = [this, index](QLineEdit *edit, QString EditableLine::*text) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, index, text](const QString &typed) { _state.form.lines[index].*text = typed; });
    };
    follow(debit, &EditableLine::debit);
    follow(credit, &EditableLine::credit);
    follow(bookingText, &EditableLine::bookingText);
    follow(costCenter, &EditableLine::costCenter);
    follow(costUnit, &EditableLine::costUnit);
    // Queued: the button lives in the card that the removal deletes.
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); }, Qt::QueuedConnection);
    return card;
}

void EntryDialog::save()
{
    if (const std::optional<QString> problem = entryLinesProblem(_state.form.lines)) {
        showSnack(this, *problem);
        return;
    }
    _result = _state;
    accept();
}

QCoro::Task<std::optional<EntryDialogState>> showEntryDialog(QWidget *anchor, EntryDialogInput input)
{
    auto result = std::make_shared<std::optional<EntryDialogState>>();
    auto *dialog = new EntryDialog(std::move(input));
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
