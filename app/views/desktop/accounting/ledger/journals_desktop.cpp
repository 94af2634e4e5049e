/*
 * Sets up the journals page by giving `MasterDataListPage` its columns, texts, endpoints and a
 * function that opens the dialog. Records arrive as JSON; `journalOf` turns them into typed
 * journals for the cells, the delete question and the dialog. The dialog fills its fields from a
 * `JournalForm`, builds a new form from them on save and finishes with JSON again.
 */
#include "views/desktop/accounting/ledger/journals_desktop.h"

#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/ledger/ledger_master_forms.h"
#include "viewmodels/accounting/ledger/ledger_table_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace palvero {

using mervane_shared::AccountingJournal;

namespace {

constexpr int kJournalDialogWidth = 560;

AccountingJournal journalOf(const Json &record)
{
    // A record that cannot be read becomes a default journal, so a cell shows default values
    // instead of failing. Each column getter calls this anew, so one row is parsed once per value
    // shown.
    return AccountingJournal::fromJson(record).value_or(AccountingJournal{});
}

QList<LedgerColumn> journalColumns()
{
    using Kind = LedgerColumn::Kind;
    // The slots are positional: header, kind, text getter, flag getter. Text columns fill the
    // third, while the star and the switch leave it empty with `{}` and fill the fourth; the
    // actions column needs neither.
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
    // The base class is built before `_existing` takes over the parameter, so the title can still
    // test `existing`. `ui` is kept by reference in the save handler and must outlive the dialog.
    JournalDialog(std::optional<AccountingJournal> existing, const RecordLanguage &language, AccountingUi &ui)
        : LedgerRecordDialog(QStringLiteral("journalDialog"),
                             existing ? QStringLiteral("Edit journal") : QStringLiteral("New journal"),
                             kJournalDialogWidth, language),
          _existing(std::move(existing))
    {
        // Made from the member, since the parameter has been moved from. For a new journal
        // `_existing` is empty and the form supplies the starting values.
        const JournalForm form = JournalForm::of(_existing);
        _code = recordLineEdit("journalCode", form.code);
        addField(QStringLiteral("Code"), _code);
        _name = recordLineEdit("journalName", form.name);
        addField(QStringLiteral("Name"), _name);
        _description = recordMultiLine("journalDescription");
        _description->setPlainText(form.description);
        // Two to three lines.
        const int line = _description->fontMetrics().lineSpacing();
        // Three lines plus 16 pixels at most: a line spacing of 17 gives 3 * 17 + 16 = 67. Longer
        // text scrolls.
        _description->setMaximumHeight(3 * line + 16);
        addField(QStringLiteral("Description"), _description);
        _active = addSwitchRow("journalActive", QStringLiteral("Active"), form.active);
        _default = addSwitchRow("journalDefault", QStringLiteral("Default journal (must be unique when active)"),
                                form.isDefault);
        // The signal only asks for a save; `save` decides whether the dialog finishes.
        connect(this, &LedgerRecordDialog::saveRequested, this, [this, &ui] { save(ui); });
    }

private:
    void save(AccountingUi &ui)
    {
        // Filled by position, so the order must match the members of `JournalForm`. The last two
        // are both booleans, and swapping active and default would still compile.
        const JournalForm form{_code->text(), _name->text(), _description->toPlainText(), _active->isChecked(),
                               _default->isChecked()};
        // Returning before `finish` leaves the fields as typed, so the user can correct them and
        // save again.
        if (const std::optional<QString> problem = form.problem()) {
            ui.snack(*problem);
            return;
        }
        // The form gets the record the dialog was opened with, empty for a new journal, so that it
        // can build on an existing one.
        finish(form.toJournal(_existing).toJson());
    }

    // Kept for the dialog's whole life, because saving needs it long after the constructor has
    // run.
    std::optional<AccountingJournal> _existing;
    QLineEdit *_code;
    QLineEdit *_name;
    QPlainTextEdit *_description;
    ToggleSwitch *_active;
    ToggleSwitch *_default;
};

MasterDataPageTraits journalPageTraits()
{
    // Both parts of the list are functions, so the parameters and columns are made when the page
    // asks for them. The language is taken by value and moved into the parameters.
    MasterDataList list{[](RecordLanguage language) {
                            LedgerListParams params;
                            params.endpoints = journalsEndpoints();
                            params.language = std::move(language);
                            return params;
                        },
                        [](const RecordLanguage &) { return journalColumns(); }};
    // Positional as well: the list, the name prefix, the three page texts, the delete title and
    // the delete question. The remaining texts are assigned by name below.
    MasterDataPageTraits traits{std::move(list),
                                QStringLiteral("journals"),
                                {[] { return QStringLiteral("Journals"); }, [] { return QStringLiteral("New journal"); },
                                 [] { return QStringLiteral("Show inactive"); }},
                                [] { return QStringLiteral("Delete journal?"); },
                                [](const Json &record) { return journalDeleteQuestion(journalOf(record)); }};
    traits.newWhat = QStringLiteral("New journal");
    traits.editWhat = QStringLiteral("Edit journal");
    traits.deleteWhat = QStringLiteral("Delete journal");
    return traits;
}

} // namespace

// The lambda captures `this` before the base class exists. That works because it is only stored
// here; `language()` may be called only once the page is built.
DesktopJournalsContent::DesktopJournalsContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(
          context, QStringLiteral("DesktopJournalsContent"), embedded, journalPageTraits(),
          [this](QWidget *anchor, AccountingUi &ui, std::optional<Json> existing) -> QCoro::Task<std::optional<Json>> {
              // Stays empty for a new journal, which is what selects the dialog's "New journal"
              // title.
              std::optional<AccountingJournal> record;
              if (existing)
                  record = journalOf(*existing);
              return openLedgerRecordDialog(anchor, new JournalDialog(std::move(record), language(), ui));
          },
          parent)
{
}

} // namespace palvero
