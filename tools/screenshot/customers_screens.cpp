/*
 * Builds the customer list and the dialogs opened around customers, fed by canned replies per
 * request path. Each screen has a build step that signs in with its replies and prepares the
 * window; the dialog screens add a second step that opens the dialog once that is done. The ids
 * tie the data together: customer k1, the templates t1 to t3 and the price lists p1 to p3 are
 * named in the replies and again in the values handed to the dialogs. An id changed in one place
 * has to be changed in the other.
 */
#include "tools/screenshot/customers_screens.h"

#include "tools/screenshot/screen_reply_server.h"

#include "api/backend_endpoints.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/dialog_host.h"
#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/customers/assign_price_list_dialog.h"
#include "views/desktop/accounting/customers/customer_create_dialog.h"
#include "views/desktop/accounting/customers/desktop_customers_content.h"

#include <nlohmann/json.hpp>

#include <QtWidgets/QComboBox>
#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

// The rows differ in what they lack, to show how the list copes: k3 has no phone, k4 is a private
// person with first and last name but no email, and k5 has nothing but its id and type, so neither
// a number nor a name.
OJson customerList()
{
    return OJson::array({
        {{"id", "k1"}, {"customer_no", 10001}, {"customer_type", "company"}, {"company_name", "Bäckerei Schulze GmbH"},
         {"email", "info@baeckerei-schulze.example"}, {"phone", "+49 30 4455660"}},
        {{"id", "k2"}, {"customer_no", 10002}, {"customer_type", "company"}, {"company_name", "Praxis Dr. Weber"},
         {"email", "praxis@dr-weber.example"}, {"phone", "+49 30 7788990"}},
        {{"id", "k3"}, {"customer_no", 10003}, {"customer_type", "company"}, {"company_name", "Autohaus Krüger KG"},
         {"email", "service@autohaus-krueger.example"}},
        {{"id", "k4"}, {"customer_no", 10005}, {"customer_type", "private"}, {"first_name", "Lena"},
         {"last_name", "Fischer"}, {"phone", "+49 151 2345678"}},
        {{"id", "k5"}, {"customer_type", "company"}},
    });
}

// Wraps the list in an object with one key, the form the replies here have: keyed("customers",
// list) gives {"customers": [...]}.
QByteArray keyed(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// Pairs of request path and reply body for the lookups behind the dialogs.
QList<std::pair<QByteArray, QByteArray>> dialogBodies()
{
    // One active invoice template, one inactive (t2) and one for offers, so a choice by document
    // type or by active state has something to leave out.
    const OJson templates = OJson::array({{{"id", "t1"}, {"name", "Standard Rechnung"}, {"doc_type", "invoice"}},
                                          {{"id", "t2"}, {"name", "Rechnung alt"}, {"doc_type", "invoice"}, {"active", false}},
                                          {{"id", "t3"}, {"name", "Angebot"}, {"doc_type", "offer"}}});
    const OJson lists = OJson::array({{{"id", "p1"}, {"name", "Standard 2026"}, {"active", true}},
                                      {{"id", "p2"}, {"name", "Stammkunden"}, {"active", true}},
                                      {{"id", "p3"}, {"name", "Aktion Frühjahr"}, {"active", false}}});
    // The assignments name their price list by id only, so p1 and p2 must exist in the list above.
    // p2 has no valid_to and is open-ended, p1 ends on 2026-12-31, and the inactive p3 is not
    // assigned.
    const OJson assigned = OJson::array(
        {{{"price_list_id", "p2"}, {"is_default", true}, {"valid_from", "2026-01-01"}},
         {{"price_list_id", "p1"}, {"is_default", false}, {"valid_from", "2026-01-01"}, {"valid_to", "2026-12-31"}}});
    return {{"/api/accounting/document-templates/list", keyed("document_templates", templates)},
            {"/api/accounting/price-lists/customer/list", keyed("assignments", assigned)},
            {"/api/accounting/price-lists/list", keyed("price_lists", lists)}};
}

// Signs in before the content is created, so the replies are in place when it loads. addWidget
// makes the window the parent of the content, which therefore needs no other owner.
void buildList(EngineContext &context, QWidget &window, QByteArray body)
{
    signInWithReplies(context, {{"/api/accounting/customers/list", std::move(body)}}, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopCustomersContent(context, true));
}

void buildBackdrop(EngineContext &context, QWidget &window)
{
    buildList(context, window, keyed("customers", customerList()));
}

// Opens the dialog for an existing customer. The id and the main fields repeat row k1 of
// customerList, and the customer is handed over ready-made.
void openEditDialog(EngineContext &context, QWidget &window)
{
    mervane_shared::Customer customer;
    customer.id = QStringLiteral("k1");
    customer.customerType = mervane_shared::CustomerType::company;
    customer.companyName = QStringLiteral("Bäckerei Schulze GmbH");
    customer.email = QStringLiteral("info@baeckerei-schulze.example");
    customer.phone = QStringLiteral("+49 30 4455660");
    customer.vatId = QStringLiteral("DE123456789");
    customer.paymentTermsDays = 14;
    // The invoice assignment points to the existing template t1. The offer assignment points to an
    // id that no template in dialogBodies has, which shows an assignment whose template no longer
    // exists.
    customer.documentTemplateAssignments = QList<mervane_shared::CustomerDocumentTemplateAssignment>{
        {QStringLiteral("invoice"), QStringLiteral("t1")}, {QStringLiteral("offer"), QStringLiteral("gone")}};
    auto *dialog = new CustomerCreateDialog(context, QStringLiteral("c1"), QStringLiteral("k1"), customer);
    DialogHost::open(&window, dialog, false);
    if (auto *section = dialog->findChild<CollapsibleSection *>())
        section->setExpanded(true);
    // The sections sit below the master data: show them.
    QTimer::singleShot(400, dialog, [dialog] {
        // The maximum is read only when the timer fires, because the scroll range depends on the
        // laid-out content and would be too short before the expanded section has its height. The
        // dialog is the timer's context, so nothing runs if it is destroyed earlier.
        if (auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("customerDialogScroll")))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

void openPrivateDialog(EngineContext &context, QWidget &window)
{
    auto *dialog = new CustomerCreateDialog(context, QStringLiteral("c1"), std::nullopt, std::nullopt);
    DialogHost::open(&window, dialog, false);
    auto *type = dialog->findChild<QComboBox *>(QStringLiteral("customerTypeChoice"));
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user. It
    // is emitted by hand on the next line, so that whatever the dialog ties to that signal runs as
    // well.
    type->setCurrentIndex(1);
    Q_EMIT type->activated(1);
    // The names are filled in after the switch to the second customer type, the same order in
    // which a user would do it.
    dialog->findChild<QLineEdit *>(QStringLiteral("customerFirstName"))->setText(QStringLiteral("Paul"));
    dialog->findChild<QLineEdit *>(QStringLiteral("customerLastName"))->setText(QStringLiteral("Neumann"));
}

void openAssignDialog(EngineContext &context, QWidget &window)
{
    mervane_shared::AccountingPriceList standard, regulars;
    standard.id = QStringLiteral("p1");
    standard.name = QStringLiteral("Standard 2026");
    regulars.id = QStringLiteral("p2");
    regulars.name = QStringLiteral("Stammkunden");
    // The localizations are fetched through a callback on each use; it holds the context by
    // reference, so the context has to outlive it.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    auto *dialog = new AssignPriceListDialog({standard, regulars}, language);
    DialogHost::open(&window, dialog, false);
    // A fixed start date, set after opening, keeps the picture independent of the current day.
    dialog->validFrom()->setDate(QDate(2026, 1, 1));
}

} // namespace

QList<Screen> customersScreens()
{
    return {
        {QStringLiteral("customers-list"), &buildBackdrop, {}},
        {QStringLiteral("customers-empty"),
         [](EngineContext &c, QWidget &w) { buildList(c, w, QByteArrayLiteral(R"({"customers": []})")); }, {}},
        {QStringLiteral("customers-error"), [](EngineContext &c, QWidget &w) { buildList(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("customer-dialog-edit"),
         [](EngineContext &c, QWidget &w) {
             auto bodies = dialogBodies();
             // The edit screen answers the customer list as well, on top of the lookups that the
             // dialog screens share.
             bodies.append({"/api/accounting/customers/list", keyed("customers", customerList())});
             signInWithReplies(c, bodies, w);
             // The window gets an empty layout and no list, so nothing but the dialog is shown.
             new QVBoxLayout(&w);
         },
         &openEditDialog, 1200},
        {QStringLiteral("customer-dialog-private"),
         [](EngineContext &c, QWidget &w) {
             signInWithReplies(c, dialogBodies(), w);
             new QVBoxLayout(&w);
         },
         &openPrivateDialog},
        {QStringLiteral("customer-assign-dialog"),
         [](EngineContext &c, QWidget &w) {
             signInWithReplies(c, dialogBodies(), w);
             new QVBoxLayout(&w);
         },
         &openAssignDialog},
    };
}

} // namespace palvero::screenshot
