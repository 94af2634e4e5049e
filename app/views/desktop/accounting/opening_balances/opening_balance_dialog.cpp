/*
 * Edits an opening balance in a working copy, `_form`, which is the single source for the widgets,
 * the totals and the check on saving. Input is written into `_form` as it happens, so the line
 * cards can be thrown away and built again from it whenever a line is added or removed. Each card
 * addresses its line by index, which stays right only because of that rebuild. `save` copies the
 * form to `_result` once the check finds no problem, and then closes the dialog.
 */
#include "views/desktop/accounting/opening_balances/opening_balance_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"

#include <QtWidgets/QComboBox>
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

// Members are initialised in declaration order: `_input` takes over the argument first, and
// `_form` and `_frame` then read from `_input`. The argument itself has been moved from by then.
OpeningBalanceDialog::OpeningBalanceDialog(OpeningBalanceDialogInput input, QWidget *parent)
    : QDialog(parent),
      _input(std::move(input)),
      _form(_input.form),
      _datePicker(pickLedgerDialogDate),
      _frame(this, QStringLiteral("openingBalance"),
             _input.editing ? QStringLiteral("Edit opening balance") : QStringLiteral("New opening balance"),
             kContentWidth)
{
    setObjectName(QStringLiteral("openingBalanceDialog"));
    QVBoxLayout *form = _frame.head();

    // Year and date side by side, wrapping onto two rows when narrow.
    auto *head = new QWidget;
    auto *headFlow = new FlowLayout(head, 16, 8);
    headFlow->setContentsMargins(0, 0, 0, 0);
    _fiscalYear = ledgerLineEdit(QStringLiteral("openingBalanceFiscalYear"), _form.fiscalYear);
    _fiscalYear->setFixedWidth(200);
    headFlow->addWidget(ledgerLabelled(QStringLiteral("Fiscal year"), _fiscalYear));
    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    // Read-only and created empty: `showDate` writes the text, and a new date comes only through
    // `pickDate`.
    _asOf = ledgerLineEdit(QStringLiteral("openingBalanceAsOf"), QString());
    _asOf->setReadOnly(true);
    _asOf->setFixedWidth(160);
    QToolButton *pick = ledgerPickDateButton(QStringLiteral("openingBalancePickDate"));
    dateLayout->addWidget(_asOf);
    dateLayout->addWidget(pick);
    headFlow->addWidget(ledgerLabelled(QStringLiteral("As of"), dateRow));
    form->addWidget(head);

    _note = new QPlainTextEdit(_form.note);
    _note->setObjectName(QStringLiteral("openingBalanceNote"));
    // Room for two lines of text plus 16 pixels: a line spacing of 17 gives 2 * 17 + 16 = 50.
    _note->setFixedHeight(2 * _note->fontMetrics().lineSpacing() + 16);
    form->addWidget(ledgerLabelled(QStringLiteral("Note"), _note));

    _frame.finish();

    // Connected after the fields got their first values, so filling them does not write back into
    // the form.
    connect(_fiscalYear, &QLineEdit::textChanged, this, [this](const QString &text) { _form.fiscalYear = text; });
    connect(_note, &QPlainTextEdit::textChanged, this, [this] { _form.note = _note->toPlainText(); });
    connect(pick, &QToolButton::clicked, this, &OpeningBalanceDialog::pickDate);
    connect(_frame.addLineButton(), &QPushButton::clicked, this, &OpeningBalanceDialog::addLine);
    connect(_frame.saveButton(), &QPushButton::clicked, this, &OpeningBalanceDialog::save);

    showDate();
    rebuildLines();
}

QString OpeningBalanceDialog::totalsText() const
{
    return _frame.totals()->text();
}

void OpeningBalanceDialog::showDate()
{
    // An invalid date becomes an empty string, which leaves the field blank.
    _asOf->setText(_form.asOf.toString(QStringLiteral("yyyy-MM-dd")));
}

void OpeningBalanceDialog::pickDate()
{
    // The slot returns at once and the lambda runs when the picker is done. With `this` as
    // context, it is not called if the dialog is gone by then. An empty result leaves date and
    // totals as they were.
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
    // Calculated from the texts in `_form.lines`, not from the widgets, so the form must be
    // updated before this is called.
    _frame.showTotals(openingBalanceTotals(_form.lines));
}

void OpeningBalanceDialog::addLine()
{
    _form.lines.append(OpeningBalanceEditableLine());
    // Typed text survives the rebuild because each field has already written it into `_form`.
    rebuildLines();
}

void OpeningBalanceDialog::removeLine(int index)
{
    // The removal arrives through a queued connection, so the index is checked against the list as
    // it is now.
    if (index < 0 || index >= _form.lines.size())
        return;
    _form.lines.removeAt(index);
    rebuildLines();
}

void OpeningBalanceDialog::rebuildLines()
{
    // Calls `lineEditor` to make the cards from the current lines, with `i` as the index each card
    // keeps.
    _frame.refillLines(int(_form.lines.size()), [this](int i) { return lineEditor(i); });
    redrawTotals();
}

QWidget *OpeningBalanceDialog::lineEditor(int index)
{
    // This reference is used only while the card is built. The handlers below capture the index
    // instead, since appending to the list can move its elements.
    const OpeningBalanceEditableLine &line = _form.lines.at(index);
    // "Select account" is a placeholder, not a choice: a line keeps an account number that no
    // entry has until another account is chosen.
    auto *account = new QComboBox;
    account->setObjectName(QStringLiteral("lineAccount"));
    account->setPlaceholderText(QStringLiteral("Select account"));
    // The label is for display; the account number stored as item data is what the form receives.
    for (const AccountingLedgerAccount &ledger : std::as_const(_input.accounts))
        account->addItem(accountChoiceLabel(ledger), ledger.accountNo);
    // `findData` returns -1 for an unknown number, which shows the placeholder just as an empty
    // number does. With accounts 1200 and 1400 in the list, "1400" selects index 1, while "9999"
    // selects nothing and stays in the form.
    account->setCurrentIndex(line.accountNo.isEmpty() ? -1 : account->findData(line.accountNo));
    auto *debit = ledgerLineEdit(QStringLiteral("lineDebit"), line.debit);
    auto *credit = ledgerLineEdit(QStringLiteral("lineCredit"), line.credit);
    QToolButton *remove = ledgerLineRemoveButton();
    auto *costCenter = ledgerLineEdit(QStringLiteral("lineCostCenter"), line.costCenter);
    auto *costUnit = ledgerLineEdit(QStringLiteral("lineCostUnit"), line.costUnit);

    QWidget *card = ledgerLineCard(QStringLiteral("openingBalanceLine%1").arg(index), account, debit, credit, remove,
                                   {{QStringLiteral("Cost center"), costCenter, 1},
                                    {QStringLiteral("Cost unit"), costUnit, 1}});

    // `activated` is emitted for the user's choice only, not for `setCurrentIndex`, so building a
    // card never overwrites the stored number.
    connect(account, &QComboBox::activated, this, [this, index, account](int choice) {
        _form.lines[index].accountNo = account->itemData(choice).toString();
        redrawTotals();
    });
    // The member pointer says which text of the line a field writes to, so one handler serves all
    // four fields.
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
    // A problem is shown as a message and the dialog stays open, with `_result` untouched.
    if (const std::optional<QString> problem = openingBalanceProblem(_form)) {
        showSnack(this, *problem);
        return;
    }
    // Stored before `accept()`, so code that reacts to the closing finds the result in place.
    _result = _form;
    accept();
}

// Not a coroutine itself: the dialog is built during the call, and the task returned is that of
// the shared helper.
QCoro::Task<std::optional<OpeningBalanceForm>> showOpeningBalanceDialog(QWidget *anchor, OpeningBalanceDialogInput input)
{
    return showLedgerLinesDialog(anchor, new OpeningBalanceDialog(std::move(input)));
}

} // namespace palvero
