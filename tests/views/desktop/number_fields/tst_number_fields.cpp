// Every editable number field of the program, one row each: the field opened in its own dialog
// over the fake backend, typed into by keys, and what its save hands on.
#include "global/engine_context.h"
#include "mervane_shared/models/accounting_fixed_asset.h"
#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/accounting_sepa_batch.h"
#include "mervane_shared/models/accounting_transfer.h"
#include "mervane_shared/models/json_readers.h"
#include "mervane_shared/models/payment_term.h"
#include "mervane_shared/models/purchase_document.h"
#include "mervane_shared/models/time_tracking_gps_location.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "tests/views/desktop/plantrail/plantrail_board_fixture.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "viewmodels/timetracking/timetracking_gps_locations_view_model.h"
#include "views/desktop/accounting/assets/fixed_asset_dialog.h"
#include "views/desktop/accounting/ledger/ledger_record_dialog.h"
#include "views/desktop/accounting/masterdata/master_data_dialogs.h"
#include "views/desktop/accounting/payments/payment_dialog.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"
#include "views/desktop/accounting/payments/payment_term_dialog.h"
#include "views/desktop/accounting/payments/transfer_dialog.h"
#include "views/desktop/accounting/banking/sepa_dialogs.h"
#include "views/desktop/accounting/pricelists/price_list_item_dialog.h"
#include "views/desktop/accounting/purchasing/purchase_item_dialog.h"
#include "views/desktop/accounting/taxes/tax_rates_view.h"
#include "views/desktop/plantrail/plantrail_task_dialogs.h"
#include "views/desktop/plantrail/plantrail_task_form.h"
#include "views/desktop/timetracking_admin/timetracking_organization_tab.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <functional>
#include <memory>

namespace tst_number_fields {

using namespace palvero;
using namespace palvero::test;

namespace {

/// One opened field: its dialog, the field, the save, and what the save handed on.
struct Opened {
    // Guarded pointers, since a dialog may be deleted while the row is still in use; they then
    // read as null. They are also null if the dialog or widget was never found, which the tests
    // check before typing.
    QPointer<QDialog> dialog;
    QPointer<QLineEdit> field;
    QPointer<QAbstractButton> save;
    /// The number the save handed on; none while nothing was handed on.
    std::function<std::optional<double>()> stored;
    /// The text the dialog shows for a refused number (empty where it refuses silently).
    std::function<QString()> fault;
    /// Ends what the row opened: the dialog, its running task, then its fixture.
    std::function<void()> close;
};

/// How a field takes numbers, as its Part and its backend have it.
struct FieldRow {
    bool comma = true;    // "," is the point
    bool negative = true; // a value below zero is taken
    bool whole = false;   // whole numbers only
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<int> maxDecimals;
    QString faultText;    // the text shown for a refused number
    std::function<Opened(double value)> open;

    // Tells the tests what to expect for a number, independently of the dialog. Both bounds count
    // as inside: estimate hours with a maximum of 100000 take 100000 itself and refuse 1000007.
    bool takes(double value) const
    {
        if (whole && value != std::trunc(value))
            return false;
        // Shifts the point by the allowed decimals and looks for a remainder. With two decimals
        // 0.0001 becomes 0.01 and is refused, while 123456789.12 becomes 12345678912 and passes.
        // The small tolerance absorbs binary rounding.
        if (maxDecimals && std::fabs(value * std::pow(10.0, *maxDecimals) - std::round(value * std::pow(10.0, *maxDecimals))) > 1e-6)
            return false;
        if (!negative && value < 0)
            return false;
        return (!minimum || value >= *minimum) && (!maximum || value <= *maximum);
    }
};

template <typename T>
T *findOpen(const char *name)
{
    // Searches the top-level widgets themselves and then their children. Hidden ones are passed
    // over, so a closed dialog that still exists is not mistaken for an open one.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->objectName() == QLatin1String(name) ? qobject_cast<T *>(top) : nullptr;
            found && found->isVisible())
            return found;
        if (auto *found = top->findChild<T *>(QString::fromLatin1(name)); found && found->isVisible())
            return found;
    }
    // Null tells waitOpen() to go on waiting.
    return nullptr;
}

template <typename T>
T *waitOpen(const char *name)
{
    // The event loop runs during the wait, so a dialog opened by a task or after a load can
    // appear. The outcome of the wait is dropped because `found` already tells it: still null
    // after ten seconds.
    T *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = findOpen<T>(name)) != nullptr; }, 10000);
    return found;
}

/// The number at `key` of the last body that carries `record`.
std::optional<double> lastSent(FakeBackend &backend, const char *record, const char *key)
{
    const QList<RecordedRequest> requests = backend.requests();
    // Goes from the newest request back and skips those without a body to read, so a reload after
    // the save does not hide the saved number.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->method == "GET" || it->body.isEmpty())
            continue;
        const Json body = it->json();
        // With `record` null the number is sought at the top level of the body, otherwise inside
        // the object of that name.
        const Json *holder = record ? (body.contains(record) ? &body[record] : nullptr) : &body;
        // A number sent as text does not count; the search then goes on to older requests and may
        // end with nothing.
        if (holder && holder->contains(key) && (*holder)[key].is_number())
            return (*holder)[key].get<double>();
    }
    return std::nullopt;
}

// Keeps what the awaited task returns in `out`. Both parameters are taken by value: a coroutine
// outlives the call that started it, and a reference could dangle by the time the dialog closes.
QCoro::Task<> keepResult(QCoro::Task<std::optional<Json>> task, std::shared_ptr<std::optional<Json>> out)
{
    *out = co_await std::move(task);
}

// The same for payment terms, whose dialog returns a typed record and not JSON.
QCoro::Task<> keepTerm(QCoro::Task<std::optional<mervane_shared::PaymentTerm>> task,
                       std::shared_ptr<std::optional<mervane_shared::PaymentTerm>> out)
{
    *out = co_await std::move(task);
}

/// Ends a dialog that is still open, then its task.
void endDialog(const QPointer<QDialog> &dialog, QCoro::Task<> &task)
{
    // A saved dialog has already closed itself. One that refused its number is still open and must
    // be rejected first, or the wait below would be for a dialog that nobody answers.
    if (dialog && dialog->isVisible())
        dialog->reject();
    // Runs the event loop until the task is done. The task is moved away here, so a row's close
    // function is to be called once.
    QCoro::waitFor(std::move(task));
}

/// The accounting rows' common part: the fixture with a window, and a dialog opened by a task
/// that keeps the dialog's record.
struct RecordDialogHarness {
    // Declared before the window and the task, so it is destroyed after them.
    InvoiceFixture fixture;
    QWidget window;
    FakeAccountingUi ui;
    // Two layers: the shared pointer is there from the start and is also held by the running task,
    // while the optional inside stays empty until the dialog hands over a record.
    std::shared_ptr<std::optional<Json>> result = std::make_shared<std::optional<Json>>();
    QCoro::Task<> task;

    RecordDialogHarness()
    {
        window.resize(900, 700);
        window.show();
    }
    // Nothing saved, no such key and a value that is not a number all give nullopt, which the
    // tests read as "nothing handed on".
    std::optional<double> resultAt(const char *key) const
    {
        if (!*result || !(**result).contains(key) || !(**result)[key].is_number())
            return std::nullopt;
        return (**result)[key].get<double>();
    }
};

// The common end of the product and fixed asset rows: waits for the dialog and ties field, save
// button and result together. `key` is kept as a bare pointer, so it must be a string literal or
// live as long as the returned functions.
Opened openedRecord(const std::shared_ptr<RecordDialogHarness> &harness, const char *dialogName,
                    const char *fieldName, const char *saveName, const char *key,
                    std::function<QString()> fault)
{
    Opened opened;
    opened.dialog = waitOpen<QDialog>(dialogName);
    // If no dialog came up, the pointers stay null and the test fails on its own check.
    if (opened.dialog) {
        opened.field = opened.dialog->findChild<QLineEdit *>(QString::fromLatin1(fieldName));
        opened.save = opened.dialog->findChild<QAbstractButton *>(QString::fromLatin1(saveName));
    }
    // This function and `close` each hold the harness, so fixture and window live as long as the
    // Opened does.
    opened.stored = [harness, key] { return harness->resultAt(key); };
    opened.fault = std::move(fault);
    QPointer<QDialog> dialog = opened.dialog;
    opened.close = [harness, dialog] { endDialog(dialog, harness->task); };
    return opened;
}

Opened openProduct(double value, const char *fieldName, const char *key)
{
    auto harness = std::make_shared<RecordDialogHarness>();
    Json product = {{"id", "p1"}, {"name", "Blech"}, {"unit_price_net", 12.0}, {"vat_rate", 19.0}};
    // Puts the value under test over the sound default, so the other number stays valid and cannot
    // cause a refusal of its own.
    product[key] = value;
    harness->task = keepResult(openProductDialog(&harness->window, RecordLanguage({}, true), product), harness->result);
    // The fault function is left empty here and set below, because it needs the dialog that this
    // call finds.
    Opened opened = openedRecord(harness, "productDialog", fieldName, "productDialogSave", key, {});
    QPointer<QDialog> dialog = opened.dialog;
    opened.fault = [dialog] {
        auto *error = dialog ? dialog->findChild<QLabel *>(QStringLiteral("productDialogError")) : nullptr;
        // Gives the text only while the label shows. A hidden label may hold text, and that is not
        // a fault the user sees.
        return error && error->isVisible() ? error->text() : QString();
    };
    return opened;
}

Opened openFixedAsset(double value, const char *fieldName, const char *key)
{
    auto harness = std::make_shared<RecordDialogHarness>();
    // A complete and valid asset. One field is then replaced, so a refusal can only come from that
    // one.
    Json asset = {{"id", "a1"},          {"asset_no", "AV-001"},   {"name", "Fräse"},
                  {"acquisition_date", "2026-01-15T00:00:00.000"}, {"acquisition_cost", 5000.0},
                  {"salvage_value", 0.0}, {"useful_life_months", 60}};
    asset[key] = value;
    auto *dialog = new FixedAssetDialog(mervane_shared::AccountingFixedAsset::fromJson(asset), QDate(2026, 3, 1),
                                        RecordLanguage({}, true), harness->ui, harness->fixture.engine.context->log());
    harness->task = keepResult(openLedgerRecordDialog(&harness->window, dialog), harness->result);
    // A bare pointer will do in the fault function, as the stored and close functions of the same
    // Opened own the harness.
    RecordDialogHarness *raw = harness.get();
    return openedRecord(harness, "fixedAssetDialog", fieldName, "fixedAssetDialogSave", key,
                        [raw] { return raw->ui.snacks.isEmpty() ? QString() : raw->ui.snacks.last(); });
}

Opened openPaymentTerm(double value)
{
    // Has its own harness because the result is a PaymentTerm and messages come through a
    // callback, so the JSON harness does not fit.
    struct Harness {
        QWidget window;
        std::shared_ptr<std::optional<mervane_shared::PaymentTerm>> result =
            std::make_shared<std::optional<mervane_shared::PaymentTerm>>();
        QStringList messages;
        QCoro::Task<> task;
    };
    auto harness = std::make_shared<Harness>();
    harness->window.show();
    mervane_shared::PaymentTerm term;
    term.id = QStringLiteral("t1");
    term.name = QStringLiteral("Skonto");
    term.discountPercent = value;
    Harness *raw = harness.get();
    harness->task = keepTerm(showPaymentTermDialog(&harness->window, term,
                                                   [raw](const QString &text) { raw->messages.append(text); }),
                             harness->result);
    Opened opened;
    opened.dialog = waitOpen<QDialog>("paymentTermDialog");
    if (opened.dialog) {
        opened.field = opened.dialog->findChild<QLineEdit *>(QStringLiteral("paymentTermDiscountPercent"));
        opened.save = opened.dialog->findChild<QAbstractButton *>(QStringLiteral("paymentTermDialogSave"));
    }
    opened.stored = [raw]() -> std::optional<double> {
        // Empty both before a save and when the saved term carries no percent.
        return *raw->result ? (**raw->result).discountPercent : std::nullopt;
    };
    // All messages are joined into one text. This row expects an empty fault, so any message at
    // all would make the comparison fail.
    opened.fault = [raw] { return raw->messages.join(u'|'); };
    QPointer<QDialog> dialog = opened.dialog;
    opened.close = [harness, dialog] { endDialog(dialog, harness->task); };
    return opened;
}

// Goes the whole way through the view: load the list, click the row's edit button, change the rate
// in the dialog. The saved number is read from the request sent to the backend, since the view
// returns nothing.
Opened openTaxRate(double value)
{
    struct Harness {
        InvoiceFixture fixture;
        std::unique_ptr<TaxRatesView> view;
    };
    auto harness = std::make_shared<Harness>();
    EngineContext &context = *harness->fixture.engine.context;
    // Sets the language to English, in which the expected fault "Invalid rate" is written.
    context.settings().localeNotifier.setValue(QLocale(QStringLiteral("en")));
    FakeBackend &backend = harness->fixture.backend();
    const Json rates = Json::array({{{"id", "r1"}, {"code", "DE19"}, {"name", "Regel"}, {"rate", value}}});
    // Repeated, so that another load of the list gets an answer too.
    backend.on("GET", "/api/accounting/tax-rates/list", reply(200, Json{{"tax_rates", rates}}).repeated());
    backend.setDefaultReply(reply(200, Json::object()).repeated());
    harness->view = std::make_unique<TaxRatesView>(context);
    harness->view->resize(1100, 600);
    harness->view->show();
    Opened opened;
    // The button belongs to a table row and exists only after the list has loaded, so it is waited
    // for.
    QToolButton *edit = nullptr;
    (void)QTest::qWaitFor([&] { return (edit = harness->view->findChild<QToolButton *>(QStringLiteral("taxRateEdit"))); },
                          10000);
    // Without the button no dialog opens; waitOpen() then runs out and the test reports the
    // missing dialog.
    if (edit)
        QTest::mouseClick(edit, Qt::LeftButton);
    opened.dialog = waitOpen<QDialog>("taxRateDialog");
    if (opened.dialog) {
        opened.field = opened.dialog->findChild<QLineEdit *>(QStringLiteral("taxRateRate"));
        opened.save = opened.dialog->findChild<QAbstractButton *>(QStringLiteral("taxRateDialogConfirm"));
    }
    Harness *raw = harness.get();
    opened.stored = [raw] { return lastSent(raw->fixture.backend(), "tax_rate", "rate"); };
    QPointer<QDialog> dialog = opened.dialog;
    opened.fault = [dialog] {
        auto *error = dialog ? dialog->findChild<QLabel *>(QStringLiteral("taxRateRateError")) : nullptr;
        return error && error->isVisible() ? error->text() : QString();
    };
    opened.close = [harness, dialog] {
        if (dialog && dialog->isVisible())
            dialog->reject();
        // Requests still under way are let finish before the view goes, since their replies are
        // meant for it.
        QTRY_COMPARE(harness->fixture.engine.context->api().callsUnderWay(), 0);
        harness->view.reset();
    };
    return opened;
}

Opened openGpsRadius(double value)
{
    struct Harness {
        InvoiceFixture fixture;
        std::unique_ptr<TimetrackingGpsLocationsViewModel> vm;
        std::unique_ptr<QWidget> window;
    };
    // The members are destroyed from the last to the first: window, view model, fixture. Each can
    // thus rely on those before it to the end.
    auto harness = std::make_shared<Harness>();
    harness->fixture.backend().setDefaultReply(reply(200, Json::object()).repeated());
    harness->vm = std::make_unique<TimetrackingGpsLocationsViewModel>(&harness->fixture.engine.context->api());
    harness->window = std::make_unique<QWidget>();
    harness->window->resize(900, 700);
    harness->window->show();
    // The radius is stored as a whole number. This row is marked as whole, so the tests open it
    // with whole values and the conversion loses nothing.
    const Json location = {{"id", "g1"},         {"company_id", "c1"},           {"name", "Werkstatt"},
                           {"latitude", 52.5},   {"longitude", 13.4},            {"radius_m", qint64(value)},
                           {"active", true}};
    GpsDialogEnvironment env{harness->fixture.clock, &harness->fixture.engine.context->log(), {}, {}, {}};
    // The dialog gets the window as its parent, so dropping the window in `close` takes the dialog
    // along.
    auto *dialog = new GpsLocationUpsertDialog(QStringLiteral("c1"), *harness->vm, env,
                                               mervane_shared::TimeTrackingGpsLocation::fromJson(location),
                                               harness->window.get());
    dialog->show();
    Opened opened;
    opened.dialog = dialog;
    opened.field = dialog->findChild<QLineEdit *>(QStringLiteral("gpsRadius"));
    opened.save = dialog->findChild<QAbstractButton *>(QStringLiteral("gpsSave"));
    Harness *raw = harness.get();
    opened.stored = [raw] { return lastSent(raw->fixture.backend(), "location", "radius_m"); };
    QPointer<QDialog> guard = dialog;
    // Reads the label beside the radius whether or not it is visible, unlike the other rows.
    opened.fault = [guard] {
        auto *check = guard ? guard->findChild<QLabel *>(QStringLiteral("gpsRadiusCheck")) : nullptr;
        return check ? check->text() : QString();
    };
    opened.close = [harness] {
        // The view model and the dialog are still there while the last calls come in; only then is
        // the window dropped.
        QTRY_COMPARE(harness->fixture.engine.context->api().callsUnderWay(), 0);
        harness->window.reset();
    };
    return opened;
}

Opened openEstimate(double value)
{
    struct Harness {
        PlantrailBoardFixture fixture{namedColumns({{"a", "Backlog"}}), maps({boardTask("t1", "a", 1000, "Fräsen")})};
        QCoro::Task<> task;
    };
    auto harness = std::make_shared<Harness>();
    harness->fixture.window->show();
    auto &backend = harness->fixture.engine.backend;
    // One record serves both as the loaded task and as the answer to the update, with the value
    // under test as its estimate.
    const Json task = {{"id", "t1"}, {"name", "Fräsen"}, {"column_id", "a"}, {"estimate_hours", value}};
    // The dialog gathers its content from several routes. Each gets a fitting reply, with empty
    // lists where the content does not matter.
    backend.on("GET", api("plantrail/tasks/get"), reply(200, Json{{"task", task}}).repeated());
    backend.on("GET", api("plantrail/tasks/events/list"), reply(200, Json{{"events", Json::array()}}).repeated());
    backend.on("GET", api("plantrail/tasks/subtasks/list"), reply(200, Json{{"subtasks", Json::array()}}).repeated());
    backend.on("GET", api("plantrail/spaces/members/list"), reply(200, Json{{"members", Json::array()}}).repeated());
    backend.on("GET", api("plantrail/board/tasks"), reply(200, Json{{"tasks", maps({boardTask("t1", "a", 1000, "Fräsen")})}}).repeated());
    backend.on("POST", api("plantrail/tasks/update"), reply(200, Json{{"task", task}}).repeated());
    harness->task = plantrail_task_dialogs::quickEdit(harness->fixture.window.get(), *harness->fixture.engine.context,
                                                      harness->fixture.model(), PlantrailMap(boardTask("t1", "a", 1000, "Fräsen")));
    Opened opened;
    PlantrailTaskQuickEditDialog *dialog = waitOpen<PlantrailTaskQuickEditDialog>("plantrailTaskQuickEditDialog");
    opened.dialog = dialog;
    if (dialog) {
        // The field comes from the form directly and not by object name. It is handed out only
        // after the form is filled, as the loaded details would otherwise overwrite what a test
        // types.
        opened.field = dialog->form()->estimateField();
        opened.save = dialog->findChild<QAbstractButton *>(QStringLiteral("plantrailDialogConfirm"));
        // The details fill the form after their load.
        (void)QTest::qWaitFor([dialog] { return dialog->isFilled(); }, 10000);
    }
    Harness *raw = harness.get();
    // The update carries its fields at the top level of the body, so no record name is given.
    opened.stored = [raw] { return lastSent(raw->fixture.engine.backend, nullptr, "estimate_hours"); };
    QPointer<PlantrailTaskQuickEditDialog> guard = dialog;
    opened.fault = [guard] { return guard ? guard->errorText() : QString(); };
    QPointer<QDialog> closing = dialog;
    opened.close = [harness, closing] { endDialog(closing, harness->task); };
    return opened;
}

/// The error a labelled field shows under itself.
std::function<QString()> labelledFault(QLineEdit *edit)
{
    // Guarded, because the returned function may be called after the field is gone; it then gives
    // an empty text, as it does for a null `edit`.
    QPointer<QLineEdit> field = edit;
    return [field] {
        // Works only for a field whose direct parent is a LabelledField. Any other parent gives an
        // empty text.
        auto *labelled = field ? qobject_cast<LabelledField *>(field->parentWidget()) : nullptr;
        return labelled && labelled->errorLabel()->isVisibleTo(labelled) ? labelled->errorLabel()->text() : QString();
    };
}

// Needs no task: the dialog is shown directly, and its result is read from the object after the
// save.
Opened openPayment(double value, const char *fieldName, const char *key)
{
    Json payment = {{"id", "z1"}, {"direction", "in"}, {"amount", 50.0}, {"currency", "EUR"},
                    {"paid_at", "2026-03-01T00:00:00.000"}};
    // Replaces the amount of 50, or adds a fee to a payment that has none. In the latter case the
    // amount stays valid.
    payment[key] = value;
    auto dialog = std::make_shared<PaymentDialog>(RecordLanguage({}, true), QStringLiteral("Zahlung"),
                                                  mervane_shared::AccountingPaymentDirection::inFlow,
                                                  mervane_shared::AccountingPayment::fromJson(payment),
                                                  QList<mervane_shared::PaymentAccount>{},
                                                  QList<mervane_shared::Supplier>{}, QDate(2026, 3, 1));
    dialog->show();
    Opened opened;
    opened.dialog = dialog.get();
    opened.field = dialog->findChild<QLineEdit *>(QString::fromLatin1(fieldName));
    opened.save = dialog->findChild<QAbstractButton *>(QStringLiteral("paymentDialogSave"));
    PaymentDialog *raw = dialog.get();
    // Compares the text and not the pointers. Settled once here, so the function below need not
    // keep `key`.
    const bool fee = QByteArray(key) == "fee_amount";
    opened.stored = [raw, fee]() -> std::optional<double> {
        // No result means that the save was not accepted.
        if (!raw->result())
            return std::nullopt;
        const std::optional<Json> &amount = fee ? raw->result()->feeAmount : raw->result()->amount;
        return amount && amount->is_number() ? std::optional(amount->get<double>()) : std::nullopt;
    };
    opened.fault = labelledFault(opened.field);
    // This function owns the dialog through the shared pointer. Rejecting closes it, and it is
    // deleted when the Opened goes, so the bare pointer in `stored` stays good until then.
    opened.close = [dialog] { dialog->reject(); };
    return opened;
}

/// A dialog whose result carries the number as JSON at `amount`.
template <typename Dialog>
Opened openAmountDialog(std::shared_ptr<Dialog> dialog, const char *fieldName, const char *saveName)
{
    dialog->show();
    Opened opened;
    opened.dialog = dialog.get();
    // The word `template` is needed because the type of `dialog` depends on the template
    // parameter; without it the "<" would be read as a comparison.
    opened.field = dialog->template findChild<QLineEdit *>(QString::fromLatin1(fieldName));
    opened.save = dialog->template findChild<QAbstractButton *>(QString::fromLatin1(saveName));
    Dialog *raw = dialog.get();
    opened.stored = [raw]() -> std::optional<double> {
        // Checked from the outside in: a result, an amount in it, and a number as that amount.
        if (!raw->result() || !raw->result()->amount || !raw->result()->amount->is_number())
            return std::nullopt;
        return raw->result()->amount->template get<double>();
    };
    opened.fault = labelledFault(opened.field);
    opened.close = [dialog] { dialog->reject(); };
    return opened;
}

Opened openTransfer(double value)
{
    // The account list passed below is empty although the transfer names two accounts. The test is
    // about the amount, which it takes as saved all the same.
    const Json transfer = {{"id", "tr1"}, {"from_payment_account_id", "k1"}, {"to_payment_account_id", "k2"},
                           {"currency", "EUR"}, {"amount", value}, {"value_date", "2026-03-01T00:00:00.000"}};
    return openAmountDialog(std::make_shared<TransferDialog>(RecordLanguage({}, true), QStringLiteral("Umbuchung"),
                                                             mervane_shared::AccountingTransfer::fromJson(transfer),
                                                             QList<mervane_shared::PaymentAccount>{}, QDate(2026, 3, 1)),
                            "transferAmount", "transferDialogSave");
}

Opened openSepaItem(double value)
{
    const Json item = {{"id", "i1"}, {"batch_id", "b1"}, {"currency", "EUR"}, {"amount", value}};
    return openAmountDialog(std::make_shared<SepaItemDialog>(mervane_shared::AccountingSepaBatchItem::fromJson(item),
                                                             QStringLiteral("b1")),
                            "sepaItemAmount", "sepaItemDialogSave");
}

// `member` points at the field of the item under test. The same pointer puts the value in and
// reads it back from the result, so one function serves quantity, price, discount and VAT rate.
Opened openPurchaseLine(double value, const char *fieldName, double mervane_shared::PurchaseDocumentItem::*member)
{
    mervane_shared::PurchaseDocumentItem line;
    line.name = QStringLiteral("Kabel");
    line.*member = value;
    auto dialog = std::make_shared<PurchaseItemDialog>(RecordLanguage({}, true), QList<mervane_shared::AccountingUnit>{},
                                                       line, 1);
    dialog->show();
    Opened opened;
    opened.dialog = dialog.get();
    opened.field = dialog->findChild<QLineEdit *>(QString::fromLatin1(fieldName));
    opened.save = dialog->findChild<QAbstractButton *>(QStringLiteral("purchaseItemSave"));
    PurchaseItemDialog *raw = dialog.get();
    opened.stored = [raw, member]() -> std::optional<double> {
        return raw->result() ? std::optional((*raw->result()).*member) : std::nullopt;
    };
    opened.fault = [raw] {
        auto *error = raw->findChild<QLabel *>(QStringLiteral("purchaseItemError"));
        // The label's state is asked relative to the dialog.
        return error && error->isVisibleTo(raw) ? error->text() : QString();
    };
    opened.close = [dialog] { dialog->reject(); };
    return opened;
}

// The order matters: the enumerators serve as row numbers in the table of object names in
// openPriceListItem(). A new one needs a line at the same place there.
enum class ItemNumber { unitPrice, vatRate, minQuantity };

Opened openPriceListItem(double value, ItemNumber which)
{
    mervane_shared::AccountingPriceListItem item;
    item.id = QStringLiteral("i1");
    item.name = QStringLiteral("Montage");
    // The two numbers not under test get plain valid values, so they cannot be the reason for a
    // refusal.
    item.unitPriceNet = which == ItemNumber::unitPrice ? value : 10.0;
    item.vatRate = which == ItemNumber::vatRate ? value : 19.0;
    item.minQuantity = which == ItemNumber::minQuantity ? value : 1.0;
    auto dialog = std::make_shared<PriceListItemDialog>(item, QList<mervane_shared::AccountingProduct>{},
                                                        QList<mervane_shared::AccountingUnit>{},
                                                        RecordLanguage({}, true), QDate(2026, 3, 1));
    dialog->show();
    // One pair per number, the field and its error label, in the order of ItemNumber.
    const char *names[][2] = {{"priceListItemUnitPrice", "priceListItemUnitPriceError"},
                              {"priceListItemVatRate", "priceListItemVatRateError"},
                              {"priceListItemMinQty", "priceListItemMinQtyError"}};
    const auto [fieldName, errorName] = std::pair{names[int(which)][0], names[int(which)][1]};
    Opened opened;
    opened.dialog = dialog.get();
    opened.field = dialog->findChild<QLineEdit *>(QString::fromLatin1(fieldName));
    opened.save = dialog->findChild<QAbstractButton *>(QStringLiteral("priceListItemSave"));
    PriceListItemDialog *raw = dialog.get();
    opened.stored = [raw, which]() -> std::optional<double> {
        if (!raw->saved())
            return std::nullopt;
        switch (which) {
        case ItemNumber::unitPrice: return raw->saved()->unitPriceNet;
        case ItemNumber::vatRate: return raw->saved()->vatRate;
        case ItemNumber::minQuantity: return raw->saved()->minQuantity;
        }
        // None of the three enumerators gets here; the line gives the function a value on each
        // path.
        return std::nullopt;
    };
    const QString error = QString::fromLatin1(errorName);
    opened.fault = [raw, error] {
        auto *label = raw->findChild<QLabel *>(error);
        return label && label->isVisible() ? label->text() : QString();
    };
    opened.close = [dialog] { dialog->reject(); };
    return opened;
}

/// Every field, by name, with how it takes numbers.
QList<std::pair<QString, FieldRow>> fieldRows()
{
    // The list is built anew on each call. That costs little, because the open functions are
    // stored and not run, so the data functions can walk it without showing a dialog.
    QList<std::pair<QString, FieldRow>> rows;
    // Names must be unique: the tests carry just the name in their data and look the row up by it.
    // Without `shape` the defaults of FieldRow hold: a comma as the point, values below zero, no
    // bounds.
    const auto add = [&rows](const char *name, std::function<Opened(double)> open, const QString &fault,
                             const std::function<void(FieldRow &)> &shape = {}) {
        FieldRow row;
        row.open = std::move(open);
        row.faultText = fault;
        if (shape)
            shape(row);
        rows.append({QString::fromLatin1(name), std::move(row)});
    };
    // Unlike the rows after it, this one does not take a comma, so "12,50" has to be refused here.
    add("VAT rate", openTaxRate, QStringLiteral("Invalid rate"), [](FieldRow &row) { row.comma = false; });
    add("product net price", [](double v) { return openProduct(v, "productDialogPrice", "unit_price_net"); },
        QStringLiteral("Invalid net price"));
    add("product VAT rate", [](double v) { return openProduct(v, "productDialogRate", "vat_rate"); },
        QStringLiteral("Invalid VAT rate"));
    // One message covers the dialog's required fields, so the three asset rows expect the same
    // text whichever number is at fault.
    const QString assetFault = QStringLiteral("Please fill Asset No, Name, Acquisition cost, Life (months).");
    add("fixed asset cost", [](double v) { return openFixedAsset(v, "fixedAssetCost", "acquisition_cost"); },
        assetFault);
    add("fixed asset salvage", [](double v) { return openFixedAsset(v, "fixedAssetSalvage", "salvage_value"); },
        assetFault);
    add("fixed asset life", [](double v) { return openFixedAsset(v, "fixedAssetLife", "useful_life_months"); },
        assetFault, [](FieldRow &row) {
            // Whole months from 1 to 1200. A stored value of 100000 is thus shown, but refused on
            // saving even if untouched.
            row.whole = true;
            row.minimum = 1;
            row.maximum = 1200;
        });
    add("price list item unit price", [](double v) { return openPriceListItem(v, ItemNumber::unitPrice); },
        QStringLiteral("Invalid number"));
    add("price list item VAT rate", [](double v) { return openPriceListItem(v, ItemNumber::vatRate); },
        QStringLiteral("Invalid number"));
    add("price list item min quantity", [](double v) { return openPriceListItem(v, ItemNumber::minQuantity); },
        QStringLiteral("Invalid number"));
    // Amounts with a point only; the server takes a payment above zero and a fee from zero.
    add("payment amount", [](double v) { return openPayment(v, "paymentAmount", "amount"); },
        QStringLiteral("Invalid number"), [](FieldRow &row) {
            row.comma = false;
            row.negative = false;
        });
    add("payment fee", [](double v) { return openPayment(v, "paymentFee", "fee_amount"); },
        QStringLiteral("Invalid number"), [](FieldRow &row) {
            row.comma = false;
            row.negative = false;
        });
    add("transfer amount", openTransfer, QStringLiteral("Invalid number"), [](FieldRow &row) {
        row.comma = false;
        row.negative = false;
    });
    // A payment order carries whole cents from 0.01 to 999,999,999.99.
    add("SEPA item amount", openSepaItem, QStringLiteral("Invalid number"), [](FieldRow &row) {
        row.comma = false;
        row.negative = false;
        // 0.0001 fails here twice, below the minimum and with too many decimals. 123456789.12
        // passes, but with a 7 typed after it there are three decimals and it is refused.
        row.minimum = 0.01;
        row.maximum = 999999999.99;
        row.maxDecimals = 2;
    });
    using mervane_shared::PurchaseDocumentItem;
    // These rows differ from the defaults in the comma alone; values below zero stay allowed, so
    // "-0.5" is taken.
    const auto pointOnly = [](FieldRow &row) { row.comma = false; };
    add("purchase line quantity",
        [](double v) { return openPurchaseLine(v, "purchaseItemQuantity", &PurchaseDocumentItem::quantity); },
        QStringLiteral("Invalid number"), pointOnly);
    add("purchase line price",
        [](double v) { return openPurchaseLine(v, "purchaseItemPrice", &PurchaseDocumentItem::unitPriceNet); },
        QStringLiteral("Invalid number"), pointOnly);
    add("purchase line discount",
        [](double v) { return openPurchaseLine(v, "purchaseItemDiscount", &PurchaseDocumentItem::discountPercent); },
        QStringLiteral("Invalid number"), pointOnly);
    add("purchase line VAT rate",
        [](double v) { return openPurchaseLine(v, "purchaseItemVat", &PurchaseDocumentItem::vatRate); },
        QStringLiteral("Invalid number"), pointOnly);
    // The Part has this dialog refuse an unreadable percent without a message.
    add("payment term discount", openPaymentTerm, QString());
    add("GPS radius", openGpsRadius, QStringLiteral("Ungültiger Radius"), [](FieldRow &row) {
        row.whole = true;
        // No upper bound, so 123456789 is taken; -5 falls below the minimum of 1.
        row.minimum = 1;
    });
    add("estimate hours", openEstimate, QStringLiteral("Estimate hours ist ungültig."), [](FieldRow &row) {
        row.negative = false;
        // The bound itself is taken: 100000 is saved, and one more digit makes it 1000007, which
        // is refused.
        row.maximum = 100000;
    });
    return rows;
}

/// Replaces the field's text by `typed`, key by key.
void typeInto(QLineEdit *field, const QString &typed)
{
    // Works through key events because setText() would pass by a field's validator, and the test
    // is about what a user can type.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
}

} // namespace

// Runs each field of fieldRows() through the same two tests. One starts from a stored value and
// checks showing and saving it, the other types texts and checks that each is taken exactly or
// refused. The expected outcome comes from the row's own description of what it takes.
class TestNumberFields final : public QObject {
    Q_OBJECT

    /// Saves and checks that `expected` was handed on, or that nothing was and the field's
    /// fault is shown with the dialog still open.
    static void saveExpecting(const FieldRow &row, Opened &opened, std::optional<double> expected)
    {
        QVERIFY(opened.save);
        QTest::mouseClick(opened.save, Qt::LeftButton);
        // A taken number may reach the backend only after the click, so it is awaited. If it never
        // comes, the field's fault text is printed as the reason.
        if (expected) {
            QTRY_VERIFY2(opened.stored().has_value(), qPrintable(opened.fault()));
            // QCOMPARE compares doubles with a small relative tolerance, so the last binary digits
            // do not matter.
            QCOMPARE(*opened.stored(), *expected);
            return;
        }
        // A field that refuses silently has an empty text here, which matches at once. For it, the
        // two checks below carry the proof: the dialog is still open and nothing was handed on.
        QTRY_COMPARE(opened.fault(), row.faultText);
        QVERIFY(opened.dialog && opened.dialog->isVisible());
        QVERIFY(!opened.stored());
    }

private Q_SLOTS:
    void showsPlainAndReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        for (const auto &[name, row] : fieldRows()) {
            // Large and very small values show whether a field falls into exponent notation: with
            // the usual six digits, 1000000 would read "1e+06". The negative value tests the sign,
            // and whole-number fields get no fractions.
            const QList<double> values = row.whole ? QList<double>{100000, 1000000, 123456789, -5}
                                                   : QList<double>{100000, 1000000, 0.0001, 123456789.12, -0.5};
            // Four decimals keep the tag of 0.0001 apart from zero.
            for (const double value : values)
                QTest::addRow("%s %s", qPrintable(name), qPrintable(QString::number(value, 'f', 4))) << name << value;
        }
    }
    // The stored value is shown in plain digits, saved untouched it stays the same value, and a
    // digit typed after it stores what the field then shows; beyond a bound both are refused.
    void showsPlainAndReadsBack()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        // The test data holds only the name, as a row with its functions is no simple column type.
        // The row is found again by that name.
        FieldRow row;
        for (const auto &[rowName, candidate] : fieldRows())
            if (rowName == name)
                row = candidate;

        Opened opened = row.open(value);
        QVERIFY(opened.dialog && opened.field);
        const QString shown = opened.field->text();
        // An optional minus, digits, and at most one point with digits after it. Grouping,
        // exponents and a comma all fail, also in fields that accept a comma when typed.
        static const QRegularExpression plain(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
        QVERIFY2(plain.match(shown).hasMatch(), qPrintable(shown));
        const qsizetype point = shown.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(shown.size() - point - 1);
        // The shown text may be rounded, but by no more than half a unit of its last place: with
        // two decimals 0.005, with four 0.00005. The tiny factor leaves room for an exact half
        // that binary rounding pushes over.
        QVERIFY2(std::fabs(shown.toDouble() - value) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9), qPrintable(shown));
        // Saved untouched, the exact stored value is expected and not the rounded one on display.
        // If it breaks the row's own bounds, the save has to be refused.
        saveExpecting(row, opened, row.takes(value) ? std::optional(value) : std::nullopt);
        // Closed before the failure check below, so the dialog and its task are ended even if the
        // save went wrong.
        opened.close();
        // A failed check inside saveExpecting() leaves that helper only, so it has to be asked for
        // here.
        if (QTest::currentTestFailed())
            return;

        // Opened a second time from the same value, because a successful save has closed the first
        // dialog.
        Opened again = row.open(value);
        QVERIFY(again.dialog && again.field);
        again.field->setFocus();
        // The cursor goes to the end, so the 7 is appended and not put in place of selected text:
        // "100000" becomes "1000007" and "-0.5" becomes "-0.57".
        QTest::keyClick(again.field, Qt::Key_End);
        QTest::keyClick(again.field, Qt::Key_7);
        const QString typed = again.field->text();
        // The key must arrive and the field must not reformat its text while it is being edited.
        QCOMPARE(typed, shown + u'7');
        const double read = typed.toDouble();
        // Now the shown text counts, since it was edited. If the display was rounded, the new
        // number follows the rounded digits plus the 7.
        saveExpecting(row, again, row.takes(read) ? std::optional(read) : std::nullopt);
        again.close();
    }

    void takesAsTypedOrRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value");
        for (const auto &[name, row] : fieldRows()) {
            // `value` counts only when `taken` is true; the refused texts pass 0 to fill the
            // column.
            const auto add = [&](const char *typed, bool taken, double value) {
                QTest::addRow("%s %s", qPrintable(name), typed) << name << QString::fromUtf8(typed) << taken << value;
            };
            // A fraction with a comma needs both: a field that reads the comma as its point and
            // one that is not limited to whole numbers.
            const bool decimals = row.comma && !row.whole;
            add("12,50", decimals, 12.5);
            // The row's own bounds are asked as well, so a field with a minimum above 0.12 would
            // expect a refusal.
            add("0,12", decimals && row.takes(0.12), 0.12);
            add("-0.5", !row.whole && row.takes(-0.5), -0.5);
            // Refused in each row: a point and a comma together could be read as 1.23456 or
            // 1234.56, and guessing would store another amount.
            add("1.234,56", false, 0);
            add("zwei", false, 0);
            add("1e9x", false, 0);
            // A plain conversion would read this as 100000, so the fields have to turn exponents
            // away themselves.
            add("1e5", false, 0);
        }
    }
    // What is typed is taken as typed or refused with the field's text, never read as another
    // amount.
    void takesAsTypedOrRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, value);
        FieldRow row;
        for (const auto &[rowName, candidate] : fieldRows())
            if (rowName == name)
                row = candidate;
        // 3 is whole, above each minimum and below each maximum, so the dialog opens valid in each
        // row and the typed text alone decides.
        Opened opened = row.open(3);
        QVERIFY(opened.dialog && opened.field);
        typeInto(opened.field, typed);
        // No key may be swallowed. If the field dropped the comma of "12,50", the save would hand
        // on 1250 without a word.
        QCOMPARE(opened.field->text(), typed);
        saveExpecting(row, opened, taken ? std::optional(value) : std::nullopt);
        opened.close();
    }
};

} // namespace tst_number_fields

// The class sits in a named namespace, so its name is written in full here.
QTEST_MAIN(tst_number_fields::TestNumberFields)
#include "tst_number_fields.moc"
