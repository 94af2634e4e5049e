/*
 * Describes the screens of the journals page and the chart of accounts: filled, empty, failed and
 * with a dialog. Both pages go through one templated builder that differs only in page type, path
 * and reply body. The dialog steps don't build a dialog themselves; after a short delay they emit
 * the signal of the page's list layout that asks for one, so the page opens it with its own data.
 */
#include "tools/screenshot/ledger_lists_screens.h"

#include "tools/screenshot/screen_reply_server.h"
#include "views/desktop/accounting/ledger/journals_desktop.h"
#include "views/desktop/accounting/ledger/ledger_accounts_desktop.h"
#include "views/desktop/accounting/ledger/ledger_list_layout.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

using OJson = nlohmann::ordered_json;

namespace {

// The braces hold one pair that starts with a string, which nlohmann reads as an object: key
// "journals" gives {"journals": [...]}. The list is moved in, not copied by the caller.
QByteArray ledgerListKeyed(const char *key, OJson list)
{
    return QByteArray::fromStdString(OJson{{key, std::move(list)}}.dump());
}

// ALLG comes first and is therefore row 0, the one openJournalDialog edits. ALT is the only
// inactive journal.
QByteArray ledgerJournals()
{
    return ledgerListKeyed(
        "journals", OJson::array({{{"id", "j1"}, {"code", "ALLG"}, {"name", "Allgemein"}, {"active", true}, {"is_default", true}},
                                  {{"id", "j2"}, {"code", "BANK"}, {"name", "Bank"}, {"active", true}},
                                  {{"id", "j3"}, {"code", "KASSE"}, {"name", "Kasse"}, {"active", true}},
                                  {{"id", "j4"}, {"code", "ALT"}, {"name", "Altbestand 2024"}, {"active", false}}}));
}

// The numbers are not in order: 0800 follows 1776 and 8300 follows 8400. An ordered list on screen
// would thus come from the page and not from the reply.
QByteArray ledgerAccounts()
{
    OJson list = OJson::array();
    const char *rows[][3] = {{"1000", "Kasse", "asset"},         {"1200", "Bank", "asset"},
                             {"1400", "Forderungen aus Lieferungen und Leistungen", "asset"},
                             {"1576", "Abziehbare Vorsteuer 19 %", "asset"},
                             {"1600", "Verbindlichkeiten aus Lieferungen und Leistungen", "liability"},
                             {"1776", "Umsatzsteuer 19 %", "liability"}, {"0800", "Gezeichnetes Kapital", "equity"},
                             {"8400", "Erlöse 19 % USt", "revenue"},      {"8300", "Erlöse 7 % USt", "revenue"},
                             {"3400", "Wareneingang 19 % Vorsteuer", "expense"},
                             {"4120", "Gehälter", "expense"},             {"4210", "Miete", "expense"}};
    int id = 0;
    // The counter is raised before use, so the twelve rows get the ids a1 to a12. The inactive
    // account is added after the loop with a99, clear of that range.
    for (const auto &row : rows)
        list.push_back({{"id", "a" + std::to_string(++id)}, {"account_no", row[0]}, {"name", row[1]},
                        {"account_type", row[2]}, {"active", true}});
    list.push_back({{"id", "a99"}, {"account_no", "4500"}, {"name", "Fahrzeugkosten (alt)"}, {"account_type", "expense"},
                    {"active", false}});
    return ledgerListKeyed("ledger_accounts", std::move(list));
}

// Page must be a widget that can be built from the context and a bool. The reply is registered
// before the page exists, and the layout then hands the page to the window.
template <typename Page>
void buildLedgerList(EngineContext &context, QWidget &window, const char *path, QByteArray body)
{
    signInWithReplies(context, {{path, std::move(body)}}, window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Page(context, true));
}

void buildJournals(EngineContext &context, QWidget &window, QByteArray body)
{
    buildLedgerList<DesktopJournalsContent>(context, window, "/api/accounting/journals/list", std::move(body));
}

void buildAccounts(EngineContext &context, QWidget &window, QByteArray body)
{
    buildLedgerList<DesktopLedgerAccountsContent>(context, window, "/api/accounting/ledger-accounts/list",
                                                  std::move(body));
}

// The 300 ms delay is fixed and not tied to the load, so the first row has to be in by then. With
// the page as context the timer does nothing once the page is destroyed.
void openJournalDialog(EngineContext &, QWidget &window)
{
    auto *page = window.findChild<DesktopJournalsContent *>();
    QTimer::singleShot(300, page, [page] { Q_EMIT page->listLayout().editRequested(0); });
}

// Asks for a new account, so unlike the journal step it refers to no row.
void openNewAccountDialog(EngineContext &, QWidget &window)
{
    auto *page = window.findChild<DesktopLedgerAccountsContent *>();
    QTimer::singleShot(300, page, [page] { Q_EMIT page->listLayout().newRequested(); });
}

} // namespace

// The empty screens get a valid reply with an empty array, the error screens the bare word FAIL,
// which isn't JSON. The dialog screens use the filled lists, since editing needs a first row.
QList<Screen> ledgerListsScreens()
{
    return {
        {QStringLiteral("journals"), [](EngineContext &c, QWidget &w) { buildJournals(c, w, ledgerJournals()); }, {}},
        {QStringLiteral("journals-empty"),
         [](EngineContext &c, QWidget &w) { buildJournals(c, w, QByteArrayLiteral(R"({"journals": []})")); }, {}},
        {QStringLiteral("journals-error"), [](EngineContext &c, QWidget &w) { buildJournals(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("journal-dialog"), [](EngineContext &c, QWidget &w) { buildJournals(c, w, ledgerJournals()); },
         &openJournalDialog, 900},
        {QStringLiteral("chart-of-accounts"), [](EngineContext &c, QWidget &w) { buildAccounts(c, w, ledgerAccounts()); }, {}},
        {QStringLiteral("ledger-account-dialog"), [](EngineContext &c, QWidget &w) { buildAccounts(c, w, ledgerAccounts()); },
         &openNewAccountDialog, 900},
        {QStringLiteral("chart-of-accounts-empty"),
         [](EngineContext &c, QWidget &w) { buildAccounts(c, w, QByteArrayLiteral(R"({"ledger_accounts": []})")); }, {}},
        {QStringLiteral("chart-of-accounts-error"),
         [](EngineContext &c, QWidget &w) { buildAccounts(c, w, QByteArrayLiteral("FAIL")); }, {}},
    };
}

} // namespace palvero::screenshot
