#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"

#include "global/engine_context.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_master_forms.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingLedgerAccount;

namespace {

constexpr int kLedgerAccountDialogWidth = 520;

AccountingLedgerAccount ledgerAccountOf(const Json &record)
{
    return AccountingLedgerAccount::fromJson(record).value_or(AccountingLedgerAccount{});
}

LedgerListParams ledgerAccountsParams(EngineContext &context)
{
    LedgerListParams params;
    params.endpoints = ledgerAccountsEndpoints();
    params.language = RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    return params;
}

QList<LedgerColumn> ledgerAccountColumns()
{
    using Kind = LedgerColumn::Kind;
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
        for (const QString &type : ledgerAccountTypes())
            _type->addItem(type, type);
        _type->setCurrentIndex(int(ledgerAccountTypes().indexOf(_form.accountType)));
        addField(QStringLiteral("Type"), _type);
        _active = addSwitchRow("ledgerAccountActive", QStringLiteral("Active"), _form.active);
        connect(_type, &QComboBox::currentIndexChanged, this,
                [this](int index) { _form.chooseType(_type->itemData(index).toString()); });
        connect(this, &LedgerRecordDialog::saveRequested, this, [this, &ui] { save(ui); });
    }

private:
    void save(AccountingUi &ui)
    {
        _form.accountNo = _number->text();
        _form.name = _name->text();
        _form.active = _active->isChecked();
        if (const std::optional<QString> problem = _form.problem()) {
            ui.snack(*problem);
            return;
        }
        finish(_form.toAccount(_existing).toJson());
    }

    std::optional<AccountingLedgerAccount> _existing;
    LedgerAccountForm _form;
    QLineEdit *_number;
    QLineEdit *_name;
    QComboBox *_type;
    ToggleSwitch *_active;
};

} // namespace

DesktopLedgerAccountsContent::DesktopLedgerAccountsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopLedgerAccountsContent"));
    const LedgerListParams params = ledgerAccountsParams(context);
    _state = new LedgerListState(context.session(), context.api(), context.log(), params, this);
    _model = new LedgerTableModel(ledgerAccountColumns(), this);
    _model->bind(*_state);
    _layout = new LedgerListLayout(QStringLiteral("ledgerAccounts"), params,
                                   {[] { return QStringLiteral("Chart of Accounts"); },
                                    [] { return QStringLiteral("New account"); },
                                    [] { return QStringLiteral("Show inactive"); }});
    _layout->setModel(_model);
    bindLedgerList(*_layout, *_state, context.log());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_layout);

    connect(_layout, &LedgerListLayout::newRequested, this, [this] {
        fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New ledger account"));
    });
    connect(_layout, &LedgerListLayout::editRequested, this, [this](int row) {
        fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit ledger account"));
    });
    connect(_layout, &LedgerListLayout::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete ledger account")); });
    _state->start();
}

DesktopLedgerAccountsContent::~DesktopLedgerAccountsContent() = default;

QCoro::Task<std::optional<Json>> DesktopLedgerAccountsContent::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingLedgerAccount> account;
    if (existing)
        account = ledgerAccountOf(*existing);
    auto *dialog = new LedgerAccountDialog(std::move(account), _state->language(), *_ui);
    co_return co_await openLedgerRecordDialog(this, dialog);
}

QCoro::Task<> DesktopLedgerAccountsContent::createOrUpdate(std::optional<int> row)
{
    std::optional<Json> existing;
    if (row) {
        if (*row < 0 || *row >= _state->records().size())
            co_return;
        existing = _state->records().at(*row);
    }
    const LedgerListState::RecordDialog dialog = [this](std::optional<Json> record) { return openDialog(std::move(record)); };
    co_await _state->createOrUpdate(std::move(existing), dialog);
}

QCoro::Task<> DesktopLedgerAccountsContent::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const Json record = _state->records().at(row);
    const QString question = ledgerAccountDeleteQuestion(ledgerAccountOf(record));
    co_await _state->remove(record, *_ui, QStringLiteral("Delete ledger account?"), question);
}

} // namespace palvero
