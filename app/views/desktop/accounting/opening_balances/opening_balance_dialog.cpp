#include "views/desktop/accounting/opening_balances/opening_balance_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "views/desktop/accounting/records/record_glyphs.h"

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

#include <memory>

namespace palvero {

using mervane_shared::AccountingLedgerAccount;

namespace opening_balance_dialog_local {

QWidget *balanceLabelled(const QString &label, QWidget *field)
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

QLineEdit *balanceLineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QCoro::Task<std::optional<QDate>> balanceDatePicker(QWidget *anchor, QDate initial)
{
    const QDate first(2000, 1, 1);
    const QDate last(2100, 1, 1);
    const QString confirm = QStringLiteral("OK");
    const QString cancel = QStringLiteral("Cancel");
    auto picking = DatePickerDialog::pick(anchor, initial, first, last, confirm, cancel);
    co_return co_await std::move(picking);
}

} // namespace opening_balance_dialog_local

OpeningBalanceDialog::OpeningBalanceDialog(OpeningBalanceDialogInput input, QWidget *parent)
    : QDialog(parent),
      _input(std::move(input)),
      _form(_input.form),
      _datePicker(opening_balance_dialog_local::balanceDatePicker)
{
    using namespace opening_balance_dialog_local;
    setObjectName(QStringLiteral("openingBalanceDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading =
        new QLabel(_input.editing ? QStringLiteral("Edit opening balance") : QStringLiteral("New opening balance"));
    heading->setObjectName(QStringLiteral("openingBalanceDialogTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("openingBalanceDialogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);

    // Year and date side by side, wrapping onto two rows when narrow.
    auto *head = new QWidget;
    auto *headFlow = new FlowLayout(head, 16, 8);
    headFlow->setContentsMargins(0, 0, 0, 0);
    _fiscalYear = balanceLineEdit(QStringLiteral("openingBalanceFiscalYear"), _form.fiscalYear);
    _fiscalYear->setFixedWidth(200);
    headFlow->addWidget(balanceLabelled(QStringLiteral("Fiscal year"), _fiscalYear));
    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    _asOf = balanceLineEdit(QStringLiteral("openingBalanceAsOf"), QString());
    _asOf->setReadOnly(true);
    _asOf->setFixedWidth(160);
    auto *pick = new QToolButton;
    pick->setObjectName(QStringLiteral("openingBalancePickDate"));
    pick->setText(record_glyphs::calendar);
    pick->setToolTip(QStringLiteral("Pick date"));
    dateLayout->addWidget(_asOf);
    dateLayout->addWidget(pick);
    headFlow->addWidget(balanceLabelled(QStringLiteral("As of"), dateRow));
    form->addWidget(head);

    _note = new QPlainTextEdit(_form.note);
    _note->setObjectName(QStringLiteral("openingBalanceNote"));
    _note->setFixedHeight(2 * _note->fontMetrics().lineSpacing() + 16);
    form->addWidget(balanceLabelled(QStringLiteral("Note"), _note));

    auto *linesHeader = new QHBoxLayout;
    auto *linesHeading = new QLabel(QStringLiteral("Lines"));
    linesHeading->setProperty("styleRole", QStringLiteral("titleMedium"));
    linesHeader->addWidget(linesHeading);
    linesHeader->addStretch();
    _totals = new QLabel;
    _totals->setObjectName(QStringLiteral("openingBalanceTotals"));
    linesHeader->addWidget(_totals);
    auto *add = new QPushButton(record_glyphs::plus + QStringLiteral("  Add line"));
    add->setObjectName(QStringLiteral("openingBalanceAddLine"));
    add->setProperty("styleRole", QStringLiteral("filled"));
    linesHeader->addWidget(add);
    form->addLayout(linesHeader);

    auto *linesBox = new QWidget;
    linesBox->setObjectName(QStringLiteral("openingBalanceLines"));
    _linesLayout = new QVBoxLayout(linesBox);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(8);
    form->addWidget(linesBox);
    form->addStretch();
    scroll->setWidget(content);
    // The scroll area asks for the content's width (the dialog host fits it into the window)
    // and room for the header and a few lines.
    scroll->setMinimumWidth(kContentWidth + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    scroll->setMinimumHeight(440);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("openingBalanceDialogCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *saveButton = new QPushButton(QStringLiteral("Save"));
    saveButton->setObjectName(QStringLiteral("openingBalanceDialogSave"));
    saveButton->setDefault(true);
    actions->addWidget(saveButton);
    root->addLayout(actions);

    connect(_fiscalYear, &QLineEdit::textChanged, this, [this](const QString &text) { _form.fiscalYear = text; });
    connect(_note, &QPlainTextEdit::textChanged, this, [this] { _form.note = _note->toPlainText(); });
    connect(pick, &QToolButton::clicked, this, &OpeningBalanceDialog::pickDate);
    connect(add, &QPushButton::clicked, this, &OpeningBalanceDialog::addLine);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &OpeningBalanceDialog::save);

    showDate();
    rebuildLines();
}

QString OpeningBalanceDialog::totalsText() const
{
    return _totals->text();
}

void OpeningBalanceDialog::showDate()
{
    _asOf->setText(_form.asOf.toString(QStringLiteral("yyyy-MM-dd")));
}

void OpeningBalanceDialog::pickDate()
{
    QCoro::connect(_datePicker(this, _form.asOf), this, [this](const std::optional<QDate> &picked) {
        if (!picked)
            return;
        _form.asOf = *picked;
        showDate();
        redrawTotals();
    });
}

void OpeningBalanceDialog::redrawTotals()
{
    const EntryTotals totals = openingBalanceTotals(_form.lines);
    const ThemeColors colours = themeColorsOf(this);
    QColor colour = totals.balanced() ? (colours.dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32)) : colours.error;
    if (!colour.isValid())
        colour = Qt::red;
    _totals->setText(entryTotalsText(totals));
    _totals->setProperty("balanced", totals.balanced());
    _totals->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void OpeningBalanceDialog::addLine()
{
    _form.lines.append(OpeningBalanceEditableLine());
    rebuildLines();
}

void OpeningBalanceDialog::removeLine(int index)
{
    if (index < 0 || index >= _form.lines.size())
        return;
    _form.lines.removeAt(index);
    rebuildLines();
}

void OpeningBalanceDialog::rebuildLines()
{
    // Every card is made again so that each edits its own line after a removal.
    while (QLayoutItem *item = _linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _form.lines.size(); ++i)
        _linesLayout->addWidget(lineEditor(i));
    redrawTotals();
}

QWidget *OpeningBalanceDialog::lineEditor(int index)
{
    using namespace opening_balance_dialog_local;
    const OpeningBalanceEditableLine &line = _form.lines.at(index);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("openingBalanceLine%1").arg(index));
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // "Select account" is a placeholder, not a choice: a line keeps an account number that no
    // entry has until another account is chosen.
    auto *account = new QComboBox;
    account->setObjectName(QStringLiteral("lineAccount"));
    account->setPlaceholderText(QStringLiteral("Select account"));
    for (const AccountingLedgerAccount &ledger : std::as_const(_input.accounts))
        account->addItem(accountChoiceLabel(ledger), ledger.accountNo);
    account->setCurrentIndex(line.accountNo.isEmpty() ? -1 : account->findData(line.accountNo));
    auto *debit = balanceLineEdit(QStringLiteral("lineDebit"), line.debit);
    auto *credit = balanceLineEdit(QStringLiteral("lineCredit"), line.credit);
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("lineRemove"));
    remove->setText(record_glyphs::bin);
    remove->setToolTip(QStringLiteral("Remove line"));
    auto *costCenter = balanceLineEdit(QStringLiteral("lineCostCenter"), line.costCenter);
    auto *costUnit = balanceLineEdit(QStringLiteral("lineCostUnit"), line.costUnit);

    // Account 3 : debit 2 : credit 2 and the remove button in the first row, cost center and
    // cost unit at equal widths in the second.
    grid->addWidget(balanceLabelled(QStringLiteral("Account"), account), 0, 0, 1, 3);
    grid->addWidget(balanceLabelled(QStringLiteral("Debit"), debit), 0, 3, 1, 2);
    grid->addWidget(balanceLabelled(QStringLiteral("Credit"), credit), 0, 5, 1, 2);
    grid->addWidget(remove, 0, 7, Qt::AlignBottom);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(balanceLabelled(QStringLiteral("Cost center"), costCenter), 1);
    second->addWidget(balanceLabelled(QStringLiteral("Cost unit"), costUnit), 1);
    grid->addLayout(second, 1, 0, 1, 8);
    for (int column = 0; column < 8; ++column)
        grid->setColumnStretch(column, column == 7 ? 0 : 1);

    connect(account, &QComboBox::activated, this, [this, index, account](int choice) {
        _form.lines[index].accountNo = account->itemData(choice).toString();
        redrawTotals();
    });
    const auto follow = [this, index](QLineEdit *edit, QString OpeningBalanceEditableLine::*text) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, index, text](const QString &typed) { _form.lines[index].*text = typed; });
    };
    follow(debit, &OpeningBalanceEditableLine::debit);
    follow(credit, &OpeningBalanceEditableLine::credit);
    follow(costCenter, &OpeningBalanceEditableLine::costCenter);
    follow(costUnit, &OpeningBalanceEditableLine::costUnit);
    // Queued: the button lives in the card that the removal deletes.
    connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); }, Qt::QueuedConnection);
    return card;
}

void OpeningBalanceDialog::save()
{
    if (const std::optional<QString> problem = openingBalanceProblem(_form)) {
        showSnack(this, *problem);
        return;
    }
    _result = _form;
    accept();
}

QCoro::Task<std::optional<OpeningBalanceForm>> showOpeningBalanceDialog(QWidget *anchor, OpeningBalanceDialogInput input)
{
    auto result = std::make_shared<std::optional<OpeningBalanceForm>>();
    auto *dialog = new OpeningBalanceDialog(std::move(input));
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *result;
}

} // namespace palvero
