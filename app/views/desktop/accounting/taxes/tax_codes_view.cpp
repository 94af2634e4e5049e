#include "views/desktop/accounting/taxes/tax_codes_view.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_glyphs.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTaxCode;
using mervane_shared::AccountingTaxRate;

namespace {

constexpr int kTaxCodeDialogWidth = 520;

AccountingTaxCode taxCodeOf(const Json &record)
{
    return AccountingTaxCode::fromJson(record).value_or(AccountingTaxCode{});
}

QList<AccountingTaxRate> ratesOf(const QList<Json> &records)
{
    QList<AccountingTaxRate> rates;
    rates.reserve(records.size());
    for (const Json &record : records)
        rates.append(AccountingTaxRate::fromJson(record).value_or(AccountingTaxRate{}));
    return rates;
}

class TaxCodeDialog final : public VatDialog {
public:
    TaxCodeDialog(const std::optional<AccountingTaxCode> &existing, const QList<AccountingTaxRate> &rates,
                  const RecordLanguage &language)
        : VatDialog(QStringLiteral("taxCodeDialog"),
                    existing ? language.pick(QStringLiteral("Steuercode bearbeiten"), QStringLiteral("Edit tax code"))
                             : language.pick(QStringLiteral("Neuer Steuercode"), QStringLiteral("New tax code")),
                    kTaxCodeDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Speichern"), QStringLiteral("Save"))),
          _form(vat_taxes::TaxCodeForm::of(existing, rates))
    {
        _code = recordLineEdit("taxCodeCode", _form.code);
        addField(QStringLiteral("Code"), _code);
        _name = recordLineEdit("taxCodeName", _form.name);
        addField(QStringLiteral("Name"), _name);
        _rate = new QComboBox;
        _rate->setObjectName(QStringLiteral("taxCodeRate"));
        for (const AccountingTaxRate &rate : rates) {
            if (rate.id && !rate.id->isEmpty())
                _rate->addItem(vat_taxes::rateChoiceLabel(rate), *rate.id);
        }
        // An id that names no listed rate shows no choice and is kept until another is picked.
        _rate->setCurrentIndex(_form.taxRateId.isEmpty() ? -1 : _rate->findData(_form.taxRateId));
        addField(language.pick(QStringLiteral("Steuersatz"), QStringLiteral("Tax Rate")), _rate);
        _output = recordLineEdit("taxCodeOutputAccount", _form.outputAccount);
        addField(language.pick(QStringLiteral("USt-Konto Ausgang (optional)"), QStringLiteral("Output tax account (optional)")),
                 _output);
        _input = recordLineEdit("taxCodeInputAccount", _form.inputAccount);
        addField(language.pick(QStringLiteral("USt-Konto Eingang (optional)"), QStringLiteral("Input tax account (optional)")),
                 _input);

        connect(_rate, &QComboBox::activated, this, [this](int index) { _form.taxRateId = _rate->itemData(index).toString(); });
        connect(this, &VatDialog::confirmRequested, this, &TaxCodeDialog::save);
    }

    const std::optional<vat_taxes::TaxCodeDialogResult> &result() const { return _result; }

private:
    void save()
    {
        _form.code = _code->text();
        _form.name = _name->text();
        _form.outputAccount = _output->text();
        _form.inputAccount = _input->text();
        _result = vat_taxes::saveTaxCode(_form);
        if (_result)
            accept();
    }

    vat_taxes::TaxCodeForm _form;
    std::optional<vat_taxes::TaxCodeDialogResult> _result;
    QLineEdit *_code;
    QLineEdit *_name;
    QComboBox *_rate;
    QLineEdit *_output;
    QLineEdit *_input;
};

} // namespace

TaxCodesView::TaxCodesView(EngineContext &context, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _state(new LedgerListState(context.session(), context.api(), context.log(), taxCodesParams(vatLanguage(context)),
                                 this)),
      _frame(new VatListFrame(QStringLiteral("taxCodes"))),
      _includeInactive(new QCheckBox),
      _new(new QPushButton),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("taxCodesView"));
    const RecordLanguage &language = _state->language();
    _includeInactive->setObjectName(QStringLiteral("taxCodesIncludeInactive"));
    _includeInactive->setText(language.pick(QStringLiteral("Inaktive anzeigen"), QStringLiteral("Include inactive")));
    _new->setObjectName(QStringLiteral("taxCodesNew"));
    _new->setProperty("styleRole", QStringLiteral("outlined"));
    _new->setText(record_glyphs::plus + u' ' + language.pick(QStringLiteral("Neu"), QStringLiteral("New")));
    _frame->addToolbarControl(_includeInactive);
    _frame->addToolbarControl(_new);
    _frame->refreshButton()->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    connect(_state, &ChangeNotifier::changed, this, &TaxCodesView::rebuild);
    connect(_includeInactive, &QCheckBox::clicked, this, [this](bool on) { _state->setShowInactive(on); });
    connect(_frame, &VatListFrame::refreshRequested, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("Tax codes load")); });
    connect(_new, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New tax code")); });
    rebuild();
    _state->start();
}

TaxCodesView::~TaxCodesView() = default;

void TaxCodesView::rebuild()
{
    const RecordLanguage &language = _state->language();
    _frame->showState(*_state);
    _includeInactive->setChecked(_state->showInactive());
    QTableWidget *table = _frame->table();
    const QStringList headers{QStringLiteral("Code"),
                              QStringLiteral("Name"),
                              language.pick(QStringLiteral("Steuersatz"), QStringLiteral("Tax Rate")),
                              language.pick(QStringLiteral("Ausgangskonto"), QStringLiteral("Output Acc")),
                              language.pick(QStringLiteral("Eingangskonto"), QStringLiteral("Input Acc")),
                              language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active")),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    table->clear();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    const QHash<QString, AccountingTaxRate> lookup = vat_taxes::rateLookup(ratesOf(_state->companionRecords()));
    const QList<Json> &records = _state->records();
    table->setRowCount(int(records.size()));
    const bool enabled = !_state->busy();
    for (int row = 0; row < records.size(); ++row) {
        const AccountingTaxCode code = taxCodeOf(records.at(row));
        const QStringList texts{code.code, code.name, vat_taxes::taxCodeRateText(code, lookup),
                                code.outputTaxAccountNo.value_or(QString()), code.inputTaxAccountNo.value_or(QString())};
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        auto *active = new ToggleSwitch;
        active->setObjectName(QStringLiteral("taxCodeActive"));
        active->setChecked(code.active);
        active->setEnabled(enabled);
        table->setCellWidget(row, 5, active);
        auto *actions = new QWidget;
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto *edit = vatIconButton(QStringLiteral("taxCodeEdit"), record_glyphs::pencil,
                                   language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
        auto *remove = vatIconButton(QStringLiteral("taxCodeDelete"), record_glyphs::bin,
                                     language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        edit->setEnabled(enabled);
        remove->setEnabled(enabled);
        buttons->addWidget(edit);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        table->setCellWidget(row, 6, actions);

        const Json record = records.at(row);
        connect(active, &ToggleSwitch::clicked, this, [this, record, active, stored = code.active] {
            active->setChecked(stored);
            fireAndForget(_state->setActive(record, !stored), _context.log(), QStringLiteral("Tax code active"));
        });
        connect(edit, &QToolButton::clicked, this,
                [this, row] { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit tax code")); });
        connect(remove, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->remove(row), _context.log(), QStringLiteral("Delete tax code")); });
    }
}

QCoro::Task<std::optional<Json>> TaxCodesView::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingTaxCode> code;
    if (existing)
        code = taxCodeOf(*existing);
    auto *dialog = new TaxCodeDialog(code, ratesOf(_state->companionRecords()), _state->language());
    const QPointer<TaxCodeDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(waiting);
    if (result != QDialog::Accepted || !guard || !guard->result())
        co_return std::nullopt;
    co_return vat_taxes::taxCodeToSend(code, *guard->result());
}

QCoro::Task<> TaxCodesView::createOrUpdate(std::optional<int> row)
{
    std::optional<Json> existing;
    if (row) {
        if (*row < 0 || *row >= _state->records().size())
            co_return;
        existing = _state->records().at(*row);
    }
    const LedgerListState::RecordDialog dialog = [this](std::optional<Json> record) { return openDialog(std::move(record)); };
    co_await vat_taxes::createOrUpdateTaxCode(*_state, std::move(existing), dialog);
}

QCoro::Task<> TaxCodesView::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const Json record = _state->records().at(row);
    const RecordLanguage &language = _state->language();
    const QString code = taxCodeOf(record).code;
    const QString question = language.pick(u'"' + code + QStringLiteral("\" löschen?"),
                                           QStringLiteral("Delete \"") + code + QStringLiteral("\"?"));
    co_await _state->remove(record, *_ui, language.pick(QStringLiteral("Steuercode löschen?"),
                                                        QStringLiteral("Delete tax code?")),
                            question);
}

} // namespace palvero
