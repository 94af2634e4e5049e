/*
 * Exercises the customers page and the customer dialog as real widgets against a fake backend. A
 * test registers replies for the requests it expects, builds the widget, shows it, and then finds
 * the child widgets by object name. Loading runs through the event loop, so results that depend on
 * a reply are awaited with the QTRY macros, while effects of a direct call are checked at once.
 * The tests share no state: the backend, session and engine context come from a fixture that is
 * rebuilt around each one.
 */
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/dialog_host.h"
#include "toolkit/spinner.h"
#include "viewmodels/accounting/customers/customer_dialog_view_model.h"
#include "viewmodels/accounting/records/record_page_controller.h"
#include "views/desktop/accounting/customers/customer_create_dialog.h"
#include "views/desktop/accounting/customers/desktop_customers_content.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;
using mervane_shared::Customer;

namespace {

const QByteArray kList = "/api/accounting/customers/list";

// Ids count up from "1" and customer numbers from 101, in the order of the names. A single "Müller
// GmbH" therefore gets id "1", which the edit check in savedCustomerReloadsThenTellsTheUser relies
// on.
Json customers(std::initializer_list<const char *> names)
{
    Json list = Json::array();
    int id = 0;
    // Braced lists are evaluated from left to right, so the `++id` in the first pair has already
    // happened when `100 + id` is computed: the first entry gets "1" and 101.
    for (const char *name : names)
        list.push_back({{"id", std::to_string(++id)}, {"company_name", name}, {"customer_no", 100 + id}});
    return {{"customers", list}};
}

// Sets the company name alone; tests that need an already stored customer add the id themselves.
Customer named(const char *name)
{
    Customer customer;
    customer.companyName = QString::fromUtf8(name);
    return customer;
}

} // namespace

class TestCustomersPage final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;

    // The reference points into `_fixture`, so it is valid only between init() and cleanup().
    FakeBackend &backend() { return _fixture->backend(); }
    EngineContext &context() { return *_fixture->engine.context; }

private Q_SLOTS:
    // QtTest calls this before each test function, so request counts start afresh and no
    // registered reply leaks into the next test.
    void init() { _fixture = std::make_unique<InvoiceFixture>(); }
    void cleanup() { _fixture.reset(); }

    void loadsAfterTheFirstFrameAndFilters()
    {
        backend().on("GET", kList, reply(200, customers({"Müller GmbH", "Bäckerei Schulze GmbH"})));
        DesktopCustomersContent page(context(), true);
        // Construction alone must send nothing; the load begins after show().
        QVERIFY(backend().requests().isEmpty());
        page.show();
        auto *list = page.findChild<QListView *>(QStringLiteral("customersList"));
        QTRY_COMPARE(list->model()->rowCount(), 2);
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("customersSearchField"));
        auto *clear = page.findChild<QToolButton *>(QStringLiteral("customersSearchClear"));
        // Blanks alone count as no search: the clear button stays hidden and both rows remain.
        search->setText(QStringLiteral("  "));
        QVERIFY(clear->isHidden());
        QCOMPARE(list->model()->rowCount(), 2);
        auto *label = page.findChild<QLabel *>(QStringLiteral("customersSearchLabel"));
        search->clear();
        // The caption has two places. An empty field carries it as placeholder; once there is
        // text, the placeholder is emptied and the separate label shows it instead.
        QCOMPARE(search->placeholderText(), QStringLiteral("Search customers"));
        QVERIFY(label->isHidden());
        // The blanks around the word and its lower case must not matter: " schulze " still finds
        // "Bäckerei Schulze GmbH" and leaves one row of two.
        search->setText(QStringLiteral(" schulze "));
        QCOMPARE(search->placeholderText(), QString());
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), QStringLiteral("Search customers"));
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Bäckerei Schulze GmbH"));
        QVERIFY(!clear->isHidden());
        clear->click();
        QCOMPARE(list->model()->rowCount(), 2);
    }

    // A list longer than the page takes a vertical scroll bar; the entries still fit its width.
    void longListScrollsOnlyVertically()
    {
        Json many = Json::array();
        for (int i = 1; i <= 40; ++i)
            many.push_back({{"id", std::to_string(i)}, {"company_name", "Kunde " + std::to_string(i)}});
        backend().on("GET", kList, reply(200, {{"customers", many}}));
        DesktopCustomersContent page(context(), true);
        page.resize(1280, 720);
        page.show();
        auto *list = page.findChild<QListView *>(QStringLiteral("customersList"));
        QTRY_COMPARE(list->model()->rowCount(), 40);
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        // A maximum of 0 means there is nothing to scroll sideways. Checking visibility alone
        // would miss entries that are too wide under a hidden bar.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
    }

    // The message follows the reload, also a failed one; a cancelled dialog changes nothing.
    void savedCustomerReloadsThenTellsTheUser()
    {
        backend().on("GET", kList, reply(200, customers({"Müller GmbH"})));
        DesktopCustomersContent page(context(), true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        std::optional<Customer> answer;
        QStringList opened;
        // Replaces the real dialog with a coroutine that answers at once. `answer` goes in as a
        // parameter because parameters are copied into the coroutine frame; a capture would die
        // with the temporary lambda.
        page.setCustomerDialog([&](QString companyId, std::optional<Customer> customer, QString customerId) {
            opened.append(companyId + u'|' + customerId + u'|' + (customer ? customer->displayName() : QString()));
            return [](std::optional<Customer> value) -> QCoro::Task<std::optional<Customer>> { co_return value; }(answer);
        });
        page.show();
        QTRY_COMPARE(page.controller().records().size(), 1);

        // Cancelled: the one request is still the first load, so there was neither a reload nor a
        // message.
        QVERIFY(QCoro::waitFor(finished(page.newCustomer())));
        QCOMPARE(backend().requests().size(), 1);
        QVERIFY(ui.snacks.isEmpty());

        // The customer was saved but the reload fails. The success message still appears, the
        // error line shows the failure, and the record loaded earlier stays in the list.
        answer = named("Metallbau Brandt GmbH");
        backend().on("GET", kList, replyRaw(500, "down"));
        QVERIFY(QCoro::waitFor(finished(page.newCustomer())));
        QCOMPARE(ui.snacks, QStringList{"Customer created: Metallbau Brandt GmbH"});
        auto *error = page.findChild<QLabel *>(QStringLiteral("customersErrorLine"));
        QCOMPARE(error->text(), QStringLiteral("Exception: HTTP 500: down"));
        QCOMPARE(page.controller().records().size(), 1);

        // The dialog opens on the old record, since the failed reload did not replace it. The
        // message takes its name from the dialog's answer, not from the "Müller AG" of the reload.
        backend().on("GET", kList, reply(200, customers({"Müller AG"})));
        QVERIFY(QCoro::waitFor(finished(page.editCustomer(0))));
        QCOMPARE(opened.last(), QStringLiteral("c1|1|Müller GmbH"));
        QCOMPARE(ui.snacks.last(), QStringLiteral("Customer updated: Metallbau Brandt GmbH"));

        // Without a selected company no dialog opens: the count stays at three, from the
        // cancelled, the created and the edited customer.
        _fixture->session().setSelectedCompany(std::nullopt);
        QVERIFY(QCoro::waitFor(finished(page.newCustomer())));
        QCOMPARE(opened.size(), 3);
    }

    // The confirm button carries its person-add icon beside a plain label; while saving a
    // spinner stands inside the button in its place. The free-text fields show two lines
    // empty and grow to four.
    void confirmIconSpinnerAndTextFields()
    {
        backend().setDefaultReply(reply(200, Json::object()));
        // Holding the reply keeps the save in flight until release(), so the saving state can be
        // inspected.
        ReplyHandle saving = backend().on("POST", "/api/accounting/customers/create", reply(200, Json::object()).held());
        CustomerCreateDialog dialog(context(), QStringLiteral("c1"), std::nullopt, std::nullopt);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *confirm = dialog.findChild<QPushButton *>(QStringLiteral("customerDialogConfirm"));
        QCOMPARE(confirm->text(), QStringLiteral("Create"));
        QVERIFY(!confirm->icon().isNull());
        auto *spinner = dialog.findChild<Spinner *>(QStringLiteral("customerDialogSaving"));
        QCOMPARE(spinner->parentWidget(), confirm);
        QVERIFY(!spinner->isVisible());

        auto *note = dialog.findChild<QPlainTextEdit *>(QStringLiteral("customerNote"));
        const int line = note->fontMetrics().lineSpacing();
        const int empty = note->height();
        // The 16 pixels leave room for frame and margins. With a line spacing of 16, the empty
        // field must be from 32 to 63 high.
        QVERIFY(empty >= 2 * line && empty < 3 * line + 16);
        // Six lines exceed the limit of four, so this checks both the growth and its end.
        note->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QTRY_VERIFY(note->height() >= 4 * line);
        const int full = note->height();
        QVERIFY(full < 5 * line + 16);
        // Frame and margins cancel out in the difference, which leaves exactly the two added
        // lines.
        QCOMPARE(full - empty, 2 * line);

        dialog.findChild<QLineEdit *>(QStringLiteral("customerCompanyName"))->setText(QStringLiteral("Brandt"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(saving.isWaiting());
        QVERIFY(spinner->isVisible());
        // The spinner is a child of the button, so its geometry is already in the button's
        // coordinates.
        QVERIFY(confirm->rect().contains(spinner->geometry()));
        saving.release();
        QTRY_VERIFY(!dialog.isVisible());
    }

    // On a low window the form scrolls; the actions stay below it instead of being drawn over it.
    void dialogScrollsOnALowWindow()
    {
        backend().setDefaultReply(reply(200, Json::object()));
        // The low window forces scrolling, the high one is the comparison; position and width
        // rules must hold in both.
        for (const int height : {520, 1000}) {
            QWidget window;
            window.resize(1000, height);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            Customer existing = named("Brandt");
            existing.id = QStringLiteral("k1");
            auto *dialog = new CustomerCreateDialog(context(), QStringLiteral("c1"), QStringLiteral("k1"), existing);
            DialogHost::open(&window, dialog);
            QTRY_VERIFY(dialog->isVisible());
            auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("customerDialogScroll"));
            auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("customerDialogConfirm"));
            // mapTo() needs `window` to be an ancestor of the dialog, so this also relies on the
            // host placing the dialog inside it.
            QVERIFY(window.rect().contains(dialog->mapTo(&window, dialog->rect().bottomRight())));
            QVERIFY2(confirm->mapTo(dialog, QPoint(0, 0)).y() >= scroll->geometry().bottom(), qPrintable(QString::number(height)));
            // The form keeps its width at both heights, so the scroll bar on the low window takes
            // nothing from it.
            QCOMPARE(scroll->widget()->width(), 560);
            if (height == 520)
                QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        }
    }

    void dialogFollowsTypeAndMode()
    {
        backend().setDefaultReply(reply(200, Json::object()));
        // Mode follows from the last two arguments: nullopt for both creates, an id with its
        // customer edits.
        CustomerCreateDialog creating(context(), QStringLiteral("c1"), std::nullopt, std::nullopt);
        creating.show();
        auto *confirm = creating.findChild<QPushButton *>(QStringLiteral("customerDialogConfirm"));
        QVERIFY(confirm->text().endsWith(QStringLiteral("Create")));
        QVERIFY(!creating.findChild<CollapsibleSection *>());
        auto *type = creating.findChild<QComboBox *>(QStringLiteral("customerTypeChoice"));
        auto *company = creating.findChild<QLineEdit *>(QStringLiteral("customerCompanyName"));
        auto *first = creating.findChild<QLineEdit *>(QStringLiteral("customerFirstName"));
        QVERIFY(company->isVisible() && !first->isVisible());
        type->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it.
        Q_EMIT type->activated(1);
        QVERIFY(!company->isVisible() && first->isVisible());
        auto *add = creating.findChild<QToolButton *>(QStringLiteral("customerTemplatesAdd"));
        QTRY_VERIFY(add->isEnabled());
        // click() does nothing on a disabled button, so this shows that the limit is reached after
        // at most four additions.
        for (int i = 0; i < 4; ++i)
            add->click();
        QVERIFY(!add->isEnabled());

        Customer existing = named("Brandt");
        existing.id = QStringLiteral("k1");
        CustomerCreateDialog editing(context(), QStringLiteral("c1"), QStringLiteral("k1"), existing);
        editing.show();
        QVERIFY(editing.findChild<QPushButton *>(QStringLiteral("customerDialogConfirm"))->text().endsWith(QStringLiteral("Save")));
        auto *section = editing.findChild<CollapsibleSection *>();
        QVERIFY(section && !section->isExpanded());
        // Both dialogs use the same backend, so the count covers the requests of the two together.
        QTRY_VERIFY(backend().requests().size() >= 4);
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestCustomersPage)
#include "tst_customers_page.moc"
