#include "views/desktop/accounting/ledger/journals_desktop.h"

#include "global/engine_context.h"
#include "toolkit/mounted.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/ledger/ledger_master_forms.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingJournal;

namespace {

constexpr int kJournalDialogWidth = 560;

AccountingJournal journalOf(const Json &record)
{
    return AccountingJournal::fromJson(record).value_or(AccountingJournal{});
}

LedgerListParams journalsParams(EngineContext &context)
{
    LedgerListParams params;
    params.endpoints = journalsEndpoints();
    params.language = RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, true);
    return params;
}

QList<LedgerColumn> journalColumns()
{
    using Kind = LedgerColumn::Kind;
    return {
        {[] { return QStringLiteral("Code"); }, Kind::text, [](const Json &r) { return journalOf(r).code; }},
        {[] { return QStringLiteral("Name"); }, Kind::text, [](const Json &r) { return journalOf(r).name; }},
        {[] { return QStringLiteral("Default"); }, Kind::star, {}, [](const Json &r) { return journalOf(r).isDefault; }},
        {[] { return QStringLiteral("Active"); }, Kind::activeSwitch, {}, [](const Json &r) { return journalOf(r).active; }},
        {[] { return QStringLiteral("Actions"); }, Kind::actions},
    };
}

/// The journal dialog: code, name, description and the two switches; its save step refuses a
/// blank code or name with a 4 s message and keeps the input.
class JournalDialog final : public LedgerRecordDialog {
public:
    JournalDialog(std::optional<AccountingJournal> existing, const RecordLanguage &language, AccountingUi &ui)
        : LedgerRecordDialog(QStringLiteral("journalDialog"),
                             existing ? QStringLiteral("Edit journal") : QStringLiteral("New journal"),
                             kJournalDialogWidth, language),
          _existing(std::move(existing))
    {
        const JournalForm form = JournalForm::of(_existing);
        _code = recordLineEdit("journalCode", form.code);
        addField(QStringLiteral("Code"), _code);
        _name = recordLineEdit("journalName", form.name);
        addField(QStringLiteral("Name"), _name);
        _description = recordMultiLine("journalDescription");
        _description->setPlainText(form.description);
        // Two to three lines.
        const int line = _description->fontMetrics().lineSpacing();
        _description->setMaximumHeight(3 * line + 16);
        addField(QStringLiteral("Description"), _description);
        _active = addSwitchRow("journalActive", QStringLiteral("Active"), form.active);
        _default = addSwitchRow("journalDefault", QStringLiteral("Default journal (must be unique when active)"),
                                form.isDefault);
        connect(this, &LedgerRecordDialog::saveRequested, this, [this, &ui] { save(ui); });
    }

private:
    void save(AccountingUi &ui)
    {
        const JournalForm form{_code->text(), _name->text(), _description->toPlainText(), _active->isChecked(),
                               _default->isChecked()};
        if (const std::optional<QString> problem = form.problem()) {
            ui.snack(*problem);
            return;
        }
        finish(form.toJournal(_existing).toJson());
    }

    std::optional<AccountingJournal> _existing;
    QLineEdit *_code;
    QLineEdit *_name;
    QPlainTextEdit *_description;
    ToggleSwitch *_active;
    ToggleSwitch *_default;
};

} // namespace

DesktopJournalsContent::DesktopJournalsContent(EngineContext &context, bool embedded, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopJournalsContent"));
    const LedgerListParams params = journalsParams(context);
    _state = new LedgerListState(context.session(), context.api(), context.log(), params, this);
    _model = new LedgerTableModel(journalColumns(), this);
    _model->bind(*_state);
    _layout = new LedgerListLayout(QStringLiteral("journals"), params,
                                   {[] { return QStringLiteral("Journals"); }, [] { return QStringLiteral("New journal"); },
                                    [] { return QStringLiteral("Show inactive"); }});
    _layout->setModel(_model);
    bindLedgerList(*_layout, *_state, context.log());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_layout);

    connect(_layout, &LedgerListLayout::newRequested, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New journal")); });
    connect(_layout, &LedgerListLayout::editRequested, this,
            [this](int row) { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit journal")); });
    connect(_layout, &LedgerListLayout::deleteRequested, this,
            [this](int row) { fireAndForget(remove(row), _context.log(), QStringLiteral("Delete journal")); });
    _state->start();
}

DesktopJournalsContent::~DesktopJournalsContent() = default;

QCoro::Task<std::optional<Json>> DesktopJournalsContent::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingJournal> journal;
    if (existing)
        journal = journalOf(*existing);
    auto *dialog = new JournalDialog(std::move(journal), _state->language(), *_ui);
    co_return co_await openLedgerRecordDialog(this, dialog);
}

QCoro::Task<> DesktopJournalsContent::createOrUpdate(std::optional<int> row)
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

QCoro::Task<> DesktopJournalsContent::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const Json record = _state->records().at(row);
    const QString question = journalDeleteQuestion(journalOf(record));
    co_await _state->remove(record, *_ui, QStringLiteral("Delete journal?"), question);
}

} // namespace palvero
