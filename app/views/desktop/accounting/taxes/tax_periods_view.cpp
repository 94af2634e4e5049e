#include "views/desktop/accounting/taxes/tax_periods_view.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "mervane_shared/models/json_readers.h"
#include "toolkit/clock.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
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

using mervane_shared::AccountingTaxPeriod;

namespace {

constexpr int kTaxPeriodDialogWidth = 560;
const QString kPadlockClosed = QStringLiteral("\U0001F512");
const QString kPadlockOpen = QStringLiteral("\U0001F513");

AccountingTaxPeriod taxPeriodOf(const Json &record)
{
    return AccountingTaxPeriod::fromJson(record).value_or(AccountingTaxPeriod{});
}

/// Shows `value` as chosen when it is one of the choices, else no choice (the value is kept).
void chooseData(QComboBox *box, const QString &value)
{
    box->setCurrentIndex(box->findData(value));
}

class TaxPeriodDialog final : public VatDialog {
public:
    TaxPeriodDialog(const std::optional<AccountingTaxPeriod> &existing, const RecordLanguage &language,
                    const AppLocalizations &texts, QDate today, SessionLog &log)
        : VatDialog(QStringLiteral("taxPeriodDialog"),
                    existing ? language.pick(QStringLiteral("Steuerzeitraum bearbeiten"), QStringLiteral("Edit tax period"))
                             : language.pick(QStringLiteral("Neuer Steuerzeitraum"), QStringLiteral("New tax period")),
                    kTaxPeriodDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Speichern"), QStringLiteral("Save"))),
          _language(language),
          _today(today),
          _form(vat_taxes::TaxPeriodForm::of(existing, today)),
          _log(log)
    {
        const bool english = language.isEnglish();
        _type = new QComboBox;
        _type->setObjectName(QStringLiteral("taxPeriodType"));
        for (const char *type : {"monthly", "quarterly", "yearly"})
            _type->addItem(vat_taxes::periodTypeLabel(QString::fromLatin1(type), english), QString::fromLatin1(type));
        chooseData(_type, _form.type);
        addField(language.pick(QStringLiteral("Typ"), QStringLiteral("Type")), _type);

        _year = recordLineEdit("taxPeriodYear", _form.year);
        _year->setInputMethodHints(Qt::ImhDigitsOnly);
        _number = recordLineEdit("taxPeriodNo", _form.number);
        _number->setInputMethodHints(Qt::ImhDigitsOnly);
        fields()->addWidget(recordPair(recordLabelled(language.pick(QStringLiteral("Jahr"), QStringLiteral("Year")), _year),
                                       recordLabelled(language.pick(QStringLiteral("Nr."), QStringLiteral("No")), _number)));

        _from = new QPushButton;
        _from->setObjectName(QStringLiteral("taxPeriodFrom"));
        _from->setProperty("styleRole", QStringLiteral("outlined"));
        _to = new QPushButton;
        _to->setObjectName(QStringLiteral("taxPeriodTo"));
        _to->setProperty("styleRole", QStringLiteral("outlined"));
        fields()->addWidget(recordPair(_from, _to));
        showDays();

        _status = new QComboBox;
        _status->setObjectName(QStringLiteral("taxPeriodStatus"));
        for (const char *status : {"open", "closed", "submitted"})
            _status->addItem(texts.statusValue(QString::fromLatin1(status)), QString::fromLatin1(status));
        chooseData(_status, _form.status);
        addField(QStringLiteral("Status"), _status);

        connect(_type, &QComboBox::activated, this, [this](int index) { _form.type = _type->itemData(index).toString(); });
        connect(_status, &QComboBox::activated, this,
                [this](int index) { _form.status = _status->itemData(index).toString(); });
        connect(_from, &QPushButton::clicked, this,
                [this] { fireAndForget(pickDay(true), _log, QStringLiteral("Tax period first day")); });
        connect(_to, &QPushButton::clicked, this,
                [this] { fireAndForget(pickDay(false), _log, QStringLiteral("Tax period last day")); });
        connect(this, &VatDialog::confirmRequested, this, [this] {
            _form.year = _year->text();
            _form.number = _number->text();
            _result = vat_taxes::saveTaxPeriod(_form, _today);
            accept();
        });
    }

    const std::optional<vat_taxes::TaxPeriodDialogResult> &result() const { return _result; }

private:
    void showDays()
    {
        _from->setText(record_glyphs::calendar + u' ' + mervane_shared::formatDate(_form.dateFrom));
        _to->setText(record_glyphs::calendar + u' ' + mervane_shared::formatDate(_form.dateTo));
    }

    QCoro::Task<> pickDay(bool first)
    {
        Mounted mounted(this);
        auto picking = pickVatDate(this, first ? _form.dateFrom : _form.dateTo, _language);
        const std::optional<QDate> picked = co_await std::move(picking);
        if (!mounted || !picked)
            co_return;
        (first ? _form.dateFrom : _form.dateTo) = *picked;
        showDays();
    }

    RecordLanguage _language;
    QDate _today;
    vat_taxes::TaxPeriodForm _form;
    SessionLog &_log;
    std::optional<vat_taxes::TaxPeriodDialogResult> _result;
    QComboBox *_type;
    QLineEdit *_year;
    QLineEdit *_number;
    QPushButton *_from;
    QPushButton *_to;
    QComboBox *_status;
};

} // namespace

TaxPeriodsView::TaxPeriodsView(EngineContext &context, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _state(new LedgerListState(context.session(), context.api(), context.log(),
                                 taxPeriodsParams(vatLanguage(context)), this)),
      _frame(new VatListFrame(QStringLiteral("taxPeriods"))),
      _includeClosed(new QCheckBox),
      _new(new QPushButton),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("taxPeriodsView"));
    const RecordLanguage &language = _state->language();
    _includeClosed->setObjectName(QStringLiteral("taxPeriodsIncludeClosed"));
    _includeClosed->setText(language.pick(QStringLiteral("Geschlossene anzeigen"), QStringLiteral("Include closed")));
    _new->setObjectName(QStringLiteral("taxPeriodsNew"));
    _new->setProperty("styleRole", QStringLiteral("outlined"));
    _new->setText(record_glyphs::plus + u' ' + language.pick(QStringLiteral("Neu"), QStringLiteral("New")));
    _frame->addToolbarControl(_includeClosed);
    _frame->addToolbarControl(_new);
    _frame->refreshButton()->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    connect(_state, &ChangeNotifier::changed, this, &TaxPeriodsView::rebuild);
    connect(_includeClosed, &QCheckBox::clicked, this, [this](bool on) { _state->setShowInactive(on); });
    connect(_frame, &VatListFrame::refreshRequested, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("Tax periods load")); });
    connect(_new, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), QStringLiteral("New tax period")); });
    rebuild();
    _state->start();
}

TaxPeriodsView::~TaxPeriodsView() = default;

void TaxPeriodsView::rebuild()
{
    const RecordLanguage &language = _state->language();
    const bool english = language.isEnglish();
    _frame->showState(*_state);
    _includeClosed->setChecked(_state->showInactive());
    QTableWidget *table = _frame->table();
    const QStringList headers{language.pick(QStringLiteral("Typ"), QStringLiteral("Type")),
                              language.pick(QStringLiteral("Jahr"), QStringLiteral("Year")),
                              language.pick(QStringLiteral("Nr."), QStringLiteral("No")),
                              language.pick(QStringLiteral("Von"), QStringLiteral("From")),
                              language.pick(QStringLiteral("Bis"), QStringLiteral("To")),
                              QStringLiteral("Status"),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    table->clear();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    const AppLocalizations &texts = _context.localizations();
    const QList<Json> &records = _state->records();
    table->setRowCount(int(records.size()));
    const bool enabled = !_state->busy();
    for (int row = 0; row < records.size(); ++row) {
        const AccountingTaxPeriod period = taxPeriodOf(records.at(row));
        const QStringList cells{vat_taxes::periodTypeLabel(period.periodType, english),
                                QString::number(period.periodYear),
                                QString::number(period.periodNo),
                                mervane_shared::formatDate(period.dateFrom),
                                mervane_shared::formatDate(period.dateTo),
                                texts.statusValue(period.status)};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        auto *actions = new QWidget;
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto *edit = vatIconButton(QStringLiteral("taxPeriodEdit"), record_glyphs::pencil,
                                   language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
        auto *toggle = vatIconButton(QStringLiteral("taxPeriodToggle"),
                                     period.status == QLatin1String("open") ? kPadlockClosed : kPadlockOpen,
                                     language.pick(QStringLiteral("Offen/Geschlossen umschalten"),
                                                   QStringLiteral("Toggle open/closed")));
        auto *remove = vatIconButton(QStringLiteral("taxPeriodDelete"), record_glyphs::bin,
                                     language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        for (QToolButton *button : {edit, toggle, remove}) {
            button->setEnabled(enabled);
            buttons->addWidget(button);
        }
        buttons->addStretch(1);
        table->setCellWidget(row, 6, actions);
        connect(edit, &QToolButton::clicked, this,
                [this, row] { fireAndForget(createOrUpdate(row), _context.log(), QStringLiteral("Edit tax period")); });
        connect(toggle, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->toggle(row), _context.log(), QStringLiteral("Tax period status")); });
        connect(remove, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->remove(row), _context.log(), QStringLiteral("Delete tax period")); });
    }
}

QCoro::Task<std::optional<Json>> TaxPeriodsView::openDialog(std::optional<Json> existing)
{
    std::optional<AccountingTaxPeriod> period;
    if (existing)
        period = taxPeriodOf(*existing);
    auto *dialog = new TaxPeriodDialog(period, _state->language(), _context.localizations(), _context.clock().today(),
                                       _context.log());
    const QPointer<TaxPeriodDialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(this, dialog, true);
    const int result = co_await std::move(waiting);
    if (result != QDialog::Accepted || !guard || !guard->result())
        co_return std::nullopt;
    co_return vat_taxes::taxPeriodToSend(period, *guard->result());
}

QCoro::Task<> TaxPeriodsView::createOrUpdate(std::optional<int> row)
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

QCoro::Task<> TaxPeriodsView::toggle(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    co_await vat_taxes::togglePeriodStatus(*_state, _state->records().at(row));
}

QCoro::Task<> TaxPeriodsView::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const Json record = _state->records().at(row);
    const RecordLanguage &language = _state->language();
    const QString name = vat_taxes::periodName(taxPeriodOf(record), language.isEnglish());
    co_await _state->remove(record, *_ui,
                            language.pick(QStringLiteral("Steuerperiode löschen?"), QStringLiteral("Delete tax period?")),
                            language.pick(name + QStringLiteral(" löschen?"),
                                          QStringLiteral("Delete ") + name + QStringLiteral("?")));
}

} // namespace palvero
