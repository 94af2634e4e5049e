/*
 * Drives the desktop invoice editor, the invoice list page and their smaller widgets with key
 * presses, clicks and direct view model calls, while a fake backend answers the HTTP requests.
 * Tests build their widgets on the context of a fixture that is made anew for each run, then
 * compare what the widgets show with what the view model holds or what the backend recorded.
 * Replies must be scripted before the widget or action that fetches them, because pages and
 * editors start loading by themselves. Effects that arrive through the event loop are awaited with
 * the QTRY_ macros; the rest is compared at once.
 */
#include "l10n/app_localizations.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
#include "views/desktop/accounting/invoices/invoice_item_editor.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"
#include "views/desktop/accounting/invoices/invoice_table_delegate.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "toolkit/number_field.h"
#include "toolkit/theme_roles.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtTest/QAbstractItemModelTester>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace tst_invoice_pages {

using namespace palvero;
using namespace palvero::test;

namespace {

// findChildren() returns rows in object tree order, which need not be the order on screen, so they
// are sorted by their y position and first() is the top line. The list is a snapshot: after a line
// is added or removed it has to be fetched again.
QList<InvoiceItemEditor *> rowsOf(QWidget &editor)
{
    QList<InvoiceItemEditor *> rows = editor.findChildren<InvoiceItemEditor *>();
    std::sort(rows.begin(), rows.end(), [](InvoiceItemEditor *a, InvoiceItemEditor *b) { return a->y() < b->y(); });
    return rows;
}

// Searches all descendants of the row by object name and gives null when no QLineEdit has that
// name, so the names here must match the object names set by the row widget.
QLineEdit *field(QWidget *row, const char *name)
{
    return row->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// The line member behind each number field of a row.
double mervane_shared::InvoiceItem::*memberOf(const QString &name)
{
    using mervane_shared::InvoiceItem;
    if (name == u"itemQuantity")
        return &InvoiceItem::quantity;
    if (name == u"itemUnitPrice")
        return &InvoiceItem::unitPriceNet;
    if (name == u"itemVat")
        return &InvoiceItem::vatRate;
    // Any name not matched above ends up here, not just "itemDiscount". A new number field
    // therefore needs its own branch, or its tests would read and write the discount.
    return &InvoiceItem::discountPercent;
}

// Each entry serves twice, as the object name that finds the widget and as the key memberOf() maps
// to a line member. Both tables below loop over it, so one more name adds five rows to the first
// and seven to the second.
const char *const kLineNumberFields[] = {"itemQuantity", "itemUnitPrice", "itemVat", "itemDiscount"};

} // namespace

// QTest calls the private slots as tests, apart from init(), cleanup() and those ending in _data,
// which fill the table for the slot of the same name. init() and cleanup() run around each table
// row, so rows share no fixture state.
class TestInvoicePages final : public QObject {
    Q_OBJECT
private:
    // Owns the context, session and backend the widgets work on. Tests keep their pages and
    // editors as locals, so these are destroyed before cleanup() resets the fixture beneath them.
    std::unique_ptr<InvoiceFixture> _fixture;

private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        // Requests for which a test scripts no reply get a 200 with an empty object, so the loads
        // an editor or page starts by itself still complete. Some tests replace this default with
        // a list of invoices.
        _fixture->backend().setDefaultReply(reply(200, Json::object()));
    }
    void cleanup() { _fixture.reset(); }

    void numberFieldReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::newRow("comma") << "2,5" << 2.5;
        QTest::newRow("blanks") << " 3 " << 3.0;
        QTest::newRow("letters") << "abc" << 1.0;
        QTest::newRow("empty") << "" << 1.0;
        QTest::newRow("thousands") << "1.234,56" << 1.0;
        QTest::newRow("infinity") << "inf" << 1.0;
    }
    // Junk keeps the stored number and the text the user typed.
    void numberFieldReading()
    {
        QFETCH(QString, text);
        QFETCH(double, stored);
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        QLineEdit *quantity = field(rowsOf(editor).first(), "itemQuantity");
        // Pins the starting value the refusing rows rely on; with another default their expected
        // 1.0 would no longer mean "unchanged".
        QCOMPARE(quantity->text(), QStringLiteral("1.0"));
        quantity->selectAll();
        // With everything selected, insert() replaces the old text and del() clears it, so the
        // field receives the row's text in one step and the editor needs neither to be shown nor
        // to have the focus.
        if (text.isEmpty())
            quantity->del();
        else
            quantity->insert(text);
        QCOMPARE(editor.viewModel().lines().first().item.quantity, stored);
        // The text must stay as entered even where it was accepted: " 3 " stores 3.0 but keeps its
        // blanks, so the field does not rewrite itself during input.
        QCOMPARE(quantity->text(), text);
    }

    // The values are ones that default number formatting would spoil: with six significant digits
    // 1000000.0 becomes "1e+06" and 123456789.12 becomes "1.23457e+08". The whole number 100000.0
    // also has to keep its ".0".
    void lineNumbersShowPlainAndReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        for (const char *name : kLineNumberFields) {
            // Only the first entry spells out std::pair. It fixes the element type that the
            // remaining braced pairs are converted to.
            for (const auto &[value, shown] : {std::pair{100000.0, "100000.0"}, {1000000.0, "1000000.0"}, {0.0001, "0.0001"},
                                               {123456789.12, "123456789.12"}, {-0.5, "-0.5"}})
                QTest::addRow("%s %s", name, shown) << QString::fromLatin1(name) << value << QString::fromLatin1(shown);
        }
    }
    // The field shows the line's number in plain digits, whole, and one more digit typed at
    // its end stores exactly what the field then shows.
    void lineNumbersShowPlainAndReadBack()
    {
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QString, shown);
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.resize(1200, 900);
        InvoiceEditorViewModel &model = editor.viewModel();
        // Lines are addressed by key instead of index; the same key ties the edit below and the
        // separate row widget to one line.
        const quint64 key = model.lines().first().key;
        const auto member = memberOf(name);
        model.editLine(key, [&](mervane_shared::InvoiceItem &line) { line.*member = value; });
        // This row is built after the model was edited, so its text comes from the stored value
        // and not from typing. It stands apart from the editor's own row so that the test can set
        // its width.
        InvoiceItemEditor row(model, key);
        row.resize(1100, row.sizeHint().height());
        row.show();
        // The width check needs a laid out widget and the key presses need a window, so both wait
        // until the row is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QLineEdit *number = row.findChild<QLineEdit *>(name);
        QCOMPARE(number->text(), shown);
        // With the cursor at the start, a number too long for its field would show its leading
        // digits instead of its tail.
        QCOMPARE(number->cursorPosition(), 0);
        QVERIFY(number->fontMetrics().horizontalAdvance(shown) <= number->contentsRect().width());

        number->setFocus();
        QTest::keyClick(number, Qt::Key_End);
        QTest::keyClick(number, Qt::Key_7);
        QCOMPARE(number->text(), shown + u'7');
        // For 0.0001 the field then reads "0.00017" and the line must hold 0.00017. A field that
        // had shown a shortened number would store the shortened one as soon as a digit was added.
        QCOMPARE(model.lines().first().item.*member, (shown + u'7').toDouble());
    }

    void lineNumbersTakeWhatIsTypedOrRefuse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("stored");
        for (const char *name : kLineNumberFields) {
            // Where taken is false, stored is just a filler: the test compares with the value read
            // before typing instead. "-0.5" is taken by all four fields, so the field itself sets
            // no lower bound of zero.
            const auto row = [name](const char *typed, bool taken, double stored) {
                QTest::addRow("%s %s", name, typed) << QString::fromLatin1(name) << QString::fromUtf8(typed) << taken << stored;
            };
            row("12,50", true, 12.5);
            row("0,12", true, 0.12);
            row("-0.5", true, -0.5);
            row("1.234,56", false, 0);
            row("zwei", false, 0);
            row("1e9x", false, 0);
            row("1e+05", false, 0);
        }
    }
    // A comma is the point; anything else that is no number keeps the line and marks the field.
    void lineNumbersTakeWhatIsTypedOrRefuse()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(double, stored);
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.resize(1200, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const auto member = memberOf(name);
        // Read before typing because the four members need not start with the same number, so the
        // refusing rows cannot name a fixed value.
        const double before = editor.viewModel().lines().first().item.*member;
        // The cast is needed for isRefused(), which QLineEdit does not have; the check after it
        // stops the test if the field is of another class.
        auto *number = qobject_cast<NumberField *>(field(rowsOf(editor).first(), name.toLatin1().constData()));
        QVERIFY(number);
        number->setFocus();
        number->selectAll();
        // Keys arrive one at a time, so a refused text passes through valid beginnings: "1.234,56"
        // is "1" and later "1.234" on the way. The line must still end with its number from before
        // the typing, not with such a beginning.
        QTest::keyClicks(number, typed);
        QCOMPARE(number->text(), typed);
        QCOMPARE(editor.viewModel().lines().first().item.*member, taken ? stored : before);
        QCOMPARE(number->isRefused(), !taken);
        // Either language of the message passes, so this check does not depend on the language the
        // editor runs in.
        if (!taken)
            QVERIFY(QStringList({QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number")}).contains(number->toolTip()));
    }

    void removingTheFirstLineKeepsTheSecondsTexts()
    {
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.resize(1200, 900);
        editor.show();
        // An invoice keeps at least one line: the remove button of a sole row is disabled, and it
        // becomes enabled below once a second row exists.
        QVERIFY(!rowsOf(editor).first()->findChild<QToolButton *>(QStringLiteral("itemRemove"))->isEnabled());
        editor.findChild<QPushButton *>(QStringLiteral("addItemButton"))->click();
        QTRY_COMPARE(rowsOf(editor).size(), 2);
        QList<InvoiceItemEditor *> rows = rowsOf(editor);
        QLineEdit *secondName = field(rows[1], "itemName");
        secondName->selectAll();
        QTest::keyClicks(secondName, QStringLiteral("Zweite"));
        field(rows[1], "itemUnitPrice")->selectAll();
        QTest::keyClicks(field(rows[1], "itemUnitPrice"), QStringLiteral("5"));
        QVERIFY(rows[0]->findChild<QToolButton *>(QStringLiteral("itemRemove"))->isEnabled());
        // The pointer is kept to prove identity. After the removal the remaining row must be this
        // very widget, not a new one filled from the model, so what the user typed there stays in
        // place.
        InvoiceItemEditor *kept = rows[1];
        rows[0]->findChild<QToolButton *>(QStringLiteral("itemRemove"))->click();
        QTRY_COMPARE(rowsOf(editor).size(), 1);
        QCOMPARE(rowsOf(editor).first(), kept);
        QCOMPARE(field(kept, "itemName")->text(), QStringLiteral("Zweite"));
        // The second line moves up, so its number drops from 2 to 1 both in the label and in the
        // model's position.
        QCOMPARE(kept->findChild<QLabel *>(QStringLiteral("itemNumber"))->text(), QStringLiteral("1"));
        QCOMPARE(editor.viewModel().lines().first().item.position, 1);
        // The remaining line has quantity 1 and a net price of 5; 5 × 1.19 = 5.95, so the total
        // includes 19 % VAT and was worked out again after the removal.
        QCOMPARE(editor.findChild<QLabel *>(QStringLiteral("totalGross"))->text(), QStringLiteral("5.95"));
    }

    // A refused line number stops "Entwurf speichern": the field takes the focus and nothing is
    // sent, so the quantity held before the typing never goes out as if typed.
    void aRefusedLineNumberStopsTheSave()
    {
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.resize(1200, 900);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QLineEdit *quantity = field(rowsOf(editor).first(), "itemQuantity");
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("zwei"));
        // Moves the focus off the quantity first. Otherwise the focus check below would pass even
        // if saving had done nothing.
        QTest::mouseClick(field(rowsOf(editor).first(), "itemName"), Qt::LeftButton);
        // A real mouse click is sent because it goes through focus handling like a user's click,
        // which click() would skip.
        QTest::mouseClick(editor.findChild<QPushButton *>(QStringLiteral("saveDraftButton")), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), quantity);
        QVERIFY(!editor.viewModel().busy());
        // The editor's own loads are GET requests and may have been recorded, so the test looks
        // for any other method instead of expecting an empty list. On failure the request's target
        // is printed.
        for (const RecordedRequest &request : _fixture->backend().requests())
            QVERIFY2(request.method == "GET", request.target.constData());
    }

    // A new editor has no customer chosen, so saving ends with this text in the error label.
    // click() works here without showing the editor.
    void saveWithoutCustomerShowsTheMessage()
    {
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.findChild<QPushButton *>(QStringLiteral("saveDraftButton"))->click();
        QTRY_COMPARE(editor.findChild<QLabel *>(QStringLiteral("invoiceEditorError"))->text(),
                     QStringLiteral("Customer is required"));
    }

    // The customer picker: "—" with the clear icon, a divider, then the customers by name with
    // the person icon; a real click on "—" clears the customer. The template picker marks the
    // default template with the star in the primary colour and the others with the document.
    void pickersShowTheirRowsAndIcons()
    {
        FakeBackend &backend = _fixture->backend();
        // The replies are deliberately unordered: "zeta" arrives before "ACME", so the picker's
        // order has to come from sorting. The blanks around the e-mail must be gone in the
        // subtitle, which joins e-mail and phone with a bullet.
        backend.on("GET", "/api/accounting/customers/list",
                   reply(200, {{"customers", Json::array({{{"id", "k2"}, {"company_name", "zeta"}},
                                                          {{"id", "k1"}, {"company_name", "ACME"}, {"customer_no", 17},
                                                           {"email", " a@acme.example "}, {"phone", "040"}}})}}));
        // The default template comes second in the reply but must be listed first. Only "Standard"
        // has a language and only "Schlicht" has a document type, so the two subtitles are built
        // from different fields.
        backend.on("GET", "/api/accounting/document-templates/list",
                   reply(200, {{"document_templates",
                                Json::array({{{"id", "t1"}, {"name", "Schlicht"}, {"doc_type", "invoice"}},
                                             {{"id", "t2"}, {"name", "Standard"}, {"is_default", true}, {"language", "de-DE"}}})}}));
        DesktopInvoiceEditor editor(*_fixture->engine.context, std::nullopt);
        editor.resize(1200, 900);
        editor.show();
        // Both lists have to be loaded before a picker opens, or it would lack the rows checked
        // below.
        QTRY_COMPARE(editor.viewModel().customers().size(), 2);
        QTRY_COMPARE(editor.viewModel().templates().size(), 2);
        // Chooses a customer up front so that the click on "—" has something to clear.
        editor.viewModel().chooseCustomer(QStringLiteral("k1"));

        editor.findChild<QPushButton *>(QStringLiteral("customerField"))->click();
        SalesPickerDialog *picker = nullptr;
        // The assignment sits inside the macro so that the search is repeated until the dialog
        // exists; picker then points to it.
        QTRY_VERIFY((picker = editor.window()->findChild<SalesPickerDialog *>()));
        QListWidget *rows = picker->rows();
        // Captures the variable rows by reference, so after rows is set to the list of a newly
        // opened dialog the same lambda reads that list. "none" keeps a missing icon apart from an
        // icon whose value is 0.
        const auto rowAt = [&rows](int row) {
            const QListWidgetItem *item = rows->item(row);
            return QStringList{item->data(SalesPickerDialog::kTitleRole).toString(),
                               item->data(SalesPickerDialog::kSubtitleRole).toString(),
                               item->data(SalesPickerDialog::kIconRole).isValid()
                                   ? QString::number(item->data(SalesPickerDialog::kIconRole).toInt())
                                   : QStringLiteral("none")};
        };
        QCOMPARE(rows->count(), 4); // "—", the divider, two customers
        QCOMPARE(rowAt(0), (QStringList{"—", "No selection", QString::number(int(LineIcon::close))}));
        QCOMPARE(rowAt(2), (QStringList{"ACME (No. 17)", "a@acme.example • 040", QString::number(int(LineIcon::person))}));
        QCOMPARE(rowAt(3).first(), QStringLiteral("zeta"));
        // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and
        // not to the list widget.
        const QRect none = rows->visualItemRect(rows->item(0));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, none.center());
        // Once the dialog is gone, picker and rows point to deleted objects. Both are fetched
        // again after each opening.
        QTRY_VERIFY(!editor.window()->findChild<SalesPickerDialog *>());
        QCOMPARE(editor.viewModel().customerId(), std::nullopt);
        // From the keyboard: Tab leaves the search for the rows, the arrows pass the divider, Enter picks.
        editor.findChild<QPushButton *>(QStringLiteral("customerField"))->click();
        QTRY_VERIFY((picker = editor.window()->findChild<SalesPickerDialog *>()));
        rows = picker->rows();
        picker->activateWindow();
        picker->searchField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->searchField()->hasFocus());
        QTest::keyClick(picker->searchField(), Qt::Key_Tab);
        QTRY_VERIFY(rows->hasFocus());
        QCOMPARE(rows->currentRow(), 0);
        QTest::keyClick(rows, Qt::Key_Down);
        // One press goes from row 0 to row 2, because the divider at row 1 cannot become current.
        QCOMPARE(rows->currentRow(), 2);
        QTest::keyClick(rows, Qt::Key_Return);
        QTRY_VERIFY(!editor.window()->findChild<SalesPickerDialog *>());
        QCOMPARE(editor.viewModel().customerId(), std::optional<QString>(QStringLiteral("k1")));

        editor.findChild<QPushButton *>(QStringLiteral("templateField"))->click();
        QTRY_VERIFY((picker = editor.window()->findChild<SalesPickerDialog *>()));
        rows = picker->rows();
        QCOMPARE(rowAt(0), (QStringList{"Auto", "Use customer / company default", QString::number(int(LineIcon::autoAwesome))}));
        QCOMPARE(rowAt(2), (QStringList{"Standard", "de-DE • default", QString::number(int(LineIcon::star))}));
        QVERIFY(rows->item(2)->data(SalesPickerDialog::kAccentRole).toBool());
        QCOMPARE(rowAt(3), (QStringList{"Schlicht", "invoice", QString::number(int(LineIcon::description))}));
        QVERIFY(!rows->item(3)->data(SalesPickerDialog::kAccentRole).toBool());
        QTest::keyClicks(picker->searchField(), QStringLiteral("xyz"));
        // A search without a hit leaves three rows: "Auto", the divider and the message. The fixed
        // choice therefore stays available while filtering.
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->item(2)->text(), QStringLiteral("No templates found"));
        // Closes the dialog without picking, so no open dialog is left when the editor goes out of
        // scope.
        picker->reject();
    }

    // The shared width is that of the widest status text plus 20, but at least 90: a widest text
    // of 60 px gives 90, one of 85 px gives 105. The texts are measured in the current language
    // and in the chip's own label font.
    void chipsShareOneWidth()
    {
        QWidget probe;
        const QFont font = invoiceChipLabelStyle(probe.font());
        const int width = invoiceChipMinWidth(*_fixture->engine.context, font);
        QVERIFY(width >= 90);
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString &status : InvoiceListViewModel::statusWireTexts())
            widest = std::max(widest, metrics.horizontalAdvance(_fixture->engine.context->localizations().statusValue(status)));
        QCOMPARE(width, std::max(90, widest + 20));
        // A second call with the same context and font must give the same width.
        QCOMPARE(invoiceChipMinWidth(*_fixture->engine.context, font), width);
    }

    // The document chip's fill and border take their own opacity, also over the translucent
    // colour of canceled.
    void documentChipColours_data()
    {
        // The status text is matched without regard to case or outer blanks, and an unknown one
        // falls back to the draft's grey. The black of canceled has alpha 138 of 255, about 0.54,
        // which makes it the row that tells replaced opacity from multiplied opacity.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("canceled in capitals") << " CANCELED " << QColor(0, 0, 0, 138);
        QTest::newRow("sent") << "sent" << QColor(0xFFFF9800);
        QTest::newRow("misspelt is a draft") << "sentt" << QColor(0xFF9E9E9E);
    }
    void documentChipColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        ThemeColors theme;
        theme.surface = QColor(0xFFFFFBFE);
        const ChipColors chip = documentChipColors(mervane_shared::accountingDocumentStatusFromDb(status), theme);
        // rgb() leaves the alpha out, so the opacity is compared separately, with a tolerance for
        // rounding.
        QCOMPARE(chip.text.rgb(), colour.rgb());
        QVERIFY(qAbs(chip.text.alphaF() - colour.alphaF()) < 0.01);
        // The border's 0.25 replaces the colour's own alpha. Multiplying would give about 0.14 for
        // canceled and fail here.
        QVERIFY(qAbs(chip.border.alphaF() - 0.25) < 0.01);
        QCOMPARE(chip.border.rgb(), colour.rgb());
        // The fill is 8 % of the status colour over 92 % of the surface. For canceled the red part
        // is 0 × 0.08 + 1 × 0.92 = 0.92; carrying its alpha of 0.54 into the mix would give about
        // 0.96, outside the tolerance.
        const auto mixed = [&](double over, double under) { return over * 0.08 + under * 0.92; };
        QVERIFY(qAbs(chip.fill.redF() - mixed(colour.redF(), theme.surface.redF())) < 0.01);
        QVERIFY(qAbs(chip.fill.blueF() - mixed(colour.blueF(), theme.surface.blueF())) < 0.01);
    }

    // The variants differ in what counts as empty: invoice drops blank lines first and shows the
    // empty text if none remain, while document keeps blank lines and shows it only when given no
    // line at all.
    void infoBlockVariants_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("empty");
        const QStringList blanks{QStringLiteral(" "), QString()};
        QTest::newRow("invoice: blank lines give the empty text") << false << blanks << QStringList{"Keine"} << true;
        QTest::newRow("document: blank lines stay") << true << blanks << blanks << false;
        QTest::newRow("invoice: blank dropped, others kept")
            << false << QStringList{"Musterweg 1", " ", "Berlin"} << QStringList{"Musterweg 1", "Berlin"} << false;
        QTest::newRow("document: no line gives the empty text") << true << QStringList{} << QStringList{"Keine"} << true;
    }
    void infoBlockVariants()
    {
        QFETCH(bool, document);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, shown);
        QFETCH(bool, empty);
        SalesInfoBlock *block =
            salesInfoBlock("block", document ? SalesInfoBlock::Variant::document : SalesInfoBlock::Variant::invoice);
        // Deletes the block at the end of the test, also when a check returns early.
        std::unique_ptr<SalesInfoBlock> owner(block);
        block->setContent(QStringLiteral("Von"), lines, QStringLiteral("Keine"));
        QCOMPARE(block->title(), QStringLiteral("Von"));
        QCOMPARE(block->shownLines(), shown);
        QCOMPARE(block->showsEmptyText(), empty);
    }

    // The document variant cuts a long title and long lines; the invoice variant wraps its lines.
    void infoBlockCutsOrWraps()
    {
        const QString longText = QStringLiteral("Autohaus Krüger KG, Niederlassung Süd, Industriestraße 144");
        SalesInfoBlock documentBlock(SalesInfoBlock::Variant::document);
        documentBlock.setContent(longText, {longText}, QString());
        // 160 px is too narrow for the text, so both the title and the single line must be cut;
        // these are the two labels counted below.
        documentBlock.setFixedWidth(160);
        documentBlock.show();
        const QList<QLabel *> documentLabels = documentBlock.findChildren<QLabel *>();
        QCOMPARE(documentLabels.size(), 2);
        // The labels are cut once the block has its width.
        for (QLabel *label : documentLabels)
            QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        SalesInfoBlock invoiceBlock(SalesInfoBlock::Variant::invoice);
        invoiceBlock.setContent(QStringLiteral("Von"), {longText}, QString());
        auto *line = invoiceBlock.findChild<QLabel *>(QStringLiteral("infoBlockLine"));
        // Wrapping and text can be checked without showing the block, since the invoice variant
        // does not change the text to fit a width.
        QVERIFY(line->wordWrap());
        QCOMPARE(line->text(), longText);
    }

    void listShowsRowsAndTheDecoderText()
    {
        // The three invoices cover the fallbacks of the number column: without a number the id is
        // shown, with one the number, and an empty object gives "—".
        _fixture->backend().on("GET", "/api/accounting/invoices/list",
                               reply(200, {{"invoices", Json::array({{{"id", "i-1"}, {"total_gross", 1234.5}},
                                                                     {{"number", "RE-7"}, {"id", "i-2"}}, Json::object()})},
                                           {"next_cursor", "n2"}}));
        DesktopInvoicesContent page(*_fixture->engine.context, true, QStringLiteral("  RE  "));
        // Watches the model for inconsistent signals and indexes while rows are loaded, appended
        // and refreshed, and reports them as test failures.
        QAbstractItemModelTester tester(page.table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        page.resize(1280, 700);
        page.show();
        QTRY_COMPARE(page.table()->model()->rowCount(), 3);
        QAbstractItemModel *model = page.table()->model();
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("i-1"));
        QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("1234.50"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("RE-7"));
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("—"));
        // The search text was passed with blanks on both sides; finding "RE" directly after "q="
        // shows they were trimmed before sending.
        QVERIFY(_fixture->backend().lastRequest().query().contains("&q=RE"));
        // Replaces the earlier reply for this path, so it has to be set before scrolling asks for
        // the next page.
        _fixture->backend().on("GET", "/api/accounting/invoices/list", reply(200, {{"invoices", Json::array({{{"id", "i-4"}}})}}));
        // Scrolling with these values fetches the next page using the cursor "n2" from the first
        // reply. Its one invoice is appended to the three, giving four rows.
        page.viewModel().onScrolled(0, 0);
        QTRY_COMPARE(model->rowCount(), 4);
        QVERIFY(_fixture->backend().lastRequest().query().contains("&cursor=n2"));

        // The body is not JSON although the status is 200, so the error comes from reading the
        // reply and not from the status.
        _fixture->backend().on("GET", "/api/accounting/invoices/list", replyRaw(200, "not json"));
        page.findChild<QToolButton *>(QStringLiteral("invoiceRefreshButton"))->click();
        auto *error = page.findChild<QLabel *>(QStringLiteral("invoiceListError"));
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Invalid JSON in reply"));
    }

    // Header clicks through the header itself: a sortable column sorts ascending, then flips;
    // "Aktionen" neither sorts nor takes the arrow.
    void headerClicksSortOnlyTheSortableColumns()
    {
        _fixture->backend().setDefaultReply(reply(200, {{"invoices", Json::array({{{"id", "i-1"}}})}}));
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        page.resize(959, 600);
        page.show();
        // The first load must be over before requests are counted, or it could be mistaken for one
        // caused by a click.
        QTRY_VERIFY(page.viewModel().started() && !page.viewModel().loading());
        QHeaderView *header = page.table()->horizontalHeader();
        // Aims at the middle of the section, away from the edges where a press would start
        // resizing the column. The position is relative to the header's viewport, as the click is.
        const auto click = [header](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        const auto lists = [this] { return _fixture->requestsTo("accounting/invoices/list").size(); };
        const auto before = lists();
        click(InvoiceListViewModel::Column::actions);
        // The list starts sorted by issue date, newest first, and a click on the actions column
        // has to leave that untouched.
        QCOMPARE(header->sortIndicatorSection(), int(InvoiceListViewModel::Column::issued));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(lists(), before);

        click(InvoiceListViewModel::Column::customer);
        QTRY_COMPARE(lists(), before + 1);
        QVERIFY(_fixture->backend().lastRequest().query().contains("sort_by=buyer_name&sort_dir=asc"));
        QCOMPARE(header->sortIndicatorSection(), int(InvoiceListViewModel::Column::customer));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // The next click waits until the list has loaded, so each click is checked against its own
        // request.
        QTRY_VERIFY(!page.viewModel().loading());
        click(InvoiceListViewModel::Column::customer);
        QTRY_COMPARE(lists(), before + 2);
        QVERIFY(_fixture->backend().lastRequest().query().contains("sort_by=buyer_name&sort_dir=desc"));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QTRY_VERIFY(!page.viewModel().loading());
        click(InvoiceListViewModel::Column::actions);
        QCOMPARE(header->sortIndicatorSection(), int(InvoiceListViewModel::Column::customer));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(lists(), before + 2);
    }

    // The page beside the sidebar of a 1280 px window shows a draft's five buttons whole; where
    // the table must scroll sideways, a click in a half-shown cell does not move it.
    void rowButtonsStayInViewAndAClickKeepsTheTablePut()
    {
        _fixture->backend().setDefaultReply(reply(
            200, {{"invoices", Json::array({{{"id", "i-1"}, {"number", "RE-2026-000015"}, {"buyer_name", "Autohaus Krüger KG"},
                                             {"status", "draft"}}})}}));
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.resize(959, 600);
        page.show();
        QTRY_COMPARE(page.table()->model()->rowCount(), 1);
        QTableView *table = page.table();
        QHeaderView *header = table->horizontalHeader();
        const int actions = InvoiceListViewModel::Column::actions;
        // The column's left edge plus five button widths must lie within the viewport, so none of
        // the draft's buttons is cut off.
        QTRY_VERIFY(header->sectionViewportPosition(actions) + 5 * InvoiceTableDelegate::kButtonSize <=
                    table->viewport()->width());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

        // Narrow enough that the customer column is at its least and the buttons begin in sight.
        int fixed = 0;
        // Adds up the columns left of the buttons, counting the customer column at its minimum
        // because it is the one that gives way when the page narrows.
        for (int column = 0; column < actions; ++column)
            fixed += column == InvoiceListViewModel::Column::customer ? header->minimumSectionSize() : header->sectionSize(column);
        page.resize(fixed + 32 + 2 * table->frameWidth() + 80, 600);
        QTRY_VERIFY(table->horizontalScrollBar()->maximum() > 0);
        table->horizontalScrollBar()->setValue(0);
        const int start = header->sectionViewportPosition(actions);
        // Makes sure the setup worked: the actions column has to begin inside the viewport,
        // otherwise the click below would miss the half-shown cell.
        QVERIFY(start > 0 && start < table->viewport()->width());
        const QRect cell = table->visualRect(table->model()->index(0, actions));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(start + 2, cell.center().y()));
        // A view scrolls to a clicked cell on a timer of a double click's length and a bit; one of
        // ours started after it fires after it.
        QTimer outlast;
        outlast.setSingleShot(true);
        outlast.start(QApplication::doubleClickInterval() + 100);
        QTRY_VERIFY(!outlast.isActive());
        QCOMPARE(table->horizontalScrollBar()->value(), 0);
        // Besides not scrolling, the click must not have opened a page.
        QVERIFY(ui.pushedPages.isEmpty());
    }

    void rowButtonsAreOfferedByTheMenuKey()
    {
        _fixture->backend().setDefaultReply(reply(
            200, {{"invoices", Json::array({{{"id", "i-1"}, {"number", "RE-1"}, {"status", "draft"}},
                                            {{"number", "RE-2"}, {"status", "sent"}}})}}));
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.resize(1200, 600);
        page.show();
        page.activateWindow();
        // Key presses and popup menus depend on the active window, so the test waits for
        // activation before giving the table the focus.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QTRY_COMPARE(page.table()->model()->rowCount(), 2);
        QTableView *table = page.table();
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        // Flattens a menu into its texts and marks disabled entries with " (off)", so one
        // comparison covers order, wording and state.
        const auto entries = [](const QMenu *menu) {
            QStringList texts;
            for (const QAction *action : menu->actions())
                texts << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            return texts;
        };
        // A sent invoice without an id: its buttons, disabled as they are drawn.
        QTest::keyClick(table, Qt::Key_Down);
        // A single Down ends on the second row, so taking the focus must already have made the
        // first row current.
        QCOMPARE(table->currentIndex().row(), 1);
        // The table selects nothing: the current row is outlined in the highlight colour.
        const QRect current = table->visualRect(table->model()->index(1, 0));
        const QColor edge = table->viewport()->grab().toImage().pixelColor(current.left() + 1, current.center().y());
        const QColor highlight = table->palette().color(QPalette::Highlight);
        // Adds up the differences of the three colour channels; staying below 40 leaves room for
        // blending at the edge, for example 10 per channel.
        QVERIFY2(std::abs(edge.red() - highlight.red()) + std::abs(edge.green() - highlight.green()) +
                         std::abs(edge.blue() - highlight.blue()) < 40,
                 qPrintable(edge.name()));
        QTest::keyClick(table, Qt::Key_Menu);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(entries(menu), (QStringList{"Preview (off)", "Save (off)"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        // The first menu has to be closed before the next key press, or activePopupWidget() could
        // return it again in place of the draft's menu.
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The draft: "Edit" from the menu opens the editor, as its button does.
        QTest::keyClick(table, Qt::Key_Up);
        QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(entries(menu), (QStringList{"Preview", "Save", "Optionen", "Edit", "Delete"}));
        // Presses Down until "Edit", the fourth entry, is active, so the test does not depend on
        // which entry is active when the menu opens.
        while (menu->activeAction() != menu->actions().at(3))
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_COMPARE(ui.pushedPages.size(), 1);
        QCOMPARE(ui.pushedPages.first()->objectName(), QStringLiteral("DesktopInvoiceEditor"));
        // The fake UI only collects the pushed pages, so the test deletes them itself.
        qDeleteAll(ui.pushedPages);
    }

    void newInvoicePushesTheEditorAndReloadsOnAnInvoice()
    {
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        FakeAccountingUi ui;
        page.setUi(&ui);
        page.show();
        QTRY_VERIFY(!page.viewModel().loading() && page.viewModel().started());
        auto *button = page.findChild<QPushButton *>(QStringLiteral("newInvoiceButton"));
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("New invoice"));
        QVERIFY(!button->icon().isNull());
        const auto before = _fixture->requestsTo("accounting/invoices/list").size();
        // openEditor() is a coroutine that ends once the pushed page has given its answer;
        // waitFor() runs the event loop until then. Without an answer set, the list must not be
        // requested again.
        QVERIFY(QCoro::waitFor(test::finished(page.openEditor(std::nullopt))));
        QCOMPARE(ui.pushedPages.size(), 1);
        QCOMPARE(ui.pushedPages.first()->objectName(), QStringLiteral("DesktopInvoiceEditor"));
        QCOMPARE(_fixture->requestsTo("accounting/invoices/list").size(), before);
        // From here on the pushed page answers with a value, which counts as a saved invoice and
        // leads to exactly one more list request.
        ui.pushAnswer = QVariant(QStringLiteral("saved"));
        QVERIFY(QCoro::waitFor(test::finished(page.openEditor(QStringLiteral("i-1")))));
        QTRY_COMPARE(_fixture->requestsTo("accounting/invoices/list").size(), before + 1);
        qDeleteAll(ui.pushedPages);
    }

    void newInvoiceNeedsTheWriteRight()
    {
        // Replaces the signed-in user by one with just the read right, before the page is built,
        // so the page sees these rights from the start.
        signIn(_fixture->session(), accountingUser(QStringLiteral("u2"), QMap<QString, bool>{{"accounting.invoices.read", true}}),
               {company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true, mervane_shared::CompanyRole::user)});
        DesktopInvoicesContent page(*_fixture->engine.context, true);
        page.show();
        // The page is shown first because isVisible() is false for any child of a hidden window,
        // which would let the check pass without proving anything.
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("newInvoiceButton"))->isVisible());
    }
};

} // namespace tst_invoice_pages

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_invoice_pages::TestInvoicePages)
#include "tst_invoice_pages.moc"
