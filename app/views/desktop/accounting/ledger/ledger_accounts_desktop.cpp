/*
 * Sets up the chart of accounts page by giving `MasterDataListPage` its columns, texts, endpoints
 * and a function that opens the dialog. Accounts travel as JSON and are made typed where a cell,
 * the delete question or the dialog needs them. The dialog keeps one `LedgerAccountForm` for its
 * whole life: a chosen type goes into it at once, while number, name and the active switch are
 * collected on save. A form without a problem is turned back into JSON and ends the dialog.
 */
#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"

#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/ledger/ledger_master_forms.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace palvero {

using mervane_shared::AccountingLedgerAccount;

namespace {

constexpr int kLedgerAccountDialogWidth = 520;

AccountingLedgerAccount ledgerAccountOf(const Json &record)
{
    // An unreadable record yields a default account, so the list still draws a row for it. Callers
    // therefore cannot tell such a record from an account with default values.
    return AccountingLedgerAccount::fromJson(record).value_or(AccountingLedgerAccount{});
}

QList<LedgerColumn> ledgerAccountColumns()
{
    using Kind = LedgerColumn::Kind;
    // The position of a getter matters: text goes in the third slot and a flag in the fourth,
    // which is why the switch column has `{}` before its getter. The column order on screen
    // follows this list.
    return {
        {[] { return QStringLiteral("Account No."); }, Kind::text, [](const Json &r) { return ledgerAccountOf(r).accountNo; }},
        {[] { return QStringLiteral("Name"); }, Kind::text, [](const Json &r) { return ledgerAccountOf(r).name; }},
        {[] { return QStringLiteral("Type"); }, Kind::text, [](const Json &r) { return ledgerAccountOf(r).accountType; }},
        {[] { return QStringLiteral("Active"); }, Kind::activeSwitch, {},
         [](const Json &r) { return ledgerAccountOf(r).active; }},
        {[] { return QStringLiteral("Actions"); }, Kind::actions},
    };
}

/// The ledger account dialog: number, name, type and the active switch; its save step refuses a
/// blank number or name with a 4 s message and keeps the input.
class LedgerAccountDialog final : public LedgerRecordDialog {
public:
    // `_form` is made from `_existing`, not from the parameter, which is moved from by then. The
    // handlers keep `ui` by reference, so it must outlive the dialog.
    LedgerAccountDialog(std::optional<AccountingLedgerAccount> existing, const RecordLanguage &language,
                        AccountingUi &ui)
        : LedgerRecordDialog(QStringLiteral("ledgerAccountDialog"),
                             existing ? QStringLiteral("Edit ledger account") : QStringLiteral("New ledger account"),
                             kLedgerAccountDialogWidth, language),
          _existing(std::move(existing)),
          _form(LedgerAccountForm::of(_existing))
    {
        _number = recordLineEdit("ledgerAccountNumber", _form.accountNo);
        addField(QStringLiteral("Account number"), _number);
        _name = recordLineEdit("ledgerAccountName", _form.name);
        addField(QStringLiteral("Name"), _name);
        _type = new QComboBox;
        _type->setObjectName(QStringLiteral("ledgerAccountType"));
        // Each type is both the visible text and the item's data, and the items keep the order of
        // `ledgerAccountTypes()`, so a position in that list is also the index in the box.
        for (const QString &type : ledgerAccountTypes())
            _type->addItem(type, type);
        // The third type gives index 2. A stored type that is not in the list gives -1 and a blank
        // box, while `_form` keeps the stored type until the user picks another.
        _type->setCurrentIndex(int(ledgerAccountTypes().indexOf(_form.accountType)));
        addField(QStringLiteral("Type"), _type);
        _active = addSwitchRow("ledgerAccountActive", QStringLiteral("Active"), _form.active);
        // Connected after the index is set, because `currentIndexChanged` also fires for changes
        // made in code and would pass the starting type through `chooseType`.
        connect(_type, &QComboBox::currentIndexChanged, this,
                [this](int index) { _form.chooseType(_type->itemData(index).toString()); });
        // Saving may be asked for several times, as a refused save leaves the dialog open.
        connect(this, &LedgerRecordDialog::saveRequested, this, [this, &ui] { save(ui); });
    }

private:
    void save(AccountingUi &ui)
    {
        // Only these three fields are read from the widgets; the type is already in `_form`. After
        // a refused save the form holds the rejected texts, and the next attempt overwrites them.
        _form.accountNo = _number->text();
        _form.name = _name->text();
        _form.active = _active->isChecked();
        // A problem is reported through `ui` and ends the attempt before `finish`, so no record
        // leaves the dialog.
        if (const std::optional<QString> problem = _form.problem()) {
            ui.snack(*problem);
            return;
        }
        // `_existing` goes in as the base for an edited account and is empty for a new one.
        finish(_form.toAccount(_existing).toJson());
    }

    // Must stay declared before `_form`: members are initialized in declaration order, and `_form`
    // reads this one.
    std::optional<AccountingLedgerAccount> _existing;
    LedgerAccountForm _form;
    QLineEdit *_number;
    QLineEdit *_name;
    QComboBox *_type;
    ToggleSwitch *_active;
};

MasterDataPageTraits ledgerAccountPageTraits()
{
    // Only the endpoints and the language are set; the other list parameters keep their defaults.
    MasterDataList list{[](RecordLanguage language) {
                            LedgerListParams params;
                            params.endpoints = ledgerAccountsEndpoints();
                            params.language = std::move(language);
                            return params;
                        },
                        [](const RecordLanguage &) { return ledgerAccountColumns(); }};
    // The values are matched by position, and the texts are functions that are evaluated when
    // needed. The delete question gets the JSON record and converts it, so it can speak about the
    // account concerned.
    MasterDataPageTraits traits{std::move(list),
                                QStringLiteral("ledgerAccounts"),
                                {[] { return QStringLiteral("Chart of Accounts"); }, [] { return QStringLiteral("New account"); },
                                 [] { return QStringLiteral("Show inactive"); }},
                                [] { return QStringLiteral("Delete ledger account?"); },
                                [](const Json &record) { return ledgerAccountDeleteQuestion(ledgerAccountOf(record)); }};
    traits.newWhat = QStringLiteral("New ledger account");
    traits.editWhat = QStringLiteral("Edit ledger account");
    traits.deleteWhat = QStringLiteral("Delete ledger account");
    return traits;
}

} // namespace

// The lambda is handed to the base constructor while the page is still being built, so it must
// only be stored there; its body calls `language()` on the finished page.
DesktopLedgerAccountsContent::DesktopLedgerAccountsContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(
          context, QStringLiteral("DesktopLedgerAccountsContent"), embedded, ledgerAccountPageTraits(),
          [this](QWidget *anchor, AccountingUi &ui, std::optional<Json> existing) -> QCoro::Task<std::optional<Json>> {
              // Filled only when a record is edited; left empty, it makes the dialog start as "New
              // ledger account".
              std::optional<AccountingLedgerAccount> record;
              if (existing)
                  record = ledgerAccountOf(*existing);
              // The lambda returns the task directly instead of awaiting it, so it is no coroutine
              // and its captures are not needed after the call.
              return openLedgerRecordDialog(anchor, new LedgerAccountDialog(std::move(record), language(), ui));
          },
          parent)
{
}

} // namespace palvero
