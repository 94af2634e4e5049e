/*
 * Drives the payments and bank transaction pages, and the dialogs they open, against a scripted
 * backend. It checks the requests sent, the texts shown and the values a dialog hands back. Pages
 * load asynchronously, so a test waits for rows or requests before it acts, and drops the recorded
 * requests when it wants to count just what follows. Dialog tests mostly skip the page: they fill
 * fields found by object name, call save() or create(), then read result() and the message under
 * the field. The fixture behind backend() and context() is rebuilt around each test run, so no
 * scripted reply or request carries over.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/dialog_host.h"
#include "toolkit/spinner.h"
#include "viewmodels/accounting/payments/bank_transaction_table_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/payments/account_filter_header.h"
#include "views/desktop/accounting/payments/bank_transaction_dialog.h"
#include "views/desktop/accounting/payments/desktop_bank_transactions_content.h"
#include "views/desktop/accounting/payments/desktop_payments_content.h"
#include "views/desktop/accounting/payments/payment_account_dialog.h"
#include "views/desktop/accounting/payments/payment_dialog.h"
#include "views/desktop/accounting/payments/payment_form_widgets.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"
#include "views/desktop/accounting/payments/supplier_payment_allocations_dialog.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>

namespace tst_payment_flow_pages {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingBankTransaction;
using mervane_shared::AccountingPayment;
using mervane_shared::AccountingPaymentDirection;
using mervane_shared::PaymentAccount;
using mervane_shared::Supplier;

} // namespace tst_payment_flow_pages
// The macro specialises a template of the global namespace, so the test namespace is closed before
// it and opened again after it. Without the declaration the direction could not be a column type
// for QTest::addColumn and QFETCH in paymentDialogFieldsAndFeeMessage.
Q_DECLARE_METATYPE(tst_payment_flow_pages::AccountingPaymentDirection)
namespace tst_payment_flow_pages {

namespace {

// The paths carry no query: replies are scripted under them, and a test that checks a full request
// target appends the query itself.
const QByteArray kAccounts = "/api/accounting/payment-accounts/list";
const QByteArray kSuppliers = "/api/accounting/suppliers/list";
const QByteArray kPayments = "/api/accounting/payments/list";
const QByteArray kBank = "/api/accounting/bank-transactions/list";

Json accountList()
{
    return {{"payment_accounts", Json::array({{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Hausbank"}},
                                              {{"id", "a2"}, {"method", "cash"}, {"name", "Barkasse"}}})}};
}

Json supplierList()
{
    return {{"suppliers", Json::array({{{"id", "s1"}, {"company_name", "Stahlhandel Nord GmbH"}}})}};
}

// p1 names a supplier by id and p2 has just a counterparty name. That difference decides whether
// an outgoing row offers the allocations button, and p1's name can be shown only by looking s1 up
// in the supplier list.
Json paymentList()
{
    return {{"payments", Json::array({{{"id", "p1"}, {"supplier_id", "s1"}, {"amount", 1000.0}, {"direction", "out"}},
                                      {{"id", "p2"}, {"counterparty_name", "Immobilien Vogt"}, {"amount", 850}, {"direction", "out"}}})}};
}

// Gives null when no child of that type has the name. Tests use the null as an answer too, to show
// that a dialog has left a field out.
template <typename Widget>
Widget *named(QWidget *root, const char *name)
{
    return root->findChild<Widget *>(QString::fromLatin1(name));
}

// Reads the message from the LabelledField that directly holds the input. isVisibleTo() is needed
// because most of these dialogs are not shown, and isVisible() would then be false for a label
// that is switched on. An empty result means no message, but also an input whose parent is no
// LabelledField.
QString errorOf(QWidget *input)
{
    auto *field = qobject_cast<LabelledField *>(input->parentWidget());
    return field && field->errorLabel()->isVisibleTo(field) ? field->errorLabel()->text() : QString();
}

} // namespace

/// Opens `dialog` over a window too low for its form: its actions must stand below the form,
/// which scrolls beside its bar; on a tall window the whole form shows without a bar.
void checkDialogScrollsOnALowWindow(QDialog *dialog, const char *confirmName)
{
    QWidget window;
    window.resize(900, 340);
    window.show();
    // Sizes and positions are settled by the layouts once the window is really on screen, so
    // nothing is measured before. A failed check here leaves this helper and not its caller, which
    // goes on with its next dialog.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DialogHost::open(&window, dialog);
    QTRY_VERIFY(dialog->isVisible());
    auto *scroll = dialog->findChild<QScrollArea *>();
    auto *confirm = dialog->findChild<QPushButton *>(QString::fromLatin1(confirmName));
    QVERIFY(scroll && confirm);
    // geometry() is given in the parent's coordinates, so this comparison counts on the dialog
    // lying inside the window and not being a window of its own.
    QTRY_VERIFY(window.rect().contains(dialog->geometry()));
    // The button and the scroll area may have different parents, so both are mapped to the dialog
    // before their heights are compared: the button's top must not lie above the scroll area's
    // lower edge.
    QTRY_VERIFY2(confirm->mapTo(dialog, QPoint()).y() >= scroll->mapTo(dialog, QPoint()).y() + scroll->height(),
                 confirmName);
    // A maximum above zero means the form is taller than the viewport, so there is something to
    // scroll.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The vertical bar takes its width from the viewport. The form has to shrink with it, or its
    // right edge would be cut off or need sideways scrolling.
    QTRY_VERIFY(scroll->viewport()->width() >= scroll->widget()->width());
    // The same open dialog is given more room, so this also covers its following a window that
    // changes size.
    window.resize(1400, 1200);
    QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QTRY_VERIFY(window.rect().contains(dialog->geometry()));
}

// Qt Test calls the private slots one by one, and a slot ending in _data supplies the rows for the
// slot with the same name. init() and cleanup() run around each row as well, so rows share no
// state.
class TestPaymentFlowPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    // Both accessors look through _fixture, so they may be used only between init() and cleanup().
    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    RecordLanguage language() const
    {
        // The strings are fetched through the fixture whenever the language is asked for them, not
        // copied here. A dialog built with it must therefore not ask for texts once cleanup() has
        // dropped the fixture.
        return RecordLanguage([this]() -> const AppLocalizations & { return _fixture->engine.context->localizations(); }, false);
    }
    /// Lets what the page queued so far run: a zero timer of ours fires after the ones it
    /// started before, and the calls it sent come back to their callers.
    void settle()
    {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // The timer comes before the count of calls because a queued step may itself send a
        // request. Counting first could see zero calls while that request was still to be started.
        // Tests call this before claiming that nothing was sent.
        QTRY_VERIFY(!turn.isActive());
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        backend().on("GET", kAccounts, reply(200, accountList()));
        backend().on("GET", kSuppliers, reply(200, supplierList()));
        backend().on("GET", kPayments, reply(200, paymentList()));
        // The bank list starts empty, which lets the bank page show its empty text first. The test
        // that needs rows scripts another reply later.
        backend().on("GET", kBank, reply(200, Json{{"bank_transactions", Json::array()}}));
    }
    // The pages are locals of the test slot and have gone by now, so they do not outlive the
    // context they were built on.
    void cleanup() { _fixture.reset(); }

    // Below 900 px the title stands alone and the filter takes the header's width; from 900 px
    // everything shares one row with a 260 px filter.
    void headerSwitchesAtNineHundredPixels_data()
    {
        QTest::addColumn<bool>("bank");
        QTest::newRow("payments") << false;
        QTest::newRow("bank transactions") << true;
    }
    void headerSwitchesAtNineHundredPixels()
    {
        QFETCH(bool, bank);
        // The header is fetched while the concrete page type is known, since QWidget has no such
        // method. The pointer stays good because page owns the widget the header belongs to.
        std::unique_ptr<QWidget> page;
        AccountFilterHeader *header = nullptr;
        if (bank) {
            auto *content = new DesktopBankTransactionsContent(context(), true);
            header = &content->header();
            page.reset(content);
        } else {
            auto *content = new DesktopPaymentsContent(context(), true, QStringLiteral("Zahlungsausgänge"),
                                                       AccountingPaymentDirection::outFlow);
            header = &content->header();
            page.reset(content);
        }
        // The header is 32 px narrower than the page, as the wait after it confirms: a page of 931
        // px gives a header of 899 px, one below the switch.
        page->resize(899 + 32, 600);
        page->show();
        QTRY_COMPARE(header->width(), 899);
        QTRY_VERIFY(!header->isWide());
        QTRY_COMPARE(header->filterField()->width(), 899);
        // The filter's position is mapped to the header so that it compares with the title's
        // geometry. QRect::bottom() is the last row inside the rectangle: a title at 0 with height
        // 30 has bottom 29, so the filter must start at 41 or lower.
        QTRY_VERIFY2(header->filterField()->mapTo(header, QPoint()).y() >= header->title()->geometry().bottom() + 12,
                     qPrintable(QStringLiteral("filter at %1, title %2..%3, header height %4")
                                    .arg(header->filterField()->mapTo(header, QPoint()).y())
                                    .arg(header->title()->geometry().top())
                                    .arg(header->title()->geometry().bottom())
                                    .arg(header->height())));

        // The same page grows by one pixel of header width, so the layout has to switch live and
        // not just when it is built.
        page->resize(900 + 32, 600);
        QTRY_COMPARE(header->width(), 900);
        QTRY_VERIFY(header->isWide());
        QTRY_COMPARE(header->filterField()->width(), AccountFilterHeader::kFilterWidth);
        const QRect title = header->title()->geometry();
        const QRect filter = QRect(header->filterField()->mapTo(header, QPoint()), header->filterField()->size());
        // One row means standing to the right and overlapping in height, not sharing a top edge. A
        // title at 10 to 39 beside a filter at 0 to 49 passes.
        QVERIFY(filter.left() > title.right());
        QVERIFY(filter.top() < title.bottom() && filter.bottom() > title.top());
    }

    // Lookups come first (accounts, then suppliers); choosing an account reloads with it after
    // the limit, and "All accounts" drops it again.
    void filterChoiceReloadsWithTheAccount()
    {
        DesktopPaymentsContent page(context(), true, QStringLiteral("Zahlungsausgänge"), AccountingPaymentDirection::outFlow);
        page.show();
        // Two rows mean the payments reply has been taken in, so the whole first load is on record
        // when the paths are collected.
        QTRY_COMPARE(page.frame().table()->model()->rowCount(), 2);
        QList<QByteArray> paths;
        for (const RecordedRequest &request : backend().requests())
            paths.append(request.path());
        QCOMPARE(paths, QList<QByteArray>({kAccounts, kSuppliers, kPayments}));
        QCOMPARE(backend().lastRequest().target, QByteArray(kPayments + "?company_id=c1&direction=out&limit=200"));
        // The payment p1 carries just the id s1, so this name must come from the supplier list.
        // That is why the lookups have to be there before the payments are shown.
        QCOMPARE(page.frame().table()->model()->index(0, DesktopPaymentsContent::counterpartyColumn).data().toString(),
                 QStringLiteral("Stahlhandel Nord GmbH"));

        QComboBox *filter = page.header().filter();
        QCOMPARE(filter->count(), 3);
        QCOMPARE(filter->itemText(0), QStringLiteral("All accounts"));
        QCOMPARE(page.header().filterCaption()->text(), QStringLiteral("Filter account"));
        // From here the request counts start at zero: one after the first choice, two after the
        // second.
        backend().takeRequests();
        // Emitting activated() does what a user's choice would announce, but does not move the
        // combo box by itself. The next check therefore shows that the page sets the index. Index
        // 2 is a2, since "All accounts" takes index 0.
        filter->activated(2);
        QCOMPARE(filter->currentIndex(), 2);
        QTRY_COMPARE(backend().requests().size(), 1);
        QCOMPARE(backend().lastRequest().target,
                 QByteArray(kPayments + "?company_id=c1&direction=out&limit=200&payment_account_id=a2"));
        // The first reload must be over before the next choice, so that the two requests cannot
        // overlap and the count stays clear.
        QTRY_VERIFY(!page.controller().loading());
        filter->activated(0);
        QTRY_COMPARE(backend().requests().size(), 2);
        QCOMPARE(backend().lastRequest().target, QByteArray(kPayments + "?company_id=c1&direction=out&limit=200"));

        // A new title from the screen only changes the header.
        QTRY_VERIFY(!page.controller().loading());
        page.setProperty("title", QStringLiteral("Payments Out"));
        QCOMPARE(page.header().title()->text(), QStringLiteral("Payments Out"));
        // A reload would start from the event loop, so comparing the count at once would pass even
        // if one had been queued.
        settle();
        QCOMPARE(backend().requests().size(), 2);
    }

    // The link button opens the supplier's allocations with the three ids and reloads nothing after.
    void allocationsOpenForSupplierRowsOnly()
    {
        DesktopPaymentsContent page(context(), true, QStringLiteral("Zahlungsausgänge"), AccountingPaymentDirection::outFlow);
        QStringList opened;
        // Takes the place of the real dialog: it notes the three ids and finishes at once, so the
        // page goes on as if the dialog had been closed.
        page.setAllocationsDialog([&opened](QString company, QString payment, QString supplier) -> QCoro::Task<> {
            opened.append(company + u'/' + payment + u'/' + supplier);
            co_return;
        });
        page.show();
        QTableView *table = page.frame().table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        // visualRect() answers in the viewport's coordinates, the same ones the mouse click
        // further down is given in.
        const QRect supplierRow = table->visualRect(table->model()->index(0, DesktopPaymentsContent::actionsColumn));
        const QRect plainRow = table->visualRect(table->model()->index(1, DesktopPaymentsContent::actionsColumn));
        // Slot 0 holds a different action per row: allocations for p1, which has a supplier, and
        // edit for p2, which has none.
        QCOMPARE(page.actions().actionAt(0, supplierRow, RowActionsDelegate::buttonRect(supplierRow, 0).center()),
                 std::optional(RowActionsDelegate::Action::allocations));
        QCOMPARE(page.actions().actionAt(1, plainRow, RowActionsDelegate::buttonRect(plainRow, 0).center()),
                 std::optional(RowActionsDelegate::Action::edit));

        backend().takeRequests();
        // Item views receive their mouse events on the viewport, so the click goes there and not
        // to the table.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, RowActionsDelegate::buttonRect(supplierRow, 0).center());
        QTRY_COMPARE(opened, QStringList({"c1/p1/s1"}));
        // Closing the allocations must not reload the list. settle() gives a reload the chance to
        // show up before the record is found empty.
        settle();
        QVERIFY(backend().requests().isEmpty());

        // The lists are scripted once more for the second page, which does its own first load.
        backend().on("GET", kAccounts, reply(200, accountList()));
        backend().on("GET", kSuppliers, reply(200, supplierList()));
        backend().on("GET", kPayments, reply(200, paymentList()));
        DesktopPaymentsContent incoming(context(), true, QStringLiteral("Zahlungseingänge"), AccountingPaymentDirection::inFlow);
        incoming.show();
        QTRY_COMPARE(incoming.frame().table()->model()->rowCount(), 2);
        // The row is p1 again, with its supplier id, yet slot 0 is now edit: for incoming payments
        // the supplier does not bring the allocations button.
        const QRect row = incoming.frame().table()->visualRect(incoming.frame().table()->model()->index(0, DesktopPaymentsContent::actionsColumn));
        QCOMPARE(incoming.actions().actionAt(0, row, RowActionsDelegate::buttonRect(row, 0).center()),
                 std::optional(RowActionsDelegate::Action::edit));
        // Just the wording is checked here; the page has two rows at this point.
        QVERIFY(incoming.frame().emptyLabel()->text() == QStringLiteral("No payments"));
    }

    // The fee that does not read stops the save under its field; the direction picks the fields.
    void paymentDialogFieldsAndFeeMessage_data()
    {
        QTest::addColumn<AccountingPaymentDirection>("direction");
        QTest::newRow("out") << AccountingPaymentDirection::outFlow;
        QTest::newRow("in") << AccountingPaymentDirection::inFlow;
    }
    void paymentDialogFieldsAndFeeMessage()
    {
        QFETCH(AccountingPaymentDirection, direction);
        const bool outgoing = direction == AccountingPaymentDirection::outFlow;
        // Neither s-gone nor a-gone is among the choices given to the dialog, as when the records
        // were removed after the payment was made. The boxes then have nothing to select, but
        // saving must not lose the ids.
        const std::optional<AccountingPayment> existing = AccountingPayment::fromJson(
            {{"id", "p1"}, {"supplier_id", "s-gone"}, {"payment_account_id", "a-gone"}, {"amount", 5}, {"currency", "EUR"},
             {"paid_at", "2026-02-01T00:00:00.000"}});
        PaymentDialog dialog(language(), QStringLiteral("Zahlung bearbeiten"), direction, existing,
                             {*PaymentAccount::fromJson({{"id", "a1"}, {"name", "Hausbank"}})},
                             {*Supplier::fromJson({{"id", "s1"}, {"company_name", "Stahlhandel Nord GmbH"}})}, QDate(2026, 3, 1));
        auto *supplier = named<QComboBox>(&dialog, "paymentSupplier");
        // A null pointer is the expected answer for the field of the other direction: supplier for
        // outgoing, customer id for incoming.
        QCOMPARE(supplier != nullptr, outgoing);
        QCOMPARE(named<QLineEdit>(&dialog, "paymentCustomerId") != nullptr, !outgoing);
        if (supplier)
            QCOMPARE(supplier->currentIndex(), -1);
        QCOMPARE(named<QComboBox>(&dialog, "paymentAccount")->currentIndex(), -1);

        auto *fee = named<QLineEdit>(&dialog, "paymentFee");
        fee->setText(QStringLiteral("abc"));
        dialog.save();
        QVERIFY(!dialog.result());
        QCOMPARE(errorOf(fee), QStringLiteral("Invalid number"));
        // Correcting the field and saving again must clear the old message and give a result, so a
        // refused save leaves the dialog usable.
        fee->setText(QStringLiteral("1.5"));
        dialog.save();
        QVERIFY(dialog.result());
        QCOMPARE(errorOf(fee), QString());
        // The account id survives although the box shows no selection. The supplier id survives
        // just for an outgoing payment; an incoming one drops it, having no field for it.
        QCOMPARE(dialog.result()->paymentAccountId, std::optional<QString>(QStringLiteral("a-gone")));
        QCOMPARE(dialog.result()->supplierId, outgoing ? std::optional<QString>(QStringLiteral("s-gone")) : std::nullopt);
    }

    void newPaymentDialogShowsItsDefaults()
    {
        // The date handed in stands for today, so the expected text does not depend on the day the
        // test runs.
        PaymentDialog dialog(language(), QStringLiteral("Zahlung hinzufügen"), AccountingPaymentDirection::outFlow, std::nullopt,
                             {}, {}, QDate(2026, 3, 1));
        QCOMPARE(named<QLineEdit>(&dialog, "paymentPaidAt")->text(), QStringLiteral("2026-03-01"));
        QCOMPARE(named<QLineEdit>(&dialog, "paymentCurrency")->text(), QStringLiteral("EUR"));
        // With no suppliers and no accounts to offer, both boxes still show a text of their own
        // and do not stand blank.
        QCOMPARE(named<QComboBox>(&dialog, "paymentSupplier")->currentText(), QStringLiteral("Supplier (optional)"));
        QCOMPARE(named<QComboBox>(&dialog, "paymentAccount")->currentText(), QStringLiteral("—"));
        // An amount left empty is reported as missing, which is a different message from the one
        // for an amount that cannot be read.
        dialog.save();
        QCOMPARE(errorOf(named<QLineEdit>(&dialog, "paymentAmount")), QStringLiteral("Required"));
    }

    void paymentAmountIsTakenAsTypedOrNamedWrong_data()
    {
        // "wire" is the amount as it is written into the request. An empty one marks a text that
        // must be refused.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("wire");
        // A decimal comma is refused and not guessed at, since reading 71,40 as 71 or 7140 would
        // change the amount unnoticed.
        QTest::newRow("comma") << "71,40" << "";
        QTest::newRow("grouped") << "1.234,56" << "";
        QTest::newRow("word") << "zwei" << "";
        // The text starts with a readable number, so a reader that stops at the first odd
        // character would accept it. The whole text has to be a number.
        QTest::newRow("exponent and garbage") << "1e9x" << "";
        QTest::newRow("cents") << "71.40" << "71.4";
        QTest::newRow("large") << "123456789.12" << "123456789.12";
        // A whole amount goes out without a decimal point: 100000 and not 100000.0.
        QTest::newRow("whole") << "100000" << "100000";
    }
    void paymentAmountIsTakenAsTypedOrNamedWrong()
    {
        QFETCH(QString, typed);
        QFETCH(QString, wire);
        PaymentDialog dialog(language(), QStringLiteral("Zahlung hinzufügen"), AccountingPaymentDirection::inFlow, std::nullopt,
                             {}, {}, QDate(2026, 3, 1));
        auto *amount = named<QLineEdit>(&dialog, "paymentAmount");
        // Keys are typed one by one because setText() would pass by a validator on the field, and
        // then the test would not show what a user can enter.
        QTest::keyClicks(amount, typed);
        dialog.save();
        if (wire.isEmpty()) {
            QVERIFY(!dialog.result());
            QCOMPARE(errorOf(amount), QStringLiteral("Invalid number"));
            return;
        }
        QVERIFY(dialog.result());
        QCOMPARE(errorOf(amount), QString());
        // The amount is kept as a JSON value, so its dump is the very text that would be sent:
        // 71.40 becomes 71.4, and 123456789.12 keeps all its digits.
        QCOMPARE(QString::fromStdString(dialog.result()->amount->dump()), wire);
    }

    void dialogsScrollOnALowWindow()
    {
        checkDialogScrollsOnALowWindow(new PaymentDialog(language(), QStringLiteral("Zahlung hinzufügen"),
                                                         AccountingPaymentDirection::inFlow, std::nullopt, {}, {},
                                                         QDate(2026, 3, 1)),
                                       "paymentDialogSave");
        checkDialogScrollsOnALowWindow(new BankTransactionDialog(language(), {}, QDate(2026, 3, 1)),
                                       "bankTransactionDialogCreate");
        checkDialogScrollsOnALowWindow(new PaymentAccountDialog(std::nullopt, std::nullopt, true), "paymentAccountDialogSave");
    }

    // The statement line dialog: no account is a required field; unreadable values say so.
    void bankDialogChecks()
    {
        BankTransactionDialog empty(language(), {}, QDate(2026, 3, 1));
        // The amount is filled in so that the missing account is what stops the dialog.
        named<QLineEdit>(&empty, "bankTransactionAmount")->setText(QStringLiteral("1"));
        empty.create();
        QVERIFY(!empty.result());
        QCOMPARE(errorOf(named<QComboBox>(&empty, "bankTransactionAccount")), QStringLiteral("Required"));
        QCOMPARE(named<QPushButton>(&empty, "bankTransactionDialogCreate")->text(), QStringLiteral("Create"));

        BankTransactionDialog dialog(language(), {*PaymentAccount::fromJson({{"id", "a1"}, {"name", "Hausbank"}})}, QDate(2026, 3, 1));
        // Index 0 is already the first account, as the a1 in the final JSON shows; the box has no
        // leading entry for "none".
        named<QComboBox>(&dialog, "bankTransactionAccount")->activated(0);
        named<QLineEdit>(&dialog, "bankTransactionAmount")->setText(QStringLiteral("12,50"));
        dialog.create();
        QVERIFY(!dialog.result());
        QCOMPARE(errorOf(named<QLineEdit>(&dialog, "bankTransactionAmount")), QStringLiteral("Invalid number"));
        // The negative amount is fine, while the date and the balance are both wrong. One create()
        // must mark both fields and not stop at the first.
        named<QLineEdit>(&dialog, "bankTransactionAmount")->setText(QStringLiteral("-12.5"));
        named<QLineEdit>(&dialog, "bankTransactionValueDate")->setText(QStringLiteral("x"));
        named<QLineEdit>(&dialog, "bankTransactionRunningBalance")->setText(QStringLiteral("1.2.3"));
        dialog.create();
        QVERIFY(!dialog.result());
        QCOMPARE(errorOf(named<QLineEdit>(&dialog, "bankTransactionValueDate")), QStringLiteral("Invalid date"));
        QCOMPARE(errorOf(named<QLineEdit>(&dialog, "bankTransactionRunningBalance")), QStringLiteral("Invalid number"));
        // Both fields may stay empty. Their keys are then missing from the JSON, not written as
        // null.
        named<QLineEdit>(&dialog, "bankTransactionValueDate")->clear();
        named<QLineEdit>(&dialog, "bankTransactionRunningBalance")->clear();
        dialog.create();
        QVERIFY(dialog.result());
        // Comparing text fixes the order of the keys and the form of the numbers as well. The
        // booking date is the day handed to the constructor, written as midnight.
        QCOMPARE(QString::fromStdString(dialog.result()->toJson().dump()),
                 QStringLiteral(R"({"payment_account_id":"a1","booking_date":"2026-03-01T00:00:00.000","currency":"EUR","amount":-12.5,"source":"manual","raw_payload":{}})"));
    }

    // The page's add sends the dialog's line under "bank_transaction" and lists the reply.
    void bankPageCreatesAndShowsLabels()
    {
        DesktopBankTransactionsContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        AccountingBankTransaction line;
        line.paymentAccountId = QStringLiteral("a1");
        // A floating value keeps its decimal part when written, hence the -428.0 in the expected
        // request.
        line.amount = Json(-428.0);
        line.currency = QStringLiteral("EUR");
        line.source = mervane_shared::AccountingBankTxnSource::manual;
        // The empty object is set so that the payload is written as {} in the expected body.
        line.rawPayload = Json::object();
        page.setTransactionDialog([line](QList<PaymentAccount> accounts) -> QCoro::Task<std::optional<AccountingBankTransaction>> {
            if (accounts.size() != 2)
                co_return std::nullopt;
            co_return line;
        });
        page.show();
        QTRY_COMPARE(backend().lastRequest().target, QByteArray(kBank + "?company_id=c1&limit=200"));
        QTRY_VERIFY(!page.controller().loading());
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("bankTransactionsEmpty"))->text(), QStringLiteral("No bank transactions"));
        QCOMPARE(backend().lastRequest().target, QByteArray(kBank + "?company_id=c1&limit=200"));

        // The reply to the create carries no record, so the three rows can only come from the list
        // fetched after it.
        backend().on("POST", "/api/accounting/bank-transactions/create", reply(200, Json::object()));
        backend().on("GET", kBank,
                     reply(200, Json{{"bank_transactions",
                                      Json::array({{{"id", "b1"}, {"payment_account_id", "a1"}, {"amount", -428.0}, {"source", "manual"},
                                                    {"booking_date", "2026-03-01T00:00:00.000"}},
                                                   {{"id", "b2"}, {"payment_account_id", "a9"}, {"source", "api"}},
                                                   {{"id", "b3"}, {"source", "swift"}}})}}));
        backend().takeRequests();
        page.findChild<QPushButton *>(QStringLiteral("bankTransactionsAddButton"))->click();
        QTRY_COMPARE(page.table()->model()->rowCount(), 3);
        // The first request after the click is the create. The line had no booking date, so the
        // body has none, although the reloaded row b1 does.
        QCOMPARE(QString::fromUtf8(backend().requests().value(0).body),
                 QStringLiteral(R"({"company_id":"c1","bank_transaction":{"payment_account_id":"a1","currency":"EUR","amount":-428.0,"source":"manual","raw_payload":{}}})"));
        // The three rows cover the fallbacks. a1 is a loaded account and shows its name, a9 is not
        // and shows its id, and b3 has no account and shows a dash. The source "swift" is not one
        // the model knows, so it becomes a dash too.
        const auto cell = [&page](int row, int column) { return page.model().cell(row, column); };
        QCOMPARE(cell(0, BankTransactionTableModel::accountColumn), QStringLiteral("Hausbank"));
        QCOMPARE(cell(0, BankTransactionTableModel::amountColumn), QStringLiteral("-428.0"));
        QCOMPARE(cell(0, BankTransactionTableModel::sourceColumn), QStringLiteral("Manual"));
        QCOMPARE(cell(1, BankTransactionTableModel::accountColumn), QStringLiteral("a9"));
        QCOMPARE(cell(1, BankTransactionTableModel::sourceColumn), QStringLiteral("api"));
        QCOMPARE(cell(2, BankTransactionTableModel::accountColumn), QStringLiteral("—"));
        QCOMPARE(cell(2, BankTransactionTableModel::sourceColumn), QStringLiteral("—"));
        QCOMPARE(cell(2, BankTransactionTableModel::bookingDateColumn), QStringLiteral("—"));
        QCOMPARE(page.model().headerData(BankTransactionTableModel::actionsColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Actions"));
    }

    // While a request runs the dialog shows only its spinner; Close stays usable.
    void allocationsDialogShowsOnlyTheSpinnerWhileBusy()
    {
        // The reply is held back until release(), which keeps the dialog busy for as long as the
        // checks need.
        ReplyHandle held = backend().on("GET", "/api/accounting/supplier-payment-allocations/list",
                                        reply(200, Json{{"allocations", Json::array()}}).held());
        backend().on("GET", "/api/accounting/purchase-documents/list", reply(200, Json{{"documents", Json::array()}}));
        auto *dialog = new SupplierPaymentAllocationsDialog(context().api(), context().log(), language(), QStringLiteral("c1"),
                                                            QStringLiteral("p1"), QStringLiteral("s1"));
        dialog->show();
        // Once the request waits at the backend the dialog is surely busy, so the checks that
        // follow can be made without retrying.
        QTRY_VERIFY(held.isWaiting());
        QVERIFY(named<Spinner>(dialog, "supplierAllocationsBusy")->isVisible());
        QVERIFY(!named<QComboBox>(dialog, "supplierAllocationsDocument")->isVisible());
        auto *close = named<QPushButton>(dialog, "supplierAllocationsClose");
        QVERIFY(close->isVisible() && close->isEnabled());
        held.release();
        QTRY_VERIFY(named<QLabel>(dialog, "supplierAllocationsEmpty")->isVisible());
        QCOMPARE(named<QLabel>(dialog, "supplierAllocationsEmpty")->text(), QStringLiteral("No allocations"));
        // The entry for no document is there even though the list of documents came back empty.
        QCOMPARE(named<QComboBox>(dialog, "supplierAllocationsDocument")->itemText(0), QStringLiteral("No document"));
        close->click();
        QVERIFY(!dialog->isVisible());
        // The dialog has no parent and closing just hides it, so the test deletes it itself.
        delete dialog;
    }
};

} // namespace tst_payment_flow_pages

// Makes the main() that runs the class. The generated moc file has to be included here because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_payment_flow_pages::TestPaymentFlowPages)
#include "tst_payment_flow_pages.moc"
