/*
 * Describes five screens of the journal entry page, all fed from canned JSON replies. A builder
 * registers the replies first and then puts the page into the window, so the page loads from them.
 * For the dialog screens a second step looks the page up in that same window, waits for its
 * journals and accounts and opens an entry dialog over it. The dialog's form is filled here by
 * hand and not read from a listed entry.
 */
#include "tools/screenshot/journal_entries_screens.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "views/desktop/accounting/ledger/entry_dialog.h"
#include "views/desktop/accounting/ledger/journal_entries_desktop.h"

#include <nlohmann/json.hpp>

#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace journal_entries_shots {

using OJson = nlohmann::ordered_json;

// The ids are what the other data hangs on: entriesBody refers to j1, j2 and j3, and openDialog
// preselects j2.
QByteArray journalsBody()
{
    const OJson list = OJson::array({{{"id", "j1"}, {"code", "ALG"}, {"name", "Allgemein"}, {"is_default", true}},
                                     {{"id", "j2"}, {"code", "BNK"}, {"name", "Bank"}},
                                     {{"id", "j3"}, {"code", "KAS"}, {"name", "Kasse"}}});
    return QByteArray::fromStdString(OJson{{"journals", list}}.dump());
}

// The dialog lines book on 4210 and 1200, so both have to stay in this list. 4980 is the only
// inactive account, and no line uses it.
QByteArray accountsBody()
{
    const OJson list = OJson::array({{{"account_no", "1000"}, {"name", "Kasse"}},
                                     {{"account_no", "1200"}, {"name", "Bank"}},
                                     {{"account_no", "4210"}, {"name", "Miete"}},
                                     {{"account_no", "4980"}, {"name", "Sonstiger Bedarf"}, {"active", false}}});
    return QByteArray::fromStdString(OJson{{"ledger_accounts", list}}.dump());
}

// Newest entry first. e2 points to journal j-old, which journalsBody doesn't hold, so its journal
// can't be looked up. e1 is the only row with an export time.
QByteArray entriesBody()
{
    const OJson list = OJson::array(
        {{{"id", "e4"}, {"entry_date", "2026-02-27"}, {"journal_id", "j2"}, {"description", "Miete Werkstatt Februar"}},
         {{"id", "e3"}, {"entry_date", "2026-02-12"}, {"journal_id", "j3"}, {"description", "Büromaterial bar"}},
         {{"id", "e2"}, {"entry_date", "2026-02-03"}, {"journal_id", "j-old"}, {"description", "Umbuchung Altjournal"}},
         {{"id", "e1"}, {"entry_date", "2026-01-30"}, {"journal_id", "j1"}, {"description", "Miete Werkstatt Januar"},
          {"exported_at", "2026-02-01T09:00:00Z"}}});
    return QByteArray::fromStdString(OJson{{"entries", list}}.dump());
}

// The replies must be registered before the page is created. Adding the page to the window's
// layout also makes it a child of the window, which is how openDialog finds it.
void buildPage(EngineContext &context, QWidget &window, QByteArray entries)
{
    signInWithReplies(context,
                      {{"/api/accounting/journals/list", journalsBody()},
                       {"/api/accounting/ledger-accounts/list", accountsBody()},
                       {"/api/accounting/journal-entries/list", std::move(entries)}},
                      window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopJournalEntriesContent(context, true));
}

// Amounts stay text, so the dialog receives them exactly as written here, with or without
// decimals.
EditableLine shotLine(const char *account, const char *debit, const char *credit, const char *text)
{
    EditableLine line;
    line.accountNo = QString::fromUtf8(account);
    line.debit = QString::fromUtf8(debit);
    line.credit = QString::fromUtf8(credit);
    line.bookingText = QString::fromUtf8(text);
    return line;
}

// Needs a window filled by buildPage. Until both lists have rows it calls itself again every 20 ms
// without a limit, so neither reply may be an empty list. The window is the timer's context: once
// it is destroyed, a pending retry is dropped.
void openDialog(EngineContext &context, QWidget &window, bool balanced)
{
    auto *page = window.findChild<DesktopJournalEntriesContent *>();
    // The dialog takes the page's journals and accounts as they are: wait for the page's load.
    if (page->state().journals().isEmpty() || page->state().accounts().isEmpty()) {
        QTimer::singleShot(20, &window, [&context, &window, balanced] { openDialog(context, window, balanced); });
        return;
    }
    EntryDialogInput input;
    input.journals = page->state().journals();
    input.accounts = page->state().accounts();
    input.state.form.date = QDate(2026, 2, 27);
    input.state.form.journalId = QStringLiteral("j2");
    input.state.form.description = QStringLiteral("Miete Werkstatt Februar");
    // Balanced, 1450 debit meets 1450,00 credit, the same amount written with a decimal comma.
    // Unbalanced, the credit is 1405 and 45 is left over.
    input.state.form.lines = {shotLine("4210", "1450", "0", "Miete Februar"),
                              shotLine("1200", "0", balanced ? "1450,00" : "1405", "Überweisung Vermieter")};
    // The advanced part is open only in the unbalanced shot, so the two screens show both states.
    input.state.advancedOpen = !balanced;
    input.state.form.sourceType = QStringLiteral("bank_import");
    DialogHost::open(&window, new EntryDialog(std::move(input)), false);
}

} // namespace journal_entries_shots

// The second member of a row fills the window, the third acts on the page already in it; empty
// braces mean there is no such step.
QList<Screen> journalEntriesScreens()
{
    using namespace journal_entries_shots;
    return {
        {QStringLiteral("journal-entries"), [](EngineContext &c, QWidget &w) { buildPage(c, w, entriesBody()); }, {}},
        {QStringLiteral("journal-entries-empty"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, QByteArrayLiteral(R"({"entries": []})")); }, {}},
        {QStringLiteral("journal-entries-error"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, QByteArrayLiteral("FAIL")); }, {}},
        {QStringLiteral("journal-entry-dialog-balanced"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, entriesBody()); },
         [](EngineContext &c, QWidget &w) { openDialog(c, w, true); }},
        {QStringLiteral("journal-entry-dialog-unbalanced"),
         [](EngineContext &c, QWidget &w) { buildPage(c, w, entriesBody()); },
         [](EngineContext &c, QWidget &w) { openDialog(c, w, false); }},
    };
}

} // namespace palvero::screenshot
