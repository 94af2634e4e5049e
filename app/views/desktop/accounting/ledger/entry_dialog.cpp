/*
 * Builds the journal entry dialog and keeps `_state` in step with its widgets. The widgets are
 * filled from `_state` first and connected afterwards; from then on an edit goes straight into
 * `_state.form`, so saving reads no widget. Line cards are not patched: adding or removing a line
 * changes `_state.form.lines` and builds the cards again from that list. Saving checks the lines
 * and, if they pass, copies `_state` into `_result` and accepts the dialog.
 */
#include "views/desktop/accounting/ledger/entry_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPropertyAnimation>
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

namespace palvero {

using mervane_shared::AccountingJournal;
using mervane_shared::AccountingLedgerAccount;

namespace entry_dialog_local {

constexpr int kEntryDialogContentWidth = 760;
constexpr int kEntryAdvancedAnimationMs = 200;

/// Shows `value` among the items' data; a value no item has shows no choice.
void showChoice(QComboBox *choice, const QVariant &value)
{
    // `findData` gives -1 for an unknown value, and index -1 leaves the box blank. Only the
    // display changes: the caller's stored value stays as it was until the user picks an item.
    choice->setCurrentIndex(choice->findData(value));
}

} // namespace entry_dialog_local

// `input` is moved into `_input` first, so the later initializers must read `_input`, not the
// emptied parameter. This relies on `_input` being declared before `_state` and `_frame` in the
// class.
EntryDialog::EntryDialog(EntryDialogInput input, QWidget *parent)
    : QDialog(parent),
      _input(std::move(input)),
      _state(_input.state),
      _datePicker(pickLedgerDialogDate),
      _frame(this, QStringLiteral("entry"),
             _input.editing ? QStringLiteral("Edit journal entry") : QStringLiteral("New journal entry"),
             entry_dialog_local::kEntryDialogContentWidth)
{
    setObjectName(QStringLiteral("entryDialog"));
    QVBoxLayout *form = _frame.head();

    auto *dateRow = new QWidget;
    auto *dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    _date = ledgerLineEdit(QStringLiteral("entryDate"), QString());
    _date->setReadOnly(true);
    QToolButton *pick = ledgerPickDateButton(QStringLiteral("entryPickDate"));
    dateLayout->addWidget(_date, 1);
    dateLayout->addWidget(pick);
    form->addWidget(ledgerLabelled(QStringLiteral("Entry date"), dateRow));

    _journal = new QComboBox;
    _journal->setObjectName(QStringLiteral("entryJournal"));
    // The item carries an invalid QVariant, which the handler below turns into `std::nullopt`.
    _journal->addItem(QStringLiteral("No journal"), QVariant());
    for (const AccountingJournal &journal : std::as_const(_input.journals))
        _journal->addItem(journalChoiceLabel(journal), journal.id.value_or(QString()));
    // A stored id that is not among the journals gives a blank box instead of falling back to "No
    // journal", and saving without a new choice keeps that id.
    if (_state.form.journalId)
        entry_dialog_local::showChoice(_journal, *_state.form.journalId);
    else
        _journal->setCurrentIndex(0);
    form->addWidget(ledgerLabelled(QStringLiteral("Journal"), _journal));

    _description = new QPlainTextEdit(_state.form.description);
    _description->setObjectName(QStringLiteral("entryDescription"));
    // Room for two text lines plus 16 pixels: a line spacing of 17 gives 2 * 17 + 16 = 50.
    _description->setFixedHeight(2 * _description->fontMetrics().lineSpacing() + 16);
    form->addWidget(ledgerLabelled(QStringLiteral("Description"), _description));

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
    _sourceType = ledgerLineEdit(QStringLiteral("entrySourceType"), _state.form.sourceType);
    _sourceId = ledgerLineEdit(QStringLiteral("entrySourceId"), _state.form.sourceId);
    advancedLayout->addWidget(ledgerLabelled(QStringLiteral("Source type (optional)"), _sourceType));
    advancedLayout->addWidget(ledgerLabelled(QStringLiteral("Source id (UUID, optional)"), _sourceId));
    _advancedAnimation = new QPropertyAnimation(_advanced, "maximumHeight", this);
    _advancedAnimation->setDuration(entry_dialog_local::kEntryAdvancedAnimationMs);
    // Runs when an animation reaches its end, not when `stop()` cuts it short. After opening, the
    // height cap is lifted so the section can grow with its content; after closing, the section is
    // hidden so it takes no place in the layout.
    connect(_advancedAnimation, &QPropertyAnimation::finished, this, [this] {
        if (_state.advancedOpen)
            _advanced->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            _advanced->hide();
    });
    form->addWidget(_advanced);
    // The first state is shown without animation, and the maximum height is still unlimited here,
    // so a section that starts open has its full height.
    const bool startOpen = _state.advancedOpen;
    _advanced->setVisible(startOpen);
    _advancedToggle->setArrowType(startOpen ? Qt::DownArrow : Qt::RightArrow);

    _frame.finish();

    connect(pick, &QToolButton::clicked, this, &EntryDialog::pickDate);
    // `activated` reports only the user's choices, so setting the index from code does not write
    // to the form.
    connect(_journal, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _journal->itemData(index);
        _state.form.journalId = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
        redrawTotals();
    });
    // This signal carries no text, unlike the one of QLineEdit, so the whole text is read back on
    // each change.
    connect(_description, &QPlainTextEdit::textChanged, this,
            [this] { _state.form.description = _description->toPlainText(); });
    connect(_sourceType, &QLineEdit::textChanged, this, [this](const QString &text) { _state.form.sourceType = text; });
    connect(_sourceId, &QLineEdit::textChanged, this, [this](const QString &text) { _state.form.sourceId = text; });
    connect(_advancedToggle, &QToolButton::clicked, this, [this] { setAdvancedOpen(!_state.advancedOpen); });
    connect(_frame.addLineButton(), &QPushButton::clicked, this, &EntryDialog::addLine);
    connect(_frame.saveButton(), &QPushButton::clicked, this, &EntryDialog::save);

    // The date field was created empty and gets its text here; `rebuildLines` also draws the first
    // totals.
    showDate();
    rebuildLines();
    _date->setFocus();
}

QString EntryDialog::totalsText() const
{
    return _frame.totals()->text();
}

void EntryDialog::showDate()
{
    // An invalid date gives an empty field, since `QDate::toString` then returns an empty string.
    _date->setText(_state.form.date.toString(QStringLiteral("yyyy-MM-dd")));
}

void EntryDialog::pickDate()
{
    // The callback runs when the picker's task ends, and not at all if the dialog is gone by then.
    // An empty result leaves the date unchanged.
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
    // Reads the lines in `_state`, where typed amounts already are. A debit typed as 100 therefore
    // shows up in the totals at the next redraw, for example when a line is added.
    _frame.showTotals(entryTotals(_state.form.lines));
}

void EntryDialog::setAdvancedOpen(bool open)
{
    if (_state.advancedOpen == open)
        return;
    // Set before the animation starts, because the handler for its end reads this flag to choose
    // between lifting the cap and hiding.
    _state.advancedOpen = open;
    _advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    _advancedAnimation->stop();
    // The natural height of the content, used as the end value because the unlimited maximum would
    // be no useful target.
    const int full = _advanced->sizeHint().height();
    if (open) {
        // Capped at 0 before showing, or the section would appear at full height for a moment
        // before it grows.
        _advanced->setMaximumHeight(0);
        _advanced->show();
        _advancedAnimation->setStartValue(0);
        _advancedAnimation->setEndValue(full);
    } else {
        // Starts from the height on screen, so closing while the section is still opening, say at
        // 60 pixels, runs from 60 to 0 without a jump.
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
    // With two lines only 0 and 1 are accepted; any other index changes nothing and redraws
    // nothing.
    if (index < 0 || index >= _state.form.lines.size())
        return;
    _state.form.lines.removeAt(index);
    rebuildLines();
}

void EntryDialog::rebuildLines()
{
    _frame.refillLines(int(_state.form.lines.size()), [this](int i) { return lineEditor(i); });
    redrawTotals();
}

QWidget *EntryDialog::lineEditor(int index)
{
    // Used only while the card is built. The handlers below capture the index instead, since a
    // reference into the list could dangle once the list changes.
    const EditableLine &line = _state.form.lines.at(index);
    auto *account = new QComboBox;
    account->setObjectName(QStringLiteral("lineAccount"));
    account->addItem(QStringLiteral("Select account"), QString());
    for (const AccountingLedgerAccount &ledger : std::as_const(_input.accounts))
        account->addItem(accountChoiceLabel(ledger), ledger.accountNo);
    // An account number missing from the choices shows a blank box but stays in the line.
    entry_dialog_local::showChoice(account, line.accountNo);
    auto *debit = ledgerLineEdit(QStringLiteral("lineDebit"), line.debit);
    auto *credit = ledgerLineEdit(QStringLiteral("lineCredit"), line.credit);
    // A hint for on-screen keyboards only; it refuses no input, so the amounts stay free text
    // until `save` checks them.
    debit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    credit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QToolButton *remove = ledgerLineRemoveButton();
    auto *bookingText = ledgerLineEdit(QStringLiteral("lineBookingText"), line.bookingText);
    auto *costCenter = ledgerLineEdit(QStringLiteral("lineCostCenter"), line.costCenter);
    auto *costUnit = ledgerLineEdit(QStringLiteral("lineCostUnit"), line.costUnit);

    QWidget *card = ledgerLineCard(QStringLiteral("entryLine%1").arg(index), account, debit, credit, remove,
                                   {{QStringLiteral("Booking text"), bookingText, 4},
                                    {QStringLiteral("Cost center"), costCenter, 1},
                                    {QStringLiteral("Cost unit"), costUnit, 1}});

    connect(account, &QComboBox::activated, this, [this, index, account](int choice) {
        _state.form.lines[index].accountNo = account->itemData(choice).toString();
        redrawTotals();
    });
    // Ties one edit to one text member of the line through a pointer to member, so `debit` writes
    // `lines[index].debit` on each keystroke. It does not redraw the totals.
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
    // A problem is shown as a message and the dialog stays open with its input; `_result` is not
    // touched.
    if (const std::optional<QString> problem = entryLinesProblem(_state.form.lines)) {
        showSnack(this, *problem);
        return;
    }
    // Must be set before `accept()`, which ends the dialog and lets whoever waits for it read the
    // result.
    _result = _state;
    accept();
}

QCoro::Task<std::optional<EntryDialogState>> showEntryDialog(QWidget *anchor, EntryDialogInput input)
{
    // This is a plain function, not a coroutine, so the dialog is built during the call, before
    // the returned task is awaited.
    return showLedgerLinesDialog(anchor, new EntryDialog(std::move(input)));
}

} // namespace palvero
