/*
 * Describes two screens of the journal lines browser and three of the opening balances, with
 * canned replies in place of real books. Each page has one builder, shared by its plain and dialog
 * screens, and the steps that open a dialog find the page in the window the builder filled. Both
 * steps have to wait for the page's data but do so differently: the lines step polls with a timer,
 * the balances step listens for the state's change signal.
 */
#include "tools/screenshot/ledger_books_screens.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/journal_lines/journal_lines_desktop.h"
#include "views/desktop/accounting/opening_balances/opening_balance_dialog.h"
#include "views/desktop/accounting/opening_balances/opening_balances_desktop.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace ledger_books_shots {

using OJson = nlohmann::ordered_json;

// j3 is inactive but still used by line l4, so a lookup limited to active journals would miss it.
QByteArray booksJournalsBody()
{
    const OJson list = OJson::array({{{"id", "j1"}, {"code", "ALLG"}, {"name", "Allgemein"}, {"is_default", true}},
                                     {{"id", "j2"}, {"code", "BANK"}, {"name", "Bank"}},
                                     {{"id", "j3"}, {"code", "ALT"}, {"name", "Altbestand 2024"}, {"active", false}}});
    return QByteArray::fromStdString(OJson{{"journals", list}}.dump());
}

// Account numbers are strings, which keeps the leading zero of 0800 and 0860. The balance dialog
// takes its accounts from this list by way of the page.
QByteArray booksAccountsBody()
{
    const OJson list = OJson::array({{{"account_no", "0800"}, {"name", "Gezeichnetes Kapital"}},
                                     {{"account_no", "0860"}, {"name", "Gewinnvortrag vor Verwendung"}},
                                     {{"account_no", "1000"}, {"name", "Kasse"}},
                                     {{"account_no", "1200"}, {"name", "Bank"}},
                                     {{"account_no", "1400"}, {"name", "Forderungen aus Lieferungen und Leistungen"}},
                                     {{"account_no", "4520"}, {"name", "Kfz-Versicherungen"}, {"active", false}}});
    return QByteArray::fromStdString(OJson{{"ledger_accounts", list}}.dump());
}

// The rows differ on purpose in shape: l3 has a long text and both cost fields, l4 gives its
// credit as a string instead of a number, and l5 lacks entry id, credit and text and names a
// journal that isn't in the list. Order counts too, because openEntry asks for the third row, l3,
// which belongs to the entry e2 that entryBody returns.
QByteArray linesBody()
{
    const OJson list = OJson::array(
        {{{"id", "l1"}, {"entry_id", "e3"}, {"entry_date", "2026-02-25"}, {"journal_id", "j2"}, {"account_no", "4120"},
          {"debit", 3800}, {"credit", 0}, {"cost_center", "KST-VER"}, {"booking_text", "Gehälter Februar"}},
         {{"id", "l2"}, {"entry_id", "e3"}, {"entry_date", "2026-02-25"}, {"journal_id", "j2"}, {"account_no", "1200"},
          {"debit", 0}, {"credit", 3800}, {"booking_text", "Überweisung"}},
         {{"id", "l3"}, {"entry_id", "e2"}, {"entry_date", "2026-02-10"}, {"journal_id", "j1"}, {"account_no", "3400"},
          {"debit", 1000.5}, {"credit", 0}, {"cost_center", "KST-WER"}, {"cost_unit", "P-2024-02"},
          {"booking_text", "Material für die Küchenlinie der Bäckerei Schulze, Lieferung vom 9. Februar mit Nachlieferung"}},
         {{"id", "l4"}, {"entry_id", "e2"}, {"entry_date", "2026-02-10"}, {"journal_id", "j3"}, {"account_no", "1600"},
          {"debit", 0}, {"credit", "1190.60"}, {"booking_text", "Lieferant"}},
         {{"id", "l5"}, {"entry_date", "2026-02-01"}, {"journal_id", "j-gone"}, {"account_no", "1000"}, {"debit", 12.5}}});
    return QByteArray::fromStdString(OJson{{"lines", list}}.dump());
}

// The entry balances: 1000.5 plus 190.1 debit equals 1190.6 credit. The id must stay e2 to match
// the line that openEntry picks.
QByteArray entryBody()
{
    const OJson body = {
        {"entry", {{"id", "e2"}, {"entry_date", "2026-02-10"}, {"journal_id", "j1"}, {"description", "Materialeinkauf"}}},
        {"lines", OJson::array({{{"account_no", "3400"}, {"debit", 1000.5}, {"credit", 0}, {"booking_text", "Material"}},
                                {{"account_no", "1576"}, {"debit", 190.1}, {"credit", 0}, {"booking_text", "VSt 19 %"}},
                                {{"account_no", "1600"}, {"debit", 0}, {"credit", 1190.6}, {"booking_text", "Lieferant"}}})}};
    return QByteArray::fromStdString(body.dump());
}

// Serves both line screens, so the reply for a single entry is registered even where no later step
// opens one.
void buildLines(EngineContext &context, QWidget &window)
{
    signInWithReplies(context,
                      {{"/api/accounting/journals/list", booksJournalsBody()},
                       {"/api/accounting/journal-lines/list", linesBody()},
                       {"/api/accounting/journal-entries/get", entryBody()}},
                      window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopJournalLinesContent(context, true));
}

// Polls the page every 50 ms until its lines are in. The timer is a child of the page and the page
// is the connection's context, so both end with the page.
void openEntry(EngineContext &context, QWidget &window)
{
    auto *page = window.findChild<DesktopJournalLinesContent *>();
    // The lines are on their way: open the entry once they are shown.
    auto *poll = new QTimer(page);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, page, [poll, page, &context] {
        // Index 2 is valid only from three lines on; with two or fewer the next tick looks again.
        // A reply with fewer than three lines would keep the timer running.
        if (page->state().lines().size() <= 2)
            return;
        // Stopped at once because deleteLater only takes effect back in the event loop; another
        // tick before that would open the entry twice.
        poll->stop();
        poll->deleteLater();
        // Counted from zero, so this is the third line.
        fireAndForget(page->showEntry(2), context.log(), QStringLiteral("Screenshot entry"));
    });
    poll->start();
}

// Only the newer balance has a note; ob1 leaves the field out altogether.
QByteArray balancesBody()
{
    const OJson list = OJson::array(
        {{{"id", "ob2"}, {"fiscal_year", 2026}, {"as_of", "2026-01-01"}, {"note", "Saldenvortrag aus dem Vorjahr"}},
         {{"id", "ob1"}, {"fiscal_year", 2025}, {"as_of", "2025-01-01"}}});
    return QByteArray::fromStdString(OJson{{"opening_balances", list}}.dump());
}

// The accounts reply is needed for the dialog as well: openBalanceDialog doesn't open anything
// while the page has no accounts.
void buildBalances(EngineContext &context, QWidget &window)
{
    signInWithReplies(context,
                      {{"/api/accounting/ledger-accounts/list", booksAccountsBody()},
                       {"/api/accounting/opening-balances/list", balancesBody()}},
                      window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopOpeningBalancesContent(context, true));
}

// Amounts stay text as in an input field. Without a cost center the line gets an empty string.
OpeningBalanceEditableLine balanceLine(const char *account, const char *debit, const char *credit,
                                       const char *costCenter = "")
{
    OpeningBalanceEditableLine line;
    line.accountNo = QString::fromUtf8(account);
    line.debit = QString::fromUtf8(debit);
    line.credit = QString::fromUtf8(credit);
    line.costCenter = QString::fromUtf8(costCenter);
    return line;
}

// Debits are 24850 + 8330 = 33180. Balanced, the credits are 25000 + 8180 = 33180; otherwise 25000
// + 8100 = 33100, which leaves 80 open. Account 9999 isn't in booksAccountsBody, so one line has a
// number without a matching account.
void showBalanceDialog(DesktopOpeningBalancesContent *page, QWidget &window, bool balanced)
{
    OpeningBalanceDialogInput input;
    // The flag also picks the mode: the balanced shot edits an existing balance, the unbalanced
    // one doesn't.
    input.editing = balanced;
    input.accounts = page->state().accounts();
    input.form.fiscalYear = QStringLiteral("2026");
    input.form.asOf = QDate(2026, 1, 1);
    input.form.note = QStringLiteral("Saldenvortrag aus dem Vorjahr");
    input.form.lines = {balanceLine("1200", "24850", "0"), balanceLine("1400", "8330,00", "0", "KST-WER"),
                        balanceLine("0800", "0", "25000"), balanceLine("9999", "0", balanced ? "8180" : "8100")};
    DialogHost::open(&window, new OpeningBalanceDialog(std::move(input)), false);
}

// Opens at once if the page is idle and has accounts, else waits for a change that brings it
// there. The builder must have run before, as the page is used without a check.
void openBalanceDialog(QWidget &window, bool balanced)
{
    auto *page = window.findChild<DesktopOpeningBalancesContent *>();
    if (!page->state().busy() && !page->state().accounts().isEmpty()) {
        showBalanceDialog(page, window, balanced);
        return;
    }
    // The accounts are still on their way: open the dialog once the page has them.
    auto *once = new QObject(page);
    // The helper object is the connection's context, so deleting it ends the connection while the
    // page and its state live on.
    QObject::connect(&page->state(), &ChangeNotifier::changed, once, [once, page, &window, balanced] {
        // The state can report changes before the load is done; those are passed over and the
        // connection stays.
        if (page->state().busy() || page->state().accounts().isEmpty())
            return;
        once->deleteLater();
        // Opens the dialog from the event loop, after the change signal has returned to its
        // sender, and not in the middle of the page's own update. If the page is gone by then, the
        // call is dropped.
        QTimer::singleShot(0, page, [page, &window, balanced] { showBalanceDialog(page, window, balanced); });
    });
}

} // namespace ledger_books_shots

QList<Screen> ledgerBooksScreens()
{
    using namespace ledger_books_shots;
    return {
        {QStringLiteral("journal-lines"), buildLines, {}},
        {QStringLiteral("journal-lines-entry"), buildLines, openEntry, 800},
        {QStringLiteral("opening-balances"), buildBalances, {}},
        {QStringLiteral("opening-balance-dialog-balanced"), buildBalances,
         [](EngineContext &, QWidget &w) { openBalanceDialog(w, true); }},
        {QStringLiteral("opening-balance-dialog-unbalanced"), buildBalances,
         [](EngineContext &, QWidget &w) { openBalanceDialog(w, false); }},
    };
}

} // namespace palvero::screenshot
