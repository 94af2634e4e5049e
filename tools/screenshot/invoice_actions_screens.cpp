/*
 * Shows the invoice preview and the steps of finalizing an invoice from the list. The build step
 * signs in with canned replies, and the second step starts the real coroutine flow without waiting
 * for it, so the picture shows the point at which the flow has come to rest. Which point that is
 * depends on two things: whether the question is answered by ConfirmingUi or left open by the
 * desktop UI, and which reply the finalize request gets. Both steps use invoice i1, and the
 * figures of the draft and of its list row have to agree.
 */
#include "tools/screenshot/invoice_actions_screens.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tools/screenshot/screen_reply_server.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/invoice_action_flows.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/invoices/invoice_page_actions.h"
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

/// Says yes to the question, so a flow gets to its later dialogs.
class ConfirmingUi final : public AccountingUi {
public:
    // Apart from confirm, every call goes on to a real desktop UI on the same anchor, so progress,
    // notices and pickers look as they do in the application.
    ConfirmingUi(EngineContext &context, QWidget *anchor) : _inner(context, anchor) {}
    // Finishes at once without showing a dialog; the four texts are ignored.
    QCoro::Task<bool> confirm(QString, QString, QString, QString) override { co_return true; }
    ProgressHandle showProgress(QString message) override { return _inner.showProgress(message); }
    void closeProgress(ProgressHandle handle) override { _inner.closeProgress(handle); }
    void snack(QString text) override { _inner.snack(text); }
    // Returns the inner task as it is. This function is no coroutine itself, so the inner call
    // gets its arguments directly.
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial) override { return _inner.pickDate(initial); }
    QCoro::Task<std::optional<QString>> saveFile(QByteArray bytes, QString name, QList<engine::FileTypeGroup> types) override
    {
        return _inner.saveFile(std::move(bytes), std::move(name), std::move(types));
    }
    QCoro::Task<std::optional<QVariant>> push(PageFactory page) override { return _inner.push(std::move(page)); }
    QCoro::Task<std::optional<int>> choose(QString title, QString message, QStringList choices) override
    {
        return _inner.choose(std::move(title), std::move(message), std::move(choices));
    }

private:
    // Held by value, so it lives exactly as long as the wrapper that the flow shares.
    DesktopAccountingUi _inner;
};

// Used for the session and again for the preview call, so both show the same sender.
mervane_shared::Company actionsCompany()
{
    mervane_shared::Company company = screenCompany();
    company.companyAddress = QStringLiteral("Werkstraße 4, 04109 Leipzig");
    company.companyEmail = QStringLiteral("buero@hoffmann-werkstatt.example");
    company.vatId = QStringLiteral("DE298765432");
    return company;
}

// The sign-in shared by the screens here: it fixes the company and the JSON error body, and leaves
// only the replies to the caller.
void signInForActions(EngineContext &context, QList<std::pair<QByteArray, QByteArray>> bodies, QWidget &window)
{
    signInWithReplies(context, std::move(bodies), window, actionsCompany(),
                      QByteArrayLiteral(R"({"error":"Internal Server Error"})"));
}

QByteArray draftInvoice()
{
    OJson items = OJson::array({{{"position", 1}, {"name", "Hebebühne Inspektion"}, {"quantity", 3}, {"unit", "h"},
                                 {"unit_price_net", 92.5}, {"vat_rate", 19}, {"line_net", 277.5}, {"line_tax", 52.73},
                                 {"line_gross", 330.23}},
                                {{"position", 2}, {"name", "Ersatzteil Dichtung"}, {"quantity", 4}, {"unit", "Stk"},
                                 {"unit_price_net", 12.49}, {"discount_percent", 10}, {"vat_rate", 19}, {"line_net", 44.96},
                                 {"line_tax", 8.54}, {"line_gross", 53.5}}});
    // The totals are the sums of the rounded lines: 277.50 + 44.96 = 322.46 net, 52.73 + 8.54 =
    // 61.27 tax, 383.73 gross. customer_id k1 and payment_account_id p1 must match the ids in
    // buildPreview's replies. A draft has no number yet, so that key is left out.
    const OJson invoice = {{"id", "i1"}, {"status", "draft"}, {"customer_id", "k1"}, {"buyer_name", "Autohaus Krüger KG"},
                           {"language", "de-DE"}, {"issued_date", "2026-03-18"}, {"due_date", "2026-04-01"},
                           {"title", "Rechnung"}, {"subject", "Ihre Rechnung"}, {"payment_account_id", "p1"},
                           {"total_net", 322.46}, {"total_tax", 61.27}, {"total_gross", 383.73}, {"items", items}};
    return QByteArray::fromStdString(invoice.dump());
}

// failing replaces only the invoice reply; customer, templates and payment accounts still answer
// normally, so the failure comes from the invoice alone.
void buildPreview(EngineContext &context, QWidget &window, bool failing)
{
    const OJson customer = {{"id", "k1"}, {"email", "service@autohaus-krueger.example"}};
    const OJson accounts = {{"payment_accounts", OJson::array({{{"id", "p1"}, {"method", "bank_transfer"},
                                                                 {"iban", "DE02120300000000202051"},
                                                                 {"bank_name", "Sparkasse Leipzig"}}})}};
    signInForActions(context,
                     {{"/api/accounting/invoices/get", failing ? QByteArray("FAIL") : draftInvoice()},
                      {"/api/accounting/customers/get", QByteArray::fromStdString(customer.dump())},
                      {"/api/accounting/document-templates/list", R"({"document_templates": []})"},
                      {"/api/accounting/payment-accounts/list", QByteArray::fromStdString(accounts.dump())}},
                     window);
    new QVBoxLayout(&window);
}

// Needs the replies set up by buildPreview. The UI is a shared pointer because the coroutine goes
// on after this function has returned. The number is passed separately, as the draft has none.
void openPreview(EngineContext &context, QWidget &window)
{
    auto ui = std::make_shared<DesktopAccountingUi>(context, &window);
    fireAndForget(InvoicePreviewDialog::openFor(context, ui, &window, QStringLiteral("i1"), actionsCompany(),
                                                QStringLiteral("RE-2026-000013")),
                  context.log(), QStringLiteral("Preview screenshot"));
}

// The list holds one draft, with the same id, buyer, date and gross total as draftInvoice.
// finalizeReply is what sets the finalize screens apart on the request side.
void buildFinalizeList(EngineContext &context, QWidget &window, const char *finalizeReply)
{
    const OJson row = {{"id", "i1"}, {"status", "draft"}, {"buyer_name", "Autohaus Krüger KG"},
                       {"issued_date", "2026-03-18"}, {"total_gross", 383.73}};
    const OJson list = {{"invoices", OJson::array({row})}, {"next_cursor", nullptr}};
    signInForActions(context,
                     {{"/api/accounting/invoices/list", QByteArray::fromStdString(list.dump())},
                      {"/api/accounting/invoices/finalize", QByteArray(finalizeReply)}},
                     window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopInvoicesContent(context, true));
}

// The list's finalize flow, kept alive by the window, up to the dialog the screen shows.
void startFinalize(EngineContext &context, QWidget &window, bool confirming)
{
    // The two shared pointer types are unrelated to each other, so ?: finds no common type by
    // itself. Casting one side to the base pointer lets the other convert.
    std::shared_ptr<AccountingUi> ui = confirming ? std::shared_ptr<AccountingUi>(std::make_shared<ConfirmingUi>(context, &window))
                                                  : std::make_shared<DesktopAccountingUi>(context, &window);
    auto flows = makeInvoiceActionFlows(context, ui, &window);
    // The flows are passed as a parameter, not captured. A coroutine copies its parameters into
    // its own frame, while captures stay in the lambda object, which is gone at the end of this
    // statement although the coroutine may still be suspended. The copy keeps the flows alive
    // until finalizeFromList ends.
    fireAndForget(
        [](std::shared_ptr<InvoiceActionFlows> held) -> QCoro::Task<> {
            co_await held->finalizeFromList(QStringLiteral("i1"), InvoiceFinalizeAction::confirmClose);
        }(flows),
        context.log(), QStringLiteral("Finalize screenshot"));
}

} // namespace

// The three finalize screens stop at successive points. With confirming false the flow waits at
// the question; with true and the HOLD reply it gets past it and stays at the progress; with true
// and a JSON reply it runs through to the notice.
QList<Screen> invoiceActionsScreens()
{
    return {
        {QStringLiteral("invoice-preview"), [](EngineContext &c, QWidget &w) { buildPreview(c, w, false); }, &openPreview,
         1500},
        {QStringLiteral("invoice-preview-failed"), [](EngineContext &c, QWidget &w) { buildPreview(c, w, true); },
         &openPreview},
        {QStringLiteral("invoice-finalize-confirm"),
         [](EngineContext &c, QWidget &w) { buildFinalizeList(c, w, "HOLD"); },
         [](EngineContext &c, QWidget &w) { startFinalize(c, w, false); }},
        {QStringLiteral("invoice-finalize-progress"),
         [](EngineContext &c, QWidget &w) { buildFinalizeList(c, w, "HOLD"); },
         [](EngineContext &c, QWidget &w) { startFinalize(c, w, true); }},
        {QStringLiteral("invoice-finalized-notice"),
         [](EngineContext &c, QWidget &w) {
             // The reply repeats the row's id i1 and gives the final status together with the
             // number the invoice receives.
             buildFinalizeList(c, w, R"({"id": "i1", "status": "final", "number": "RE-2026-000013"})");
         },
         [](EngineContext &c, QWidget &w) { startFinalize(c, w, true); }},
    };
}

} // namespace palvero::screenshot
