/*
 * Lets the user choose a price list, a default flag and an optional validity period, and hands the
 * choice back through a coroutine. ask() builds the dialog, copies chosen() at the moment the
 * dialog is accepted, and returns that copy after the dialog has closed; without acceptance the
 * result is empty. The two date fields hold their own value but only request a picker, which the
 * dialog opens in pick() and answers with setDate(). The confirm button checks the order of the
 * dates before it accepts, so chosen() does no checking of its own.
 */
#include "views/desktop/accounting/customers/assign_price_list_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingPriceList;

// Child object names are derived from `name`: "assignValidFrom" gives "assignValidFromText",
// "assignValidFromPick" and "assignValidFromClear", so two fields in one dialog stay
// distinguishable.
InlineDateField::InlineDateField(const QString &name, const QString &label, const RecordLanguage &language,
                                 QWidget *parent)
    : QFrame(parent), _text(new QLineEdit), _clear(new QToolButton)
{
    setObjectName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label);
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    _text->setObjectName(name + QStringLiteral("Text"));
    _text->setReadOnly(true);
    row->addWidget(_text, 1);
    auto *pickButton = new QToolButton;
    pickButton->setObjectName(name + QStringLiteral("Pick"));
    setRecordButtonIcon(pickButton, LineIcon::calendarToday);
    pickButton->setToolTip(language.pick(QStringLiteral("Datum wählen"), QStringLiteral("Pick date")));
    row->addWidget(pickButton);
    _clear->setObjectName(name + QStringLiteral("Clear"));
    setRecordButtonIcon(_clear, LineIcon::close);
    _clear->setToolTip(language.pick(QStringLiteral("Leeren"), QStringLiteral("Clear")));
    row->addWidget(_clear);
    column->addLayout(row);
    // Picking is left to the owner, which has to listen to pickRequested; clearing needs no dialog
    // and is handled here.
    connect(pickButton, &QToolButton::clicked, this, &InlineDateField::pickRequested);
    connect(_clear, &QToolButton::clicked, this, [this] { setDate(std::nullopt); });
    // Brings text and clear button into the empty state; both widgets must exist by now.
    setDate(std::nullopt);
}

// Changes the date, its text and the clear button together, so they can't drift apart. 7 March
// 2025 shows as "2025-03-07" with the clear button enabled; an empty date shows the dash and
// disables it.
void InlineDateField::setDate(std::optional<QDate> date)
{
    _date = std::move(date);
    _text->setText(_date ? _date->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("—"));
    _clear->setEnabled(_date.has_value());
}

AssignPriceListDialog::AssignPriceListDialog(QList<AccountingPriceList> offered, RecordLanguage language,
                                             QWidget *parent)
    : QDialog(parent), _language(std::move(language)), _list(new QComboBox), _default(new QCheckBox)
{
    setObjectName(QStringLiteral("assignPriceListDialog"));
    setFixedWidth(520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(_language.pick(QStringLiteral("Preisliste zuweisen"), QStringLiteral("Assign price list")));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);
    auto *listLabel = new QLabel(_language.pick(QStringLiteral("Preisliste"), QStringLiteral("Price list")));
    listLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    root->addWidget(listLabel);
    _list->setObjectName(QStringLiteral("assignPriceListChoice"));
    // Lists without an id, or with a blank one, are left out because the id is what chosen()
    // returns. The blank test trims, but the id is stored unchanged as item data.
    for (const AccountingPriceList &list : offered) {
        if (list.id && !list.id->trimmed().isEmpty())
            _list->addItem(list.name, *list.id);
    }
    root->addWidget(_list);
    _default->setObjectName(QStringLiteral("assignPriceListDefault"));
    _default->setText(_language.pick(QStringLiteral("Als Standard festlegen"), QStringLiteral("Set as default")));
    root->addWidget(_default);
    auto *dates = new QHBoxLayout;
    _from = new InlineDateField(QStringLiteral("assignValidFrom"),
                                _language.pick(QStringLiteral("Gültig ab"), QStringLiteral("Valid From")), _language);
    _to = new InlineDateField(QStringLiteral("assignValidTo"),
                              _language.pick(QStringLiteral("Gültig bis"), QStringLiteral("Valid To")), _language);
    dates->addWidget(_from, 1);
    dates->addWidget(_to, 1);
    root->addLayout(dates);
    _rangeError = new QLabel(_language.pick(QStringLiteral("Gültig bis liegt vor Gültig ab"),
                                            QStringLiteral("Valid To lies before Valid From")));
    _rangeError->setObjectName(QStringLiteral("assignValidToError"));
    paintAsError(_rangeError);
    _rangeError->hide();
    root->addWidget(_rangeError);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(_language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("assignPriceListCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    _assign = new QPushButton(_language.pick(QStringLiteral("Zuweisen"), QStringLiteral("Assign")));
    _assign->setObjectName(QStringLiteral("assignPriceListConfirm"));
    _assign->setDefault(true);
    // Counts the entries that passed the id filter, not the lists offered: if all were skipped,
    // there is nothing to assign and the button stays disabled.
    _assign->setEnabled(_list->count() > 0);
    actions->addWidget(_assign);
    root->addLayout(actions);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_assign, &QPushButton::clicked, this, [this] {
        // Reversed only if both dates are set and the end is strictly earlier. From 2025-03-10 to
        // 2025-03-09 is refused, while the same day twice or a period open on either side is
        // accepted.
        const bool reversed = _from->date() && _to->date() && *_to->date() < *_from->date();
        // Set on each click, so a message from an earlier attempt disappears once the period is in
        // order; editing a date alone does not hide it.
        _rangeError->setVisible(reversed);
        if (!reversed)
            accept();
    });
    for (InlineDateField *field : {_from, _to}) {
        connect(field, &InlineDateField::pickRequested, this,
                [this, field] { QCoro::connect(pick(field), this, [] {}); });
    }
}

PriceListAssignment AssignPriceListDialog::chosen() const
{
    return {_list->currentData().toString(), _default->isChecked(), _from->date(), _to->date()};
}

// Starts the picker at the field's current date, or today if it is empty, and limits the choice to
// 2000 through 2100. Cancelling leaves the previous date as it was.
QCoro::Task<> AssignPriceListDialog::pick(InlineDateField *field)
{
    Mounted mounted(this);
    QPointer<InlineDateField> target(field);
    const QDate initial = field->date().value_or(QDate::currentDate());
    auto picking = DatePickerDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                          _language.pick(QStringLiteral("OK"), QStringLiteral("OK")),
                                          _language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The dialog or the field may have been destroyed while the picker was open, so both are
    // checked before the field is touched.
    if (!mounted || !target || !picked)
        co_return;
    target->setDate(*picked);
}

QCoro::Task<std::optional<PriceListAssignment>> AssignPriceListDialog::ask(QWidget *anchor,
                                                                           QList<AccountingPriceList> offered,
                                                                           RecordLanguage language)
{
    auto *dialog = new AssignPriceListDialog(std::move(offered), std::move(language));
    // Shared between this coroutine and the accepted handler, so the result can be read after the
    // wait without touching the dialog again. It stays empty unless the dialog is accepted.
    auto chosen = std::make_shared<std::optional<PriceListAssignment>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->chosen(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *chosen;
}

} // namespace palvero
