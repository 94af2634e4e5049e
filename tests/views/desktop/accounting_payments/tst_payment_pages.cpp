/*
 * Tests the pages for payment accounts, payment terms and transfers, along with their dialogs,
 * against a scripted backend. The account list is the default reply, so most tests script just
 * what differs from it. Loads started by show() are awaited through row counts or the controller's
 * loading state, while page operations that return a task go through run(), which blocks until
 * they end. Where a page would open a dialog, a test can hand it a function that answers at once
 * through ready(). The dialogs' own rules are checked on instances built directly.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/payments/desktop_payment_accounts_content.h"
#include "views/desktop/accounting/payments/desktop_payment_terms_content.h"
#include "views/desktop/accounting/payments/desktop_transfers_content.h"
#include "views/desktop/accounting/payments/payment_account_dialog.h"
#include "views/desktop/accounting/payments/payment_term_dialog.h"
#include "views/desktop/accounting/payments/transfer_dialog.h"
#include "views/desktop/accounting/records/record_actions_delegate.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_table_page.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace tst_payment_pages {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;
using mervane_shared::PaymentMethodType;
using mervane_shared::PaymentTerm;

namespace {

const QByteArray kAccounts = "/api/accounting/payment-accounts/list";
const QByteArray kTerms = "/api/accounting/payment-terms/list";
const QByteArray kTransfers = "/api/accounting/transfers/list";

// Each account stands for a case. a1 is the default, a2 is inactive and has no name, a3 has a
// currency of one space, and a4 has a method outside the known ones.
Json accountList()
{
    return {{"payment_accounts",
             Json::array({{{"id", "a1"}, {"method", "bank_transfer"}, {"name", "Hausbank"}, {"currency", "EUR"},
                           {"is_default", true}, {"active", true}},
                          {{"id", "a2"}, {"method", "sepa_dd"}, {"bank_name", "Volksbank"}, {"iban", "DE12"}, {"active", false}},
                          {{"id", "a3"}, {"method", "cash"}, {"name", "Barkasse"}, {"currency", " "}, {"active", true}},
                          {{"id", "a4"}, {"method", "crypto"}, {"name", "Wallet"}, {"active", true}}})}};
}

// Reads the text from the model, so the cell need not be painted or scrolled into view.
QString cell(QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

// The widget set on a cell is a holder with the control inside it, so the search starts from the
// holder. Null means either no holder or no control of that type, and termsTableAndRequests relies
// on this to show that the default row has no button.
template <typename Widget>
Widget *rowControl(QTableView *table, int row, int column)
{
    QWidget *holder = table->indexWidget(table->model()->index(row, column));
    return holder ? holder->findChild<Widget *>() : nullptr;
}

// A finished task around a value, used where a page awaits its dialog. An empty value stands for a
// dialog that was cancelled.
template <typename T>
QCoro::Task<std::optional<T>> ready(std::optional<T> value)
{
    co_return value;
}

// Bodies are compared as text, so the order of the keys and the form of the numbers count too.
QString bodyOf(const RecordedRequest &request)
{
    return QString::fromUtf8(request.body);
}

} // namespace

// Qt Test runs each private slot between init() and cleanup(), so a test starts with a new backend
// and no recorded requests.
class TestPaymentPages final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    // Usable only from init() to cleanup(); outside of that there is no fixture to look through.
    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }
    // Keeps the event loop turning until the task ends, so replies and timers the task waits for
    // can arrive. A failed wait leaves run() and not the test that called it, so the checks after
    // the call still run.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    /// Lets what the page queued so far run: a zero timer of ours fires after the ones it
    /// started before, and the calls it sent come back to their callers.
    void settle()
    {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        // The timer goes first because a queued step may send a request of its own; the calls are
        // counted once that step has had its turn.
        QTRY_VERIFY(!turn.isActive());
        QTRY_COMPARE(context().api().callsUnderWay(), 0);
    }

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // Changes such as set-default are answered with this list as well, and a reload after them
        // shows the same accounts as before.
        backend().setDefaultReply(reply(200, accountList()));
    }
    void cleanup() { _fixture.reset(); }

    // On a selected row's highlight the edit and delete icons take the selection's text colour.
    void selectedRowKeepsItsActionIconsInView()
    {
        QStandardItemModel model(1, 1);
        RecordActionsDelegate delegate(0);
        // The view is never shown. It is there as the widget the style option refers to, and the
        // delegate paints straight into an image.
        QTableView view;
        QStyleOptionViewItem option;
        option.widget = &view;
        option.rect = QRect(0, 0, 2 * RecordActionsDelegate::kButtonSize + 8, RecordActionsDelegate::kButtonSize);
        option.state = QStyle::State_Enabled | QStyle::State_Selected;
        // The highlight has a grey value of 79 by qGray (31, 95 and 139 weighted 11, 16 and 5,
        // over 32), far below the limit of 200 used below. The background therefore does not count
        // as white.
        option.palette.setColor(QPalette::Highlight, QColor(0x1F, 0x5F, 0x8B));
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        QImage cell(option.rect.size(), QImage::Format_ARGB32);
        // The delegate paints over a prepared highlight, so pixels it leaves alone stay dark and
        // do not hold leftover memory.
        cell.fill(option.palette.color(QPalette::Highlight));
        QPainter painter(&cell);
        delegate.paint(&painter, option, model.index(0, 0));
        // The painter is finished before the image's pixels are read.
        painter.end();
        for (const auto button : {RecordActionsDelegate::Button::edit, RecordActionsDelegate::Button::remove}) {
            const QRect box = RecordActionsDelegate::buttonRect(option.rect, button);
            int white = 0;
            // Both loops include their last value because QRect's bottom() and right() lie inside
            // the rectangle.
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    white += qGray(cell.pixel(x, y)) > 200 ? 1 : 0;
            // Asking for more than ten light pixels means a few stray ones at an edge are not
            // taken for an icon.
            QVERIFY2(white > 10, qPrintable(QString::number(white)));
        }
    }

    // Bank and cash variants drop accounts without one of their methods; payment methods shows all.
    void variantsListTheirAccounts()
    {
        // The backend answers with all four accounts, so it is the page that cuts the list down to
        // a1 and a2. a2 is inactive and still listed: leaving out inactive accounts is left to the
        // server through include_inactive.
        DesktopPaymentAccountsContent bank(context(), true, QStringLiteral("Bank Accounts"),
                                           PaymentMethods{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd}, false);
        bank.show();
        QTableView *table = bank.frame().table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QVERIFY(table->isVisible());
        QVERIFY(table->parentWidget()->minimumWidth() >= 920);
        QCOMPARE(backend().lastRequest().target, QByteArray(kAccounts + "?company_id=c1&include_inactive=false"));
        QCOMPARE(cell(table, 1, DesktopPaymentAccountsContent::methodColumn), QStringLiteral("sepa_dd"));
        // a2 has no name, so the display text is put together from the method with a space for the
        // underscore, the bank name and the IBAN. The method column keeps the raw sepa_dd.
        QCOMPARE(cell(table, 1, DesktopPaymentAccountsContent::displayColumn), QStringLiteral("sepa dd · Volksbank · DE12"));
        QCOMPARE(table->model()->headerData(DesktopPaymentAccountsContent::actionsColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Actions"));
        QCOMPARE(table->model()->headerData(DesktopPaymentAccountsContent::activeColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Active"));

        // Without a method set nothing is dropped, so a4 with its unknown method appears here and
        // shows a dash for it.
        DesktopPaymentAccountsContent methods(context(), true, QStringLiteral("Payment Methods"), std::nullopt, true);
        methods.show();
        QTableView *all = methods.frame().table();
        QTRY_COMPARE(all->model()->rowCount(), 4);
        QCOMPARE(cell(all, 3, DesktopPaymentAccountsContent::methodColumn), QStringLiteral("—"));
        // a3's currency is a single space, which counts as no currency.
        QCOMPARE(cell(all, 2, DesktopPaymentAccountsContent::currencyColumn), QStringLiteral("—"));

        auto *showInactive = methods.findChild<ToggleSwitch *>(QStringLiteral("paymentAccountsShowInactive"));
        // Switching it on reloads with the other flag; the filtering itself stays with the server.
        showInactive->click();
        QTRY_COMPARE(backend().lastRequest().target, QByteArray(kAccounts + "?company_id=c1&include_inactive=true"));
    }

    // A variant closed while its list is on the way applies nothing of it.
    void closedPageIgnoresItsLateList()
    {
        ReplyHandle list = backend().on("GET", kAccounts, reply(200, accountList()).held());
        // Made on the heap so that the test can delete the page in the middle of its load.
        auto *page = new DesktopPaymentAccountsContent(context(), true, QStringLiteral("Bank Accounts"),
                                                       PaymentMethods{PaymentMethodType::bankTransfer}, false);
        page->show();
        // The page may go only once its request has reached the backend. Deleted earlier, it might
        // not have sent anything, and no late reply would be left to test.
        QTRY_VERIFY(list.isWaiting());
        delete page;
        list.release();
        // Once the reply's caller has taken it in, nothing may have followed.
        settle();
        QCOMPARE(backend().requests().size(), 1);
    }

    // The star and the switch send their change; the row shows the server's state after the reload.
    void rowControlsSendDirectChanges()
    {
        DesktopPaymentAccountsContent page(context(), true, QStringLiteral("Payment Methods"), std::nullopt, true);
        page.show();
        QTableView *table = page.frame().table();
        QTRY_COMPARE(table->model()->rowCount(), 4);
        // The three stars cover the three states. a1 is the default already and cannot be set
        // again, a2 is inactive and must not become the default, and a3 can.
        auto *defaultStar = rowControl<QToolButton>(table, 0, DesktopPaymentAccountsContent::defaultColumn);
        auto *inactiveStar = rowControl<QToolButton>(table, 1, DesktopPaymentAccountsContent::defaultColumn);
        auto *activeStar = rowControl<QToolButton>(table, 2, DesktopPaymentAccountsContent::defaultColumn);
        QCOMPARE(defaultStar->toolTip(), QStringLiteral("Default"));
        QVERIFY(!defaultStar->isEnabled());
        QCOMPARE(inactiveStar->toolTip(), QStringLiteral("Set default"));
        QVERIFY(!inactiveStar->isEnabled());
        QVERIFY(activeStar->isEnabled());

        backend().takeRequests();
        activeStar->click();
        // Two requests make up one change: the change itself comes first and the reload second,
        // which is why the checks read index 0.
        QTRY_COMPARE(backend().requests().size(), 2);
        QCOMPARE(backend().requests()[0].target, QByteArray("/api/accounting/payment-accounts/set-default"));
        QCOMPARE(bodyOf(backend().requests()[0]), QStringLiteral(R"({"company_id":"c1","payment_account_id":"a3"})"));
        QTRY_VERIFY(!page.controller().loading());

        backend().takeRequests();
        // The switch is looked up after the reload has ended and not kept from before it, since a
        // reload may replace the controls in the rows.
        auto *active = rowControl<ToggleSwitch>(table, 2, DesktopPaymentAccountsContent::activeColumn);
        QVERIFY(active->isChecked());
        active->click();
        // The click sends active:false but does not turn the switch. It goes on showing the state
        // from the last list until a new one says otherwise.
        QVERIFY(active->isChecked());
        QTRY_COMPARE(backend().requests().size(), 2);
        QCOMPARE(bodyOf(backend().requests()[0]),
                 QStringLiteral(R"({"company_id":"c1","payment_account_id":"a3","active":false})"));
        QTRY_VERIFY(!page.controller().loading());
    }

    // A method set handed again is a new set, so the bank and cash variants reload each time;
    // the payment-methods variant, without a set, only on a new title.
    void newParametersReloadOnlyWhenTheyDiffer()
    {
        DesktopPaymentAccountsContent page(context(), true, QStringLiteral("Bank Accounts"),
                                           PaymentMethods{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd}, false);
        page.show();
        QTRY_COMPARE(page.frame().table()->model()->rowCount(), 2);
        backend().takeRequests();
        // Title and methods are the same as before, yet the page reloads.
        page.setParameters(QStringLiteral("Bank Accounts"), PaymentMethods{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd});
        QTRY_COMPARE(backend().requests().size(), 1);
        QTRY_VERIFY(!page.controller().loading());
        // Setting the same title through the property reloads too, because this page still has a
        // method set. From takeRequests() on the count keeps growing across both pages, from 1 to
        // 5.
        page.setProperty("title", QStringLiteral("Bank Accounts"));
        QTRY_COMPARE(backend().requests().size(), 2);
        QTRY_VERIFY(!page.controller().loading());
        // One row is left, a3, so the new set is used for the list and not just stored.
        page.setParameters(QStringLiteral("Bankkonten"), PaymentMethods{PaymentMethodType::cash});
        QTRY_COMPARE(backend().requests().size(), 3);
        QTRY_COMPARE(page.frame().table()->model()->rowCount(), 1);

        DesktopPaymentAccountsContent methods(context(), true, QStringLiteral("Payment Methods"), std::nullopt, true);
        methods.show();
        QTRY_COMPARE(backend().requests().size(), 4);
        QTRY_VERIFY(!methods.controller().loading());
        // With no method set an unchanged title is no change. settle() comes before the count, as
        // a reload would be sent from the event loop and missed by an immediate check.
        methods.setProperty("title", QStringLiteral("Payment Methods"));
        settle();
        QCOMPARE(backend().requests().size(), 4);
        methods.setProperty("title", QStringLiteral("Zahlungsarten"));
        QTRY_COMPARE(backend().requests().size(), 5);
    }

    // Cash fixes the method; bank keeps an edited account's method; a new bank account is a transfer account.
    void dialogGetsTheVariantsMethod()
    {
        DesktopPaymentAccountsContent cash(context(), true, QStringLiteral("Cash Accounts"), PaymentMethods{PaymentMethodType::cash},
                                           false);
        // Each entry holds the method the page fixed and whether the user may choose another.
        QList<std::pair<std::optional<PaymentMethodType>, bool>> opened;
        // Runs the real dialog without showing it: it fills in the name, saves and passes the
        // result on. ready() takes the value by copy, so the dialog may be destroyed on return.
        const auto recorder = [&opened](std::optional<PaymentAccount> existing, std::optional<PaymentMethodType> fixed,
                                        bool selectable) {
            opened.append({fixed, selectable});
            PaymentAccountDialog dialog(std::move(existing), fixed, selectable);
            dialog.findChild<QLineEdit *>(QStringLiteral("paymentAccountName"))->setText(QStringLiteral("Kasse 2"));
            dialog.save();
            return ready(dialog.result());
        };
        cash.setAccountDialog(recorder);
        cash.show();
        QTRY_VERIFY(!cash.controller().loading());
        backend().takeRequests();
        run(cash.createOrUpdate(std::nullopt));
        // A page for one method fixes it and takes the choice away.
        QCOMPARE(opened.last(), (std::pair<std::optional<PaymentMethodType>, bool>{PaymentMethodType::cash, false}));
        // The method comes from the page and the name from the recorder; the currency and the two
        // flags are the dialog's starting values.
        QCOMPARE(bodyOf(backend().requests().first()),
                 QStringLiteral(R"({"company_id":"c1","payment_account":{"method":"cash","name":"Kasse 2","currency":"EUR",)"
                                R"("is_default":false,"active":true}})"));

        DesktopPaymentAccountsContent bank(context(), true, QStringLiteral("Bank Accounts"),
                                           PaymentMethods{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd}, false);
        // Notes the account's own method when it has one and the page's fixed method otherwise.
        // The empty answer ends the edit like a cancelled dialog.
        bank.setAccountDialog([&opened](std::optional<PaymentAccount> existing, std::optional<PaymentMethodType> fixed,
                                        bool selectable) {
            opened.append({existing && existing->method ? existing->method : fixed, selectable});
            return ready(std::optional<PaymentAccount>());
        });
        bank.show();
        QTRY_COMPARE(bank.frame().table()->model()->rowCount(), 2);
        // Row 1 of the bank page is a2, whose sepa_dd must reach the dialog and not be replaced by
        // the method for new accounts.
        run(bank.createOrUpdate(1));
        QCOMPARE(opened.last().first, std::optional(PaymentMethodType::sepaDd));
    }

    // The add dialog closes with nothing on a click beside it, like every record dialog; Escape too.
    void accountDialogDismissedBesideItSendsNothing()
    {
        QWidget window;
        window.resize(1200, 800);
        // The page is a child of the window, which deletes it. The dialog is then found under the
        // same window.
        auto *page = new DesktopPaymentAccountsContent(context(), true, QStringLiteral("Payment Methods"), std::nullopt,
                                                       true, &window);
        page->resize(window.size());
        window.show();
        // The click below is sent to the native window, so that window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!page->controller().loading());
        backend().takeRequests();
        for (const bool byKey : {false, true}) {
            // The task is kept and not awaited here, because it ends only when the dialog closes,
            // and closing it is the next step.
            QCoro::Task<> adding = page->createOrUpdate(std::nullopt);
            // A QPointer turns null when its dialog is deleted. The wait below accepts both a
            // deleted and a hidden dialog without touching freed memory.
            QPointer<QDialog> dialog;
            // The visibility is part of the condition so that a closed dialog from the first
            // round, if it still exists, is not taken for the new one.
            QTRY_VERIFY((dialog = window.findChild<QDialog *>(QStringLiteral("paymentAccountDialog"))) && dialog->isVisible());
            // The key goes to a field inside the dialog. The click goes to the window's corner at
            // (4, 4), beside the dialog, so Qt decides which widget receives it, as it does for a
            // real click.
            if (byKey)
                QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("paymentAccountName")), Qt::Key_Escape);
            else
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(4, 4));
            QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
            // Dismissing the dialog must also let the page's task finish; a task left waiting
            // would fail here.
            QVERIFY(QCoro::waitFor(finished(std::move(adding))));
        }
        QVERIFY(backend().requests().isEmpty());
    }

    void accountDialogSwapsBankAndProviderFields()
    {
        PaymentAccountDialog dialog(std::nullopt, std::nullopt, true);
        dialog.show();
        auto *holder = dialog.findChild<QLineEdit *>(QStringLiteral("paymentAccountHolder"));
        auto *iban = dialog.findChild<QLineEdit *>(QStringLiteral("paymentAccountIban"));
        auto *provider = dialog.findChild<QLineEdit *>(QStringLiteral("paymentAccountProviderName"));
        auto *ibanError = dialog.findChild<QLabel *>(QStringLiteral("paymentAccountIbanError"));
        QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("paymentAccountDialogSave"))->text(), QStringLiteral("Create"));
        QVERIFY(holder->isVisible() && !provider->isVisible());
        holder->setText(QStringLiteral("Hoffmann"));
        // Blanks count as nothing entered, so the IBAN is reported as missing.
        iban->setText(QStringLiteral("   "));
        dialog.save();
        QVERIFY(!dialog.result());
        QVERIFY(ibanError->isVisible());
        QCOMPARE(ibanError->text(), QStringLiteral("Required"));

        // The blanks around the text are cut off and the one inside it stays, which gives "DE89
        // 3704" in the result.
        iban->setText(QStringLiteral(" DE89 3704 "));
        auto *method = dialog.findChild<QComboBox *>(QStringLiteral("paymentAccountMethod"));
        QCOMPARE(method->itemText(1), QStringLiteral("sepa dd"));
        method->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice. The
        // test sends it so that the dialog swaps its fields.
        Q_EMIT method->activated(2);
        QVERIFY(!holder->isVisible() && provider->isVisible());
        holder->setText(QString());
        dialog.save();
        QVERIFY(dialog.result());
        QCOMPARE(dialog.result()->method, std::optional(PaymentMethodType::paypal));
        // The IBAN is kept in the result although its field is hidden for paypal. Changing the
        // method does not throw away what was typed; the holder is missing because it was emptied.
        QCOMPARE(dialog.result()->iban, std::optional<QString>(QStringLiteral("DE89 3704")));
        QVERIFY(!dialog.result()->accountHolder);

        // The empty currency is deliberate: for an existing account the field shows what is stored
        // and does not fill in a default.
        PaymentAccount sepa = *PaymentAccount::fromJson({{"id", "a2"}, {"method", "sepa_dd"}, {"currency", ""}});
        PaymentAccountDialog editing(sepa, std::nullopt, false);
        editing.show();
        // When the method cannot be chosen it stands in a read-only text field.
        QCOMPARE(editing.findChild<QLineEdit *>(QStringLiteral("paymentAccountMethodText"))->text(), QStringLiteral("sepa dd"));
        QVERIFY(editing.findChild<QLineEdit *>(QStringLiteral("paymentAccountMethodText"))->isReadOnly());
        QVERIFY(editing.findChild<QLineEdit *>(QStringLiteral("paymentAccountIban"))->isVisible());
        QCOMPARE(editing.findChild<QLineEdit *>(QStringLiteral("paymentAccountCurrency"))->text(), QString());
        QCOMPARE(editing.findChild<QPushButton *>(QStringLiteral("paymentAccountDialogSave"))->text(), QStringLiteral("Save"));
    }

    void termsTableAndRequests()
    {
        // Replaces the account list as the default, so the changes below get a plain answer of
        // their own.
        backend().setDefaultReply(reply(200, {{"ok", true}}));
        const Json list = {{"payment_terms",
                            Json::array({{{"id", "t1"}, {"name", "Net 14"}, {"days_net", 14}, {"is_default", true}},
                                         {{"id", "t2"}, {"name", "Skonto"}, {"days_net", 30}, {"discount_percent", 2.5},
                                          {"text_template", "  Zahlbar mit Skonto  "}}})}};
        // Four lists are enough for the first load and a reload after each of the three changes:
        // create, update and delete.
        for (int i = 0; i < 4; ++i)
            backend().on("GET", kTerms, reply(200, list));
        DesktopPaymentTermsContent page(context(), true);
        std::optional<PaymentTerm> answer = PaymentTerm::fromJson({{"name", "Net 30"}, {"days_net", 30}});
        // Answers with the prepared term and gives it the id of the row being edited, so the
        // update below has an id to send.
        page.setTermDialog([&answer](std::optional<PaymentTerm> existing) {
            std::optional<PaymentTerm> result = answer;
            if (existing && result)
                result->id = existing->id;
            return ready(result);
        });
        page.show();
        QTableView *table = page.frame().table();
        QTRY_COMPARE(table->model()->rowCount(), 2);
        QCOMPARE(backend().requests().first().target, QByteArray(kTerms + "?company_id=c1&include_inactive=false"));
        // The discount is written with three decimals, so 2.5 becomes 2.500. A term without one
        // leaves the cell empty and shows no dash.
        QCOMPARE(cell(table, 1, DesktopPaymentTermsContent::discountPercentColumn), QStringLiteral("2.500"));
        QCOMPARE(cell(table, 0, DesktopPaymentTermsContent::discountPercentColumn), QString());
        QCOMPARE(cell(table, 1, DesktopPaymentTermsContent::textTemplateColumn), QStringLiteral("Zahlbar mit Skonto"));
        // The default term shows a plain label where the other has a button, so it cannot be made
        // the default a second time.
        QVERIFY(rowControl<QLabel>(table, 0, DesktopPaymentTermsContent::defaultColumn));
        QVERIFY(!rowControl<QToolButton>(table, 0, DesktopPaymentTermsContent::defaultColumn));
        QCOMPARE(rowControl<QToolButton>(table, 1, DesktopPaymentTermsContent::defaultColumn)->toolTip(),
                 QStringLiteral("Set default"));

        backend().takeRequests();
        run(page.createOrUpdate(std::nullopt));
        // The prepared term gave just a name and the days; the two flags in the body are the
        // defaults of the type.
        QCOMPARE(bodyOf(backend().requests().first()),
                 QStringLiteral(R"({"company_id":"c1","payment_term":{"name":"Net 30","days_net":30,"is_default":false,"active":true}})"));
        backend().takeRequests();
        run(page.createOrUpdate(1));
        const RecordedRequest put = backend().requests().first();
        QCOMPARE(put.method, QByteArray("PUT"));
        // The id appears twice, beside the term and inside it. Just the start of the body is
        // compared, so the term's other fields are left open here.
        QVERIFY(bodyOf(put).startsWith(QStringLiteral(R"({"company_id":"c1","payment_term_id":"t2","payment_term":{"id":"t2",)")));

        FakeAccountingUi ui;
        page.setUi(&ui);
        // One prepared yes, for the question asked by remove(). Without consent nothing would be
        // deleted.
        ui.confirmAnswers = {true};
        backend().takeRequests();
        run(page.remove(1));
        // The fake joins title, question and button text with bars, which lets one comparison
        // cover all three.
        QCOMPARE(ui.confirmations.last(), QStringLiteral("Delete payment term?|Delete \"Skonto\"?|Delete"));
        // Unlike create and update, the delete names its record in the query and not in a body.
        QCOMPARE(backend().requests().first().target,
                 QByteArray("/api/accounting/payment-terms/delete?company_id=c1&payment_term_id=t2"));
    }

    void termDialogReportsThroughTheMessage()
    {
        QStringList messages;
        // The dialog reports through the function it is given, and the list collects each text so
        // that silence can be checked as well.
        PaymentTermDialog dialog(std::nullopt, [&messages](const QString &text) { messages.append(text); });
        dialog.show();
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermName"))->text(), QStringLiteral("Net 14"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermDaysNet"))->text(), QStringLiteral("14"));
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermName"))->setText(QStringLiteral(" "));
        dialog.submit();
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermName"))->setText(QStringLiteral("Net 20"));
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermDiscountPercent"))->setText(QStringLiteral("zwei"));
        dialog.submit();
        // Two submits have failed but one message was sent: the blank name is reported, while the
        // discount that cannot be read is refused without a text. The dialog stays open both
        // times.
        QCOMPARE(messages, QStringList{"name is required"});
        QVERIFY(!dialog.result() && dialog.isVisible());
        // A decimal comma is accepted in this field, so "2,5" gives 2.5, although the same dialog
        // refuses a word.
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermDiscountPercent"))->setText(QStringLiteral("2,5"));
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermDaysNet"))->setText(QStringLiteral("14.5"));
        dialog.findChild<QLineEdit *>(QStringLiteral("paymentTermDiscountDays"))->setText(QStringLiteral("zehn"));
        dialog.submit();
        QCOMPARE(messages, QStringList{"name is required"});
        // The typed 14.5 ends as 14 days, which is also the starting value, and "zehn" leaves the
        // discount days unset. Neither stops the submit or adds a message.
        QCOMPARE(dialog.result()->daysNet, 14);
        QCOMPARE(dialog.result()->discountPercent, std::optional<double>(2.5));
        QVERIFY(!dialog.result()->discountDays);
    }

    void transfersNameTheirAccounts()
    {
        // The transfer goes from an account in the list to one that is not, so one row shows both
        // a name and a bare id.
        const Json list = {{"transfers",
                            Json::array({{{"id", "t1"}, {"value_date", "2026-02-27T00:00:00.000"}, {"amount", 300.0},
                                          {"currency", "EUR"}, {"from_payment_account_id", "a1"},
                                          {"to_payment_account_id", "a9"}, {"reference", " Wechselgeld "}}})}};
        backend().on("GET", kAccounts, reply(200, accountList()));
        backend().on("GET", kTransfers, reply(200, list));
        DesktopTransfersContent page(context(), true);
        page.show();
        QTableView *table = page.frame().table();
        QTRY_COMPARE(table->model()->rowCount(), 1);
        // The accounts are fetched first, which puts the transfers at index 1. The names have to
        // be known before the rows are built.
        QCOMPARE(backend().requests()[1].target, QByteArray(kTransfers + "?company_id=c1&limit=200"));
        QStringList row;
        for (int column = 0; column < 6; ++column)
            row.append(cell(table, 0, column));
        // The date loses its time part, a9 stands for itself because no account has that id, and
        // the blanks around the reference are gone.
        QCOMPARE(row, (QStringList{"2026-02-27", "300.0", "EUR", "Hausbank", "a9", "Wechselgeld"}));

        // After a failed account load the ids stand in the cells; an empty list shows its text.
        DesktopTransfersContent bare(context(), true);
        // The failed lookup must not stop the page: the transfers are still loaded, and a1 shows
        // as an id where the first page had "Hausbank".
        backend().on("GET", kAccounts, replyRaw(500, "down"));
        backend().on("GET", kTransfers, reply(200, list));
        bare.show();
        QTRY_COMPARE(bare.frame().table()->model()->rowCount(), 1);
        QCOMPARE(cell(bare.frame().table(), 0, 3), QStringLiteral("a1"));
        backend().on("GET", kTransfers, reply(200, {{"transfers", Json::array()}}));
        run(bare.controller().reload());
        QVERIFY(bare.frame().emptyLabel()->isVisible());
        QCOMPARE(bare.frame().emptyLabel()->text(), QStringLiteral("No transfers"));
        backend().on("GET", kTransfers, replyRaw(404, "missing"));
        run(bare.controller().reload());
        // The card's text is put together from the status code and the raw reply body, here 404
        // and "missing".
        QCOMPARE(bare.frame().errorCard()->message(), QStringLiteral("Exception: HTTP 404: missing"));
    }

    void transferDialogChecksAndKeepsIds()
    {
        // Just these two accounts are offered, so the id "gone" used further down matches no entry
        // of the boxes.
        const QList<PaymentAccount> accounts{*PaymentAccount::fromJson({{"id", "a1"}, {"name", "Hausbank"}}),
                                             *PaymentAccount::fromJson({{"id", "a3"}, {"name", "Barkasse"}})};
        const RecordLanguage english;
        TransferDialog fresh(english, QStringLiteral("Add transfer"), std::nullopt, accounts, QDate(2026, 3, 1));
        fresh.show();
        QCOMPARE(fresh.findChild<QLineEdit *>(QStringLiteral("transferValueDate"))->text(), QStringLiteral("2026-03-01"));
        QCOMPARE(fresh.findChild<QLineEdit *>(QStringLiteral("transferCurrency"))->text(), QStringLiteral("EUR"));
        auto *from = fresh.findChild<QComboBox *>(QStringLiteral("transferFrom"));
        QCOMPARE(from->currentIndex(), -1);
        // Nothing is preselected for a new transfer, so saving it untouched must ask for the
        // account.
        fresh.save();
        QCOMPARE(fresh.findChild<QLabel *>(QStringLiteral("transferFromError"))->text(), QStringLiteral("Required"));
        from->setCurrentIndex(0);
        // The signal is sent by hand because changing the index from code does not emit it, and
        // the dialog has to learn of the choice.
        Q_EMIT from->activated(0);
        auto *to = fresh.findChild<QComboBox *>(QStringLiteral("transferTo"));
        to->setCurrentIndex(1);
        Q_EMIT to->activated(1);
        fresh.findChild<QLineEdit *>(QStringLiteral("transferAmount"))->setText(QStringLiteral("12,50"));
        fresh.save();
        // The amount with a comma is refused, and the dialog stays open with what was typed so
        // far.
        QVERIFY(!fresh.result() && fresh.isVisible());
        fresh.findChild<QLineEdit *>(QStringLiteral("transferAmount"))->setText(QStringLiteral("500"));
        fresh.save();
        // The whole amount goes out as 500 without a decimal point, and the date handed to the
        // constructor becomes midnight of that day.
        QCOMPARE(QString::fromStdString(fresh.result()->toJson().dump()),
                 QStringLiteral(R"({"from_payment_account_id":"a1","to_payment_account_id":"a3","currency":"EUR",)"
                                R"("amount":500,"value_date":"2026-03-01T00:00:00.000"})"));

        const std::optional<AccountingTransfer> existing = AccountingTransfer::fromJson(
            {{"id", "t1"}, {"from_payment_account_id", "gone"}, {"to_payment_account_id", "a1"}, {"amount", 1},
             {"currency", "EUR"}, {"value_date", "2026-02-01T00:00:00.000"}});
        TransferDialog editing(english, QStringLiteral("Edit transfer"), existing, accounts, QDate(2026, 3, 1));
        editing.show();
        QCOMPARE(editing.findChild<QComboBox *>(QStringLiteral("transferFrom"))->currentIndex(), -1);
        // No account is selected here either, yet the save goes through, unlike for the new
        // transfer above: the stored id fills the gap and is handed back unchanged.
        editing.save();
        QCOMPARE(editing.result()->fromPaymentAccountId, std::optional<QString>(QStringLiteral("gone")));
    }
};

} // namespace tst_payment_pages

// Builds the program's entry point around the test class; the moc include after it supplies the
// code behind Q_OBJECT for a class defined in a source file.
QTEST_MAIN(tst_payment_pages::TestPaymentPages)
#include "tst_payment_pages.moc"
