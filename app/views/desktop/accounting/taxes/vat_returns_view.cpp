/*
 * Shows VAT returns as a table and lets the user generate, submit, delete and inspect them. The
 * shared LedgerListState supplies the return records, the companion records that are read as tax
 * periods, the busy flag and the error; its `changed` signal makes rebuild() draw the table again
 * from scratch. Button clicks start coroutines that hand the state, and a callback that opens a
 * dialog, to the vat_taxes functions, or ask the state itself to remove a record. The input
 * dialogs do not touch the state: they collect an answer, and awaitDialogResult() turns it into an
 * optional that is empty when the user backed out.
 */
#include "views/desktop/accounting/taxes/vat_returns_view.h"

#include "global/engine_context.h"
#include "mervane_shared/models/json_readers.h"
#include "l10n/app_localizations.h"
#include "toolkit/dialog_host.h"
#include "toolkit/flow_layout.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/ledger/ledger_list_state.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "viewmodels/accounting/taxes/vat_taxes_sections.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingTaxPeriod;
using mervane_shared::AccountingVatReturn;

namespace {

// The first two set the width of VatDialog's content column, the third fixes the scroll area of
// the details. Each dialog adds margins of 24 on the left and right, so a column of 560 needs 608
// in all.
constexpr int kGenerateDialogWidth = 560;
constexpr int kSubmitDialogWidth = 420;
constexpr int kDetailsDialogWidth = 820;

// A record that cannot be read becomes a default return instead of being dropped, so table rows
// and state records keep the same index.
AccountingVatReturn vatReturnOf(const Json &record)
{
    return AccountingVatReturn::fromJson(record).value_or(AccountingVatReturn{});
}

// Gives one period per record, in the same order; an unreadable record becomes a default period.
// Callers that need an id have to check for it, as the period box below does.
QList<AccountingTaxPeriod> periodsOf(const QList<Json> &records)
{
    QList<AccountingTaxPeriod> periods;
    periods.reserve(records.size());
    for (const Json &record : records)
        periods.append(AccountingTaxPeriod::fromJson(record).value_or(AccountingTaxPeriod{}));
    return periods;
}

// Asks for the period, the currency and the OSS option. `_periodId` is the source of truth for the
// chosen period: the box writes to it, and both the confirm button and the result read from it.
// The result stays empty unless the dialog was confirmed with a period.
class GenerateReturnDialog final : public VatDialog {
public:
    GenerateReturnDialog(const QList<AccountingTaxPeriod> &periods, const RecordLanguage &language)
        : VatDialog(QStringLiteral("vatReturnGenerateDialog"),
                    language.pick(QStringLiteral("USt-Voranmeldung generieren"), QStringLiteral("Generate VAT return")),
                    kGenerateDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Generieren"), QStringLiteral("Generate"))),
          _periodId(vat_taxes::firstPeriodChoice(periods))
    {
        _period = new QComboBox;
        _period->setObjectName(QStringLiteral("vatReturnPeriod"));
        // Periods without an id are left out, since the id is the item's data and the only thing
        // the result carries. The label is just for display.
        for (const AccountingTaxPeriod &period : periods) {
            if (period.id && !period.id->isEmpty())
                _period->addItem(vat_taxes::periodLabel(period), *period.id);
        }
        // A combo box selects its first item by itself once items are added, so "no choice" has to
        // be set as -1. Otherwise the box would show a period while `_periodId` is empty and the
        // confirm button disabled.
        _period->setCurrentIndex(_periodId.isEmpty() ? -1 : _period->findData(_periodId));
        addField(language.pick(QStringLiteral("Periode"), QStringLiteral("Period")), _period);
        _currency = new QComboBox;
        _currency->setObjectName(QStringLiteral("vatReturnCurrency"));
        _currency->addItem(QStringLiteral("EUR"));
        addField(language.pick(QStringLiteral("Währung"), QStringLiteral("Currency")), _currency);
        _oss = new QCheckBox(language.pick(QStringLiteral("OSS-Aufschlüsselung einschließen"),
                                           QStringLiteral("Include OSS breakdown")));
        _oss->setObjectName(QStringLiteral("vatReturnIncludeOss"));
        fields()->addWidget(_oss);
        // Sets the button for the preselected period; later calls come from the user's choices.
        syncConfirm();

        // `activated` fires for choices made by the user, not for setCurrentIndex() calls from
        // code, so `_periodId` changes here only through the user.
        connect(_period, &QComboBox::activated, this, [this](int index) {
            _periodId = _period->itemData(index).toString();
            syncConfirm();
        });
        // VatDialog does not close on confirm, it just emits this signal. Returning without
        // accept() therefore keeps the dialog open.
        connect(this, &VatDialog::confirmRequested, this, [this] {
            if (_periodId.trimmed().isEmpty())
                return;
            const QString currency = _currency->currentText();
            // The result has to be stored before accept(), because whoever waits for the dialog
            // reads it once the dialog has closed as accepted.
            _result = VatReturnGenerateResult{_periodId, currency.isEmpty() ? QStringLiteral("EUR") : currency,
                                              _oss->isChecked()};
            accept();
        });
    }

    // Hides QDialog::result(), which returns the int dialog code. Code that wants the answer must
    // hold the concrete dialog type, not a QDialog pointer.
    const std::optional<VatReturnGenerateResult> &result() const { return _result; }

private:
    // Uses the same trimmed check as the confirm handler, so an enabled button means the handler
    // will not turn the click down.
    void syncConfirm() { confirmButton()->setEnabled(!_periodId.trimmed().isEmpty()); }

    QString _periodId;
    std::optional<VatReturnGenerateResult> _result;
    QComboBox *_period;
    QComboBox *_currency;
    QCheckBox *_oss;
};

// Asks for the reference of a submission, starting from the text passed in. The reference is
// optional for the user: confirming an empty field is a valid answer and differs from cancelling.
class SubmitReturnDialog final : public VatDialog {
public:
    SubmitReturnDialog(const QString &reference, const RecordLanguage &language)
        : VatDialog(QStringLiteral("vatReturnSubmitDialog"),
                    language.pick(QStringLiteral("USt-Voranmeldung einreichen"), QStringLiteral("Submit VAT return")),
                    kSubmitDialogWidth, language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")),
                    language.pick(QStringLiteral("Einreichen"), QStringLiteral("Submit")))
    {
        _reference = recordLineEdit("vatReturnReference", reference);
        addField(language.pick(QStringLiteral("Referenz"), QStringLiteral("Reference")), _reference);
        connect(this, &VatDialog::confirmRequested, this, [this] {
            // Once confirmed, the optional holds a value even for blank input: "  A-17 " gives
            // "A-17", and "   " gives an empty string. Only a dialog that was not confirmed leaves
            // it without a value.
            _result = _reference->text().trimmed();
            accept();
        });
    }

    const std::optional<QString> &result() const { return _result; }

private:
    QLineEdit *_reference;
    std::optional<QString> _result;
};

/// Opens `dialog` and completes with its result once it closed accepted; none otherwise.
template <typename Result, typename Dialog>
QCoro::Task<Result> awaitDialogResult(QWidget *anchor, Dialog *dialog)
{
    // The dialog may be destroyed while this coroutine is suspended. The QPointer then becomes
    // null, where the raw pointer would dangle.
    const QPointer<Dialog> guard(dialog);
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    const int code = co_await std::move(waiting);
    // Cancelling, closing and a destroyed dialog all end the same way, with a default Result,
    // which is an empty optional for both callers in this view.
    if (code != QDialog::Accepted || !guard)
        co_return Result{};
    // Copies the answer out of the dialog, so the caller does not depend on how long the dialog
    // lives. `Dialog` is the concrete type here, which makes result() the answer and not the
    // dialog code.
    co_return Result(guard->result());
}

/// The figures of one return; the view does not wait for it.
class VatReturnDetailsDialog final : public QDialog {
public:
    VatReturnDetailsDialog(const AccountingVatReturn &vatReturn, const RecordLanguage &language,
                           const AppLocalizations &texts)
    {
        setObjectName(QStringLiteral("vatReturnDetailsDialog"));
        auto *root = new QVBoxLayout(this);
        root->setContentsMargins(24, 20, 24, 16);
        root->setSpacing(12);
        auto *title = new QLabel(language.pick(QStringLiteral("Details zur USt-Voranmeldung"),
                                               QStringLiteral("VAT Return details")));
        title->setObjectName(QStringLiteral("vatReturnDetailsDialogTitle"));
        title->setProperty("styleRole", QStringLiteral("titleLarge"));
        root->addWidget(title);

        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("vatReturnDetails"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *figures = new QWidget;
        auto *flow = new FlowLayout(figures, 24, 8);
        const QString currency = vatReturn.currency().value_or(QString());
        // Puts the return's currency behind each amount, for example "119.00 EUR" if twoDecimals()
        // yields "119.00". The lambda refers to the local `currency`, so it must not be kept
        // beyond this constructor.
        const auto money = [&currency](double value) { return vat_taxes::twoDecimals(value) + u' ' + currency; };
        flow->addWidget(vatKeyValue(QStringLiteral("Status"), texts.statusValue(vatReturn.status)));
        flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Belege"), QStringLiteral("Docs")),
                                    QString::number(vatReturn.documentCount())));
        flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Netto"), QStringLiteral("Net")), money(vatReturn.totalNet())));
        flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Steuer"), QStringLiteral("Tax")), money(vatReturn.totalTax())));
        flow->addWidget(vatKeyValue(language.pick(QStringLiteral("Brutto"), QStringLiteral("Gross")),
                                    money(vatReturn.totalGross())));
        column->addWidget(figures);
        column->addWidget(vatHeading(QStringLiteral("vatReturnBreakdownHeading"),
                                     language.pick(QStringLiteral("Aufschlüsselung nach USt-Satz"),
                                                   QStringLiteral("Breakdown by VAT rate")),
                                     700));
        column->addWidget(vatBreakdownTable(QStringLiteral("vatReturnBreakdown"),
                                            vat_taxes::breakdownRows(vatReturn.breakdown()), language));
        // The OSS part is left out altogether when there are no countries, heading included.
        // Otherwise each country gets its own heading and table, and all of these share two object
        // names, so a lookup by name can match several widgets.
        const auto countries = vat_taxes::countryBreakdowns(vatReturn.ossBreakdown());
        if (!countries.isEmpty()) {
            column->addWidget(vatHeading(QStringLiteral("vatReturnOssHeading"),
                                         language.pick(QStringLiteral("OSS-Aufschlüsselung nach Land"),
                                                       QStringLiteral("OSS breakdown by country")),
                                         700));
            for (const auto &[country, rows] : countries) {
                column->addWidget(vatHeading(QStringLiteral("vatReturnOssCountry"), country, 700));
                column->addWidget(vatBreakdownTable(QStringLiteral("vatReturnOssTable"), rows, language));
            }
        }
        column->addStretch(1);
        // The breakdown tables have a fixed full height and no vertical scroll bar of their own,
        // so this area does the vertical scrolling for all of them together.
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(content);
        area->setFixedWidth(kDetailsDialogWidth);
        // Must come after the content is filled, because the size hint depends on it. A content
        // height of 300 asks for 308 and fits without scrolling; 700 is capped at 520 and scrolls.
        area->setMinimumHeight(std::min(content->sizeHint().height() + 8, 520));
        root->addWidget(area, 1);

        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        auto *close = new QPushButton(language.pick(QStringLiteral("Schließen"), QStringLiteral("Close")));
        close->setObjectName(QStringLiteral("vatReturnDetailsClose"));
        actions->addWidget(close);
        root->addLayout(actions);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// The state is a child of this view, and the frame and the button get their parent from the
// layouts they are added to. `_ui` starts out pointing at the view's own DesktopAccountingUi;
// setUi() swaps just that pointer, so a replacement stays owned by its caller and has to outlive
// its use here.
VatReturnsView::VatReturnsView(EngineContext &context, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _state(new LedgerListState(context.session(), context.api(), context.log(),
                                 vatReturnsParams(vatLanguage(context)), this)),
      _frame(new VatListFrame(QStringLiteral("vatReturns"))),
      _generate(vatIconTextButton(QStringLiteral("vatReturnsGenerate"), LineIcon::play, QStringLiteral("outlined"))),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("vatReturnsView"));
    const RecordLanguage &language = _state->language();
    _generate->setText(language.pick(QStringLiteral("Aus Periode generieren"), QStringLiteral("Generate from period")));
    _frame->addToolbarControl(_generate);
    _frame->refreshButton()->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    // Connected before start(), so that a change signalled while loading begins already reaches
    // rebuild().
    connect(_state, &ChangeNotifier::changed, this, &VatReturnsView::rebuild);
    // A signal handler cannot await a coroutine, so the task goes to fireAndForget() with the log
    // and a label that names the action.
    connect(_frame, &VatListFrame::refreshRequested, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("VAT returns load")); });
    connect(_generate, &QPushButton::clicked, this,
            [this] { fireAndForget(generate(), _context.log(), QStringLiteral("Generate VAT return")); });
    // Draws the headers and the initial state once, without waiting for the first change signal.
    rebuild();
    _state->start();
}

// Defined here because the header only forward-declares AccountingUi, and destroying the
// unique_ptr needs the complete type.
VatReturnsView::~VatReturnsView() = default;

// Redraws everything from the state: busy flag and error in the frame, then headers, rows and
// buttons. Nothing is carried over from the previous table, so whatever a row shows has to come
// from the state or the localizations.
void VatReturnsView::rebuild()
{
    const RecordLanguage &language = _state->language();
    _frame->showState(*_state);
    QTableWidget *table = _frame->table();
    const QStringList headers{language.pick(QStringLiteral("Periode"), QStringLiteral("Period")),
                              QStringLiteral("Status"),
                              language.pick(QStringLiteral("Währung"), QStringLiteral("Currency")),
                              language.pick(QStringLiteral("Belege"), QStringLiteral("Docs")),
                              language.pick(QStringLiteral("Netto"), QStringLiteral("Net")),
                              language.pick(QStringLiteral("Steuer"), QStringLiteral("Tax")),
                              language.pick(QStringLiteral("Brutto"), QStringLiteral("Gross")),
                              language.pick(QStringLiteral("Eingereicht"), QStringLiteral("Submitted")),
                              language.pick(QStringLiteral("Aktionen"), QStringLiteral("Actions"))};
    // clear() drops the header labels too but keeps the column count. The count has to be set
    // before the labels, as labels are applied to existing columns only.
    table->clear();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    const AppLocalizations &texts = _context.localizations();
    const QList<AccountingTaxPeriod> periods = periodsOf(_state->companionRecords());
    const QList<Json> &records = _state->records();
    table->setRowCount(int(records.size()));
    const bool enabled = !_state->busy();
    // The table row equals the record's index in the state. The button handlers below rely on this
    // when they pass `row` on.
    for (int row = 0; row < records.size(); ++row) {
        const AccountingVatReturn vatReturn = vatReturnOf(records.at(row));
        const QStringList cells{vat_taxes::returnPeriodText(vatReturn, periods),
                                texts.statusValue(vatReturn.status),
                                vatReturn.currency().value_or(QString()),
                                QString::number(vatReturn.documentCount()),
                                vat_taxes::twoDecimals(vatReturn.totalNet()),
                                vat_taxes::twoDecimals(vatReturn.totalTax()),
                                vat_taxes::twoDecimals(vatReturn.totalGross()),
                                vat_taxes::submittedAtText(vatReturn)};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        // The buttons sit in a cell widget, since a table item can only hold text and an icon.
        auto *actions = new QWidget;
        auto *buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto *details = vatIconButton(QStringLiteral("vatReturnDetails"), LineIcon::receipt, QStringLiteral("Details"));
        auto *submit = vatIconButton(QStringLiteral("vatReturnSubmit"), LineIcon::checkCircle,
                                     language.pick(QStringLiteral("Einreichen"), QStringLiteral("Submit")));
        auto *remove = vatIconButton(QStringLiteral("vatReturnDelete"), LineIcon::deleteBin,
                                     language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        // Submitted returns can be neither submitted again nor deleted, and nothing can while the
        // state is busy. Details stays enabled in both cases because it only reads.
        const bool open = enabled && !vat_taxes::isSubmitted(vatReturn);
        submit->setEnabled(open);
        remove->setEnabled(open);
        for (QToolButton *button : {details, submit, remove})
            buttons->addWidget(button);
        buttons->addStretch(1);
        // Column 8 is the last of the nine headers; `cells` fills columns 0 to 7. A new column has
        // to be added to the headers and the cells, and this index moved along with them.
        table->setCellWidget(row, 8, actions);
        connect(details, &QToolButton::clicked, this, [this, row] { showDetails(row); });
        // `this->` is needed here and in the next handler, because the local buttons `submit` and
        // `remove` hide the methods of the same name.
        connect(submit, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->submit(row), _context.log(), QStringLiteral("Submit VAT return")); });
        connect(remove, &QToolButton::clicked, this,
                [this, row] { fireAndForget(this->remove(row), _context.log(), QStringLiteral("Delete VAT return")); });
    }
}

// Supplies only the dialog; generateVatReturn() runs the flow on the state. The callback is an
// ordinary function that returns a task, and it reads the periods when it is called, so the box
// offers what the state holds at that moment.
QCoro::Task<> VatReturnsView::generate()
{
    const VatReturnGenerateDialog open = [this]() -> QCoro::Task<std::optional<VatReturnGenerateResult>> {
        auto *dialog = new GenerateReturnDialog(periodsOf(_state->companionRecords()), _state->language());
        return awaitDialogResult<std::optional<VatReturnGenerateResult>>(this, dialog);
    };
    co_await vat_taxes::generateVatReturn(*_state, open);
}

// A row outside the current records ends the flow before any dialog opens. The text that fills the
// reference field comes from submitVatReturn(), which passes it to the callback.
QCoro::Task<> VatReturnsView::submit(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const VatReturnSubmitDialog open = [this](QString reference) -> QCoro::Task<std::optional<QString>> {
        auto *dialog = new SubmitReturnDialog(reference, _state->language());
        return awaitDialogResult<std::optional<QString>>(this, dialog);
    };
    co_await vat_taxes::submitVatReturn(*_state, _state->records().at(row), open);
}

// Ignores a row outside the records. The state does the removal and gets `_ui` along with the
// question's title and text, so a `_ui` set through setUi() is the one handed over.
QCoro::Task<> VatReturnsView::remove(int row)
{
    if (row < 0 || row >= _state->records().size())
        co_return;
    const RecordLanguage &language = _state->language();
    co_await _state->remove(_state->records().at(row), *_ui,
                            language.pick(QStringLiteral("USt-Voranmeldung löschen?"), QStringLiteral("Delete VAT return?")),
                            language.pick(QStringLiteral("Diese USt-Voranmeldung löschen?"),
                                          QStringLiteral("Delete this VAT return?")));
}

QDialog *VatReturnsView::showDetails(int row)
{
    if (row < 0 || row >= _state->records().size())
        return nullptr;
    // The dialog turns the figures into labels and tables while it is constructed, so a later
    // reload does not change details that are already open.
    auto *dialog = new VatReturnDetailsDialog(vatReturnOf(_state->records().at(row)), _state->language(),
                                              _context.localizations());
    DialogHost::open(this, dialog, true);
    return dialog;
}

} // namespace palvero
