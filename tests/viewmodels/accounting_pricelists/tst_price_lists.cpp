/*
 * Checks how price lists and their items are formatted, edited, saved and deleted, and how the
 * page controller loads them from a fake backend. The first tests call form and text functions
 * directly. The page tests register replies, run a controller task to its end or wait for a state,
 * then compare the recorded requests with the controller's selection, details and error. Replies
 * must be registered before the call that needs them, and taking the requests empties the record,
 * so a later check sees only what came after. Fixture and controller are made anew for each test
 * run.
 */
#include "api/api.h"
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "tests/support/fake_accounting_ui.h"
#include "tests/viewmodels/accounting/invoices/invoice_fixture.h"
#include "viewmodels/accounting/pricelists/price_list_item_form.h"
#include "viewmodels/accounting/pricelists/price_list_items_model.h"
#include "viewmodels/accounting/pricelists/price_list_page_rules.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <QtTest/QAbstractItemModelTester>

namespace tst_price_lists {

using namespace palvero;
using namespace palvero::test;
using mervane_shared::AccountingPriceList;
using mervane_shared::AccountingPriceListItem;
using mervane_shared::AccountingProduct;

namespace {

// These paths carry no query: they serve both to register replies and to compare recorded paths,
// while the query is checked apart from them.
const QByteArray kLists = "/api/accounting/price-lists/list";
const QByteArray kItems = "/api/accounting/price-lists/items/list";
const QByteArray kProducts = "/api/accounting/products/list";
const QByteArray kUnits = "/api/accounting/units/list";

// Builds the reply body for a list request. The test picks the ids itself, so it plays a filtered
// or changed answer by leaving a list out; no ids give an empty array.
Json lists(std::initializer_list<const char *> ids)
{
    Json rows = Json::array();
    for (const char *id : ids)
        rows.push_back({{"id", id}, {"name", std::string("Liste ") + id}, {"currency", "EUR"}, {"active", true}});
    return {{"price_lists", rows}};
}

// Ids are numbered from the position, i1 for the first name and i2 for the second, so every reply
// starts again at i1.
Json itemsNamed(std::initializer_list<const char *> names)
{
    Json rows = Json::array();
    int id = 0;
    for (const char *name : names)
        rows.push_back({{"id", "i" + std::to_string(++id)}, {"name", name}, {"unit_price_net", 1.5}});
    return {{"items", rows}};
}

// Returns the keys in the object's own order. It suits checks on which fields are sent, where a
// field that should have been left out would show up as an extra key.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// A null sku or unit leaves the field unset, which is not the same as an empty text. The name is
// read as UTF-8 and may hold umlauts; the other texts are read as Latin-1.
AccountingProduct product(const char *id, const char *sku, const char *name, const char *unit, double price, double vat)
{
    AccountingProduct made;
    made.id = QString::fromLatin1(id);
    if (sku)
        made.sku = QString::fromLatin1(sku);
    made.name = QString::fromUtf8(name);
    if (unit)
        made.unitCode = QString::fromLatin1(unit);
    made.unitPriceNet = price;
    made.vatRate = vat;
    return made;
}

} // namespace

class TestPriceLists final : public QObject {
    Q_OBJECT
    std::unique_ptr<InvoiceFixture> _fixture;
    // Declared after the fixture it is built from, so that member destruction, which runs in
    // reverse order, also removes the controller first.
    std::unique_ptr<RecordPageController> _page;
    // The controller gets a function that reads this member, not a copy of it, so a test can
    // change it between two loads.
    bool _includeInactive = false;

    // Creates the controller at the first call, so tests of plain functions never build one. The
    // function handed to the controller captures this object, which outlives it.
    RecordPageController &page()
    {
        if (!_page)
            _page = std::make_unique<RecordPageController>(
                _fixture->session(), _fixture->engine.context->api(), _fixture->engine.context->log(),
                priceListPageParams(RecordLanguage({}, false), [this] { return _includeInactive; }));
        return *_page;
    }
    FakeBackend &backend() { return _fixture->backend(); }
    // Blocks the test while the event loop runs, until the task has ended. A failing QVERIFY
    // returns only from this helper, so the calling test goes on to its next line.
    void run(QCoro::Task<> task) { QVERIFY(QCoro::waitFor(finished(std::move(task)))); }
    // Plays a dialog that ignores the record it is opened with and gives the fixed result at once.
    static RecordPageController::RecordDialog answering(std::optional<Json> result)
    {
        return [result](std::optional<Json>) -> QCoro::Task<std::optional<Json>> {
            // The inner function is a coroutine and takes the value as a parameter, because
            // parameters are copied into the coroutine frame. A captured value would live in the
            // function object, which may be gone before the task ends.
            return [](std::optional<Json> value) -> QCoro::Task<std::optional<Json>> { co_return value; }(result);
        };
    }
    // Gives method and path of each request in the order sent and empties the record. A test that
    // also needs queries or bodies has to copy the requests before calling this.
    QStringList pathsSent()
    {
        QStringList paths;
        for (const RecordedRequest &request : backend().takeRequests())
            paths.append(QString::fromLatin1(request.method + ' ' + request.path()));
        return paths;
    }
    /// Lists "a" and "b" loaded with "b" selected and its items loaded.
    void selectB()
    {
        backend().on("GET", kLists, reply(200, lists({"a", "b"})));
        run(page().reload());
        // The items reply is registered first because selecting a list starts loading its items
        // without a further call.
        backend().on("GET", kItems, reply(200, itemsNamed({"Schraube"})));
        page().select(QStringLiteral("b"));
        // The load goes on after select has returned, so the one item has to be waited for.
        QTRY_COMPARE(page().details().size(), 1);
        // Drops the requests of the preparation, so that tests count only their own.
        backend().takeRequests();
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row, so rows can't
    // influence each other.
    void init()
    {
        _fixture = std::make_unique<InvoiceFixture>();
        _includeInactive = false;
    }
    void cleanup()
    {
        // The controller works with the fixture's session, api and log, so it has to go before the
        // fixture.
        _page.reset();
        _fixture.reset();
    }

    // The number column is the shortest text with at most three decimals, the money column always
    // has two.
    void numberFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("money");
        QTest::newRow("1") << 1.0 << "1" << "1.00";
        QTest::newRow("2.5") << 2.5 << "2.5" << "2.50";
        // The money text rounds the half away from zero, so 0.125 becomes 0.13 and not 0.12.
        QTest::newRow("0.125") << 0.125 << "0.125" << "0.13";
        QTest::newRow("10") << 10.0 << "10" << "10.00";
        // Zeros are dropped only after the decimal point. Stripping them from the whole text would
        // turn 100 into 1.
        QTest::newRow("100") << 100.0 << "100" << "100.00";
        // Rounding to three decimals gives 1.000, and then the zeros and the point go, which
        // leaves 1.
        QTest::newRow("1.0004") << 1.0004 << "1" << "1.00";
        QTest::newRow("zero") << 0.0 << "0" << "0.00";
        // The sign survives although the value rounds to zero, in both formats.
        QTest::newRow("small negative") << -0.0001 << "-0" << "-0.00";
        QTest::newRow("negative zero") << -0.0 << "-0" << "-0.00";
        // The nearest double lies slightly below 2.675, so printing it with two decimals would
        // give 2.67. The expected 2.68 needs rounding that starts from the decimal value.
        QTest::newRow("half away from zero") << 2.675 << "2.675" << "2.68";
        QTest::newRow("12.5") << 12.5 << "12.5" << "12.50";
    }
    void numberFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, number);
        QFETCH(QString, money);
        QCOMPARE(priceListNumberText(value), number);
        QCOMPARE(priceListMoneyText(value), money);
    }

    // The cells are title, unit, minimum quantity, net price, VAT rate and validity, in this
    // order.
    void itemCells_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QStringList>("cells");
        // With no data the quantity shows as 1 and the price as 0.00, while unit, rate and dates
        // stay empty.
        QTest::newRow("custom, nothing") << QByteArray(R"({"id":"1"})")
                                         << QStringList{"(unnamed)", "", "1", "0.00", "", ""};
        // Without a product the name is the title and the SKU only steps in when the name is
        // missing.
        QTest::newRow("custom falls back to its SKU") << QByteArray(R"({"sku":"S-1","min_quantity":2.5,"unit_price_net":3})")
                                                      << QStringList{"S-1", "", "2.5", "3.00", "", ""};
        // A blank SKU counts as none, so the title is the bare name without a dash in front.
        QTest::newRow("product, blank SKU") << QByteArray(R"({"product_id":"p","sku":" ","name":"Montage","vat_rate":19})")
                                            << QStringList{"Montage", "", "1", "0.00", "19%", ""};
        // With a product the title is SKU, dash and name. The dash stays when the name is missing.
        QTest::newRow("product, SKU, no name") << QByteArray(R"({"product_id":"p","sku":"MON","vat_rate":7.5})")
                                               << QStringList{"MON —", "", "1", "0.00", "7.5%", ""};
        // With only an end date the arrow stands in front of it, which marks the start as open.
        QTest::newRow("product, SKU and name") << QByteArray(R"({"product_id":"p","sku":"MON","name":"Montage","unit_code":"h","unit_price_net":58.5,"valid_to":"2026-12-31T00:00:00.000"})")
                                               << QStringList{"MON — Montage", "h", "1", "58.50", "", "→ 2026-12-31"};
        // A rate of 0 is shown as 0%, while a missing rate leaves the cell empty. Dates with and
        // without a time end up in the same short form.
        QTest::newRow("both dates, rate 0") << QByteArray(R"({"name":"X","vat_rate":0,"valid_from":"2026-01-01","valid_to":"2026-06-30"})")
                                            << QStringList{"X", "", "1", "0.00", "0%", "2026-01-01 → 2026-06-30"};
    }
    void itemCells()
    {
        QFETCH(QByteArray, item);
        QFETCH(QStringList, cells);
        page();
        backend().on("GET", kLists, reply(200, lists({"a"})));
        run(page().reload());
        Json body = {{"items", Json::array({Json::parse(item.toStdString())})}};
        backend().on("GET", kItems, reply(200, body));
        // The model is made before a list is selected, so the row has to reach it through the
        // controller's change notifications and not through its first read.
        PriceListItemsModel model(page(), RecordLanguage({}, false));
        // The tester watches the model's signals and fails the test when they don't match its
        // rows, for instance when a row appears without an insert or a reset.
        QAbstractItemModelTester tester(&model);
        page().select(QStringLiteral("a"));
        QTRY_COMPARE(model.rowCount(), 1);
        QStringList shown;
        // Reads the columns in front of the actions column, so a new text column must be placed
        // before it to be checked here.
        for (int column = 0; column < PriceListItemsModel::kActionsColumn; ++column)
            shown.append(model.index(0, column).data().toString());
        QCOMPARE(shown, cells);
        QCOMPARE(model.headerData(PriceListItemsModel::kActionsColumn, Qt::Horizontal).toString(), QStringLiteral("Actions"));
    }

    // An empty sent column means that nothing is saved. The invalid column lists the unreadable
    // fields, joined by commas in the order the form reports them.
    void itemForm_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("vatRate");
        QTest::addColumn<QString>("minQuantity");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("invalid");
        // The comma is read as a decimal point, and the blank quantity is sent as 1.0.
        QTest::newRow("decimal comma") << "" << "Montage" << "12,5" << "" << "" << QByteArray(R"({"name":"Montage","unit_price_net":12.5,"min_quantity":1.0})") << "";
        // With both a point and a comma the text is refused rather than guessed at, so 1.234,5
        // can't be saved as a wrong price.
        QTest::newRow("thousands separator stops the save") << "" << "Montage" << "1.234,5" << "" << "" << QByteArray() << "unitPrice";
        // A blank price is sent as 0.0. A typed VAT rate of 0 is sent too, whereas a blank one is
        // left out, as the first row shows.
        QTest::newRow("VAT 0 kept") << "" << "Montage" << "" << "0" << "2,5" << QByteArray(R"({"name":"Montage","unit_price_net":0.0,"vat_rate":0.0,"min_quantity":2.5})") << "";
        // All unreadable fields are reported together, not just the first one.
        QTest::newRow("unreadable VAT and quantity") << "" << "Montage" << "1" << "19%" << "x" << QByteArray() << "vatRate,minQuantity";
        // A blank name stops the save of an item without a product, yet no field is reported as
        // invalid. The caller has to look at the missing item, not only at the list of fields.
        QTest::newRow("custom item without name") << "" << "  " << "1" << "" << "" << QByteArray() << "";
        // With a product the name may be missing and is then left out. The blanks around the price
        // don't matter.
        QTest::newRow("product item without name") << "p1" << "" << " 58,5 " << "19" << "" << QByteArray(R"({"product_id":"p1","unit_price_net":58.5,"vat_rate":19.0,"min_quantity":1.0})") << "";
    }
    void itemForm()
    {
        QFETCH(QString, product);
        QFETCH(QString, name);
        QFETCH(QString, unitPrice);
        QFETCH(QString, vatRate);
        QFETCH(QString, minQuantity);
        QFETCH(QByteArray, sent);
        QFETCH(QString, invalid);
        PriceListItemForm form;
        // The product stays unset for an empty text, because an unset product is what makes the
        // item a custom one.
        if (!product.isEmpty())
            form.productId = product;
        form.name = name;
        form.unitPrice = unitPrice;
        form.vatRate = vatRate;
        form.minQuantity = minQuantity;
        // No id is passed, so this saves a new item and the expected JSON has no id key.
        const PriceListItemForm::Saved saved = form.save(std::nullopt);
        QStringList fields;
        // Every field other than the first two is named minQuantity here, so a new field in the
        // form needs its own branch.
        for (PriceListItemForm::Field field : saved.invalid)
            fields.append(field == PriceListItemForm::Field::unitPrice ? "unitPrice"
                          : field == PriceListItemForm::Field::vatRate ? "vatRate" : "minQuantity");
        QCOMPARE(fields.join(u','), invalid);
        // Item and expected JSON must be both there or both missing. The check below can then skip
        // the rows without a save.
        QCOMPARE(saved.item.has_value(), !sent.isEmpty());
        if (saved.item)
            QCOMPARE(QByteArray::fromStdString(saved.item->toJson().dump()), sent);
    }

    // Dates travel as their local midnight; an edited item keeps its id and shows its numbers
    // in their shortest form.
    void editedItemRoundTrip()
    {
        AccountingPriceListItem item;
        item.id = QStringLiteral("i7");
        item.name = QStringLiteral("Schraube");
        item.unitPriceNet = 12.5;
        item.minQuantity = 1;
        item.vatRate = 19;
        // The clocks go forward in the European Union on this day, so the date must still be sent
        // as plain midnight and not move by an hour.
        item.validFrom = QDate(2026, 3, 29);
        PriceListItemForm form = PriceListItemForm::of(item);
        QCOMPARE(form.unitPrice, QStringLiteral("12.5"));
        // The whole number 1 is shown with one decimal, in contrast to the table cell, which shows
        // it as 1.
        QCOMPARE(form.minQuantity, QStringLiteral("1.0"));
        QCOMPARE(form.vatRate, QStringLiteral("19.0"));
        // The id isn't taken from the form but passed to save, which puts it into the result.
        const Json sent = form.save(item.id).item->toJson();
        // Product, SKU, unit and end date are unset and must not appear as keys.
        QCOMPARE(keysOf(sent), (QStringList{"id", "name", "unit_price_net", "vat_rate", "min_quantity", "valid_from"}));
        QCOMPARE(QString::fromStdString(sent["valid_from"].get<std::string>()), QStringLiteral("2026-03-29T00:00:00.000"));
    }

    void productDefaultsFillBlanksOnly()
    {
        // The third product has neither SKU nor unit and costs 0, which tells a missing value from
        // a zero one.
        const QList<AccountingProduct> products{product("p1", "MON", "Montagestunde", "h", 65, 19),
                                                product("p2", "BUCH", "Fachbuch", "Stk", 49.9, 7),
                                                product("p3", nullptr, "Pauschale", nullptr, 0, 19)};
        PriceListItemForm form;
        form.name = QStringLiteral("Eigene Montage");
        // Fills the empty SKU, unit, rate and price from the product but leaves the typed name
        // alone. The minimum quantity has no default and stays empty.
        form.applyProductDefaults(QStringLiteral("p1"), products);
        QCOMPARE(form.sku, QStringLiteral("MON"));
        QCOMPARE(form.name, QStringLiteral("Eigene Montage"));
        QCOMPARE(form.unitCode, QStringLiteral("h"));
        QCOMPARE(form.vatRate, QStringLiteral("19.0"));
        QCOMPARE(form.unitPrice, QStringLiteral("65.0"));
        QCOMPARE(form.minQuantity, QString());
        const PriceListItemForm first = form;
        // A second product, no product and an unknown id are applied in turn. The fields are
        // filled by now, so 65.0 isn't replaced by the 49.9 of the second product.
        for (const std::optional<QString> &id : {std::optional<QString>(QStringLiteral("p2")), std::optional<QString>(),
                                                 std::optional<QString>(QStringLiteral("gone"))}) {
            form.applyProductDefaults(id, products);
            QCOMPARE(form.sku, first.sku);
            QCOMPARE(form.unitCode, first.unitCode);
            QCOMPARE(form.vatRate, first.vatRate);
            QCOMPARE(form.unitPrice, first.unitPrice);
        }
        PriceListItemForm blank;
        blank.applyProductDefaults(QStringLiteral("p3"), products);
        QCOMPARE(blank.sku, QString());
        QCOMPARE(blank.name, QStringLiteral("Pauschale"));
        // A product price of 0 is a real value and is filled in, while the missing SKU stays
        // empty.
        QCOMPARE(blank.unitPrice, QStringLiteral("0.0"));
        QCOMPARE(blank.vatRate, QStringLiteral("19.0"));
    }

    void priceListDialogSave()
    {
        // A name made only of blanks gives no price list at all.
        QVERIFY(!priceListFromDialog(std::nullopt, QStringLiteral("   "), QStringLiteral("EUR"), QString(), true));
        // The name is trimmed, a blank currency becomes EUR and a blank note is left out of the
        // JSON.
        const AccountingPriceList created = *priceListFromDialog(std::nullopt, QStringLiteral(" Großhandel 2026 "),
                                                                 QStringLiteral("  "), QStringLiteral("   "), true);
        QCOMPARE(QByteArray::fromStdString(created.toJson().dump()),
                 QByteArray(R"({"name":"Großhandel 2026","currency":"EUR","active":true})"));
        AccountingPriceList existing;
        existing.id = QStringLiteral("l1");
        existing.companyId = QStringLiteral("c1");
        // The ids come from the existing list and the other fields from the dialog. The currency
        // keeps its lower case and the note is trimmed.
        const AccountingPriceList edited =
            *priceListFromDialog(existing, QStringLiteral("Stamm"), QStringLiteral("chf"), QStringLiteral(" Notiz "), false);
        QCOMPARE(keysOf(edited.toJson()), (QStringList{"id", "company_id", "name", "currency", "note", "active"}));
        QCOMPARE(edited.currency, QStringLiteral("chf"));
        QCOMPARE(edited.note, QStringLiteral("Notiz"));
        QCOMPARE(priceListUnitCodes({}), QStringList());
    }

    void deleteQuestions_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("question");
        // A product item is named by its SKU even when it has a name, and a custom item by its
        // name even when it has a SKU.
        QTest::newRow("de, product SKU") << false << QByteArray(R"({"product_id":"p","sku":"MON","name":"Montage"})") << "„MON“ löschen?";
        QTest::newRow("en, custom name") << true << QByteArray(R"({"sku":"S","name":"Montage"})") << "Delete \"Montage\"?";
        // An item with neither gets a general word from the translations, so the question never
        // shows empty quotes.
        QTest::newRow("de, nothing") << false << QByteArray(R"({"id":"1"})") << "„Position“ löschen?";
    }
    void deleteQuestions()
    {
        QFETCH(bool, english);
        QFETCH(QByteArray, item);
        QFETCH(QString, question);
        // Both translations are declared before the language, whose function returns a reference
        // to one of them, so they live longer than it does.
        AppLocalizationsDe german;
        AppLocalizationsEn englishTexts;
        const RecordLanguage language(
            [&]() -> const AppLocalizations & {
                // The two objects have different types. The cast gives the conditional a common
                // base type, so it yields a reference instead of failing to compile.
                return english ? static_cast<const AppLocalizations &>(englishTexts) : german;
            },
            false);
        QCOMPARE(priceListItemDeleteQuestion(*AccountingPriceListItem::fromJson(Json::parse(item.toStdString())), language), question);
        AccountingPriceList list;
        list.name = QStringLiteral("Standard");
        QCOMPARE(priceListDeleteQuestion(list, language),
                 english ? QStringLiteral("Delete \"Standard\"? This also removes its items.")
                         : QStringLiteral("„Standard“ löschen? Dadurch werden auch die Positionen entfernt."));
    }

    // Products then units; a failed status moves on, a raised failure ends the lookups; the
    // lists load either way.
    void lookups_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("products");
        const QStringList all{"GET /api/accounting/products/list", "GET /api/accounting/units/list",
                              "GET /api/accounting/price-lists/list"};
        QTest::newRow("both") << 200 << QByteArray(R"({"products":[{"id":"p1","name":"A"}]})") << all << 1;
        QTest::newRow("products 500") << 500 << QByteArray("{}") << all << 0;
        // A body that can't be parsed ends the lookups, so units aren't asked for, but the lists
        // still are.
        QTest::newRow("products not JSON")
            << 200 << QByteArray("<html>") << QStringList{all.first(), all.last()} << 0;
    }
    void lookups()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, sent);
        QFETCH(int, products);
        // The raw reply takes the body as bytes, which is needed for the row that isn't JSON.
        backend().on("GET", kProducts, replyRaw(status, body));
        backend().on("GET", kUnits, reply(200, Json{{"units", Json::array({{{"code", "h"}}})}}));
        backend().on("GET", kLists, reply(200, lists({"a"})));
        run(page().bootstrap());
        QCOMPARE(pathsSent(), sent);
        QCOMPARE(page().lookup(kPriceListProducts).size(), products);
        // Failed lookups aren't reported as a page error; the products are merely empty.
        QCOMPARE(page().error(), std::nullopt);
    }

    void listAndLookupQueries()
    {
        backend().on("GET", kProducts, reply(200, Json::object()));
        backend().on("GET", kUnits, reply(200, Json::object()));
        backend().on("GET", kLists, reply(200, lists({})));
        run(page().bootstrap());
        const QList<RecordedRequest> sent = backend().takeRequests();
        // The lookups include inactive records although the page's flag is off. Only the list
        // request follows the flag.
        QCOMPARE(sent.at(0).query(), QByteArray("company_id=c1&include_inactive=true"));
        QCOMPARE(sent.at(1).query(), QByteArray("company_id=c1&include_inactive=true"));
        QCOMPARE(sent.at(2).query(), QByteArray("company_id=c1&include_inactive=false"));
        // The same controller is used again, which shows that the flag is read for each request.
        _includeInactive = true;
        backend().on("GET", kLists, reply(200, lists({})));
        run(page().reload());
        QCOMPARE(backend().lastRequest().query(), QByteArray("company_id=c1&include_inactive=true"));
    }

    // The reload keeps the selection by id and waits for its items; deactivating the selected
    // list while inactive ones are hidden clears the selection and the items.
    void selectionFollowsReloads()
    {
        selectB();
        // The held reply stops the reload in the middle, between the lists and the items, so the
        // state in between can be checked.
        ReplyHandle items = backend().on("GET", kItems, reply(200, itemsNamed({"Schraube", "Mutter"})).held());
        backend().on("GET", kLists, reply(200, lists({"b", "c"})));
        bool done = false;
        // Starts the reload without blocking, because waiting for its end here would hang on the
        // held reply.
        QCoro::connect(page().reload(), this, [&done] { done = true; });
        QTRY_VERIFY(items.isWaiting());
        // The page still counts as loading after the lists have arrived, until the items are there
        // too.
        QVERIFY(page().loading());
        QCOMPARE(page().selectedId(), QStringLiteral("b"));
        items.release();
        QTRY_VERIFY(done);
        QVERIFY(!page().loading());
        QCOMPARE(page().details().size(), 2);
        QCOMPARE(backend().takeRequests().last().query(), QByteArray("company_id=c1&price_list_id=b"));

        backend().on("POST", "/api/accounting/price-lists/set-active", reply(200, Json::object()));
        // The answer leaves out b, as the backend would with inactive lists hidden. The controller
        // notices the change only through this reload.
        backend().on("GET", kLists, reply(200, lists({"c"})));
        Json off = Json::object();
        off["active"] = false;
        // The extra fields are added to the body after the company and list ids.
        run(page().directChange(QStringLiteral("accounting/price-lists/set-active"), QStringLiteral("b"), off));
        const QList<RecordedRequest> sent = backend().takeRequests();
        // Only the change and the list reload are sent. With b gone there is no selection left to
        // load items for.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QByteArray::fromStdString(sent.first().json().dump()),
                 QByteArray(R"({"company_id":"c1","price_list_id":"b","active":false})"));
        QCOMPARE(page().selectedId(), std::nullopt);
        QVERIFY(page().details().isEmpty());
    }

    void staleItemsReplyIsDropped()
    {
        backend().on("GET", kLists, reply(200, lists({"a", "b"})));
        run(page().reload());
        // The items of a are held back so that they arrive after those of b.
        ReplyHandle first = backend().on("GET", kItems, reply(200, itemsNamed({"von A"})).held());
        page().select(QStringLiteral("a"));
        // The request has to be under way before b is selected. Otherwise the held reply might
        // serve the second request.
        QTRY_VERIFY(first.isWaiting());
        backend().on("GET", kItems, reply(200, itemsNamed({"von B", "auch B"})));
        page().select(QStringLiteral("b"));
        QTRY_COMPARE(page().details().size(), 2);
        first.release();
        // Waits until the late reply has been handled. Without this the checks below could pass
        // before it had a chance to replace the items.
        QTRY_COMPARE(_fixture->engine.context->api().callsUnderWay(), 0);
        QCOMPARE(page().details().size(), 2);
        // Both replies differ in count and name, so these two checks show that the items of b are
        // still in place.
        QVERIFY(page().details().first()["name"] == "von B");
    }

    // Selecting empties the items and clears the error; an item load failure leaves them empty.
    void selectingClearsTheError()
    {
        backend().on("GET", kLists, reply(200, lists({"a", "b"})));
        run(page().reload());
        backend().on("POST", "/api/accounting/price-lists/set-active", reply(500, Json{{"error", "nein"}}));
        run(page().directChange(QStringLiteral("accounting/price-lists/set-active"), QStringLiteral("a")));
        QVERIFY(page().error().has_value());
        // Registered before select, as selecting starts the request at once.
        backend().on("GET", kItems, reply(404, Json{{"error", "weg"}}));
        page().select(QStringLiteral("b"));
        // Checked without waiting, since select itself clears the old error. The failing load sets
        // a new one shortly after.
        QCOMPARE(page().error(), std::nullopt);
        // The error text contains the status and the raw body, and it appears only once the reply
        // has been handled.
        QTRY_COMPARE(page().error().value_or(QString()), QStringLiteral(R"(Exception: HTTP 404: {"error":"weg"})"));
        QVERIFY(page().details().isEmpty());
        QVERIFY(!page().loading());
    }

    // Deleting the selected list clears the selection, so no items are requested. Deleting another
    // list keeps it and loads the items of b again.
    void deletingLists_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("the selected one") << "b" << std::optional<QString>()
                                          << QStringList{"DELETE /api/accounting/price-lists/delete",
                                                         "GET /api/accounting/price-lists/list"};
        QTest::newRow("another one") << "a" << std::optional<QString>(QStringLiteral("b"))
                                     << QStringList{"DELETE /api/accounting/price-lists/delete",
                                                    "GET /api/accounting/price-lists/list",
                                                    "GET /api/accounting/price-lists/items/list"};
    }
    void deletingLists()
    {
        QFETCH(QString, deleted);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QStringList, sent);
        selectB();
        FakeAccountingUi ui;
        // One answer for the one confirmation that remove asks for.
        ui.confirmAnswers = {true};
        backend().on("DELETE", "/api/accounting/price-lists/delete", reply(200, Json::object()));
        // The answer still contains b even when b was deleted, so the cleared selection must come
        // from the deletion and not from a list missing in the reload.
        backend().on("GET", kLists, reply(200, lists({"a", "b"})));
        backend().on("GET", kItems, reply(200, itemsNamed({"Schraube"})));
        Json record = {{"id", deleted.toStdString()}};
        run(page().remove(record, ui, QStringLiteral("Preisliste löschen?"), QStringLiteral("?")));
        // Copied before pathsSent, which empties the record that the query check needs.
        const QList<RecordedRequest> requests = backend().requests();
        QCOMPARE(pathsSent(), sent);
        QCOMPARE(requests.first().query(), QByteArray("company_id=c1&price_list_id=") + deleted.toUtf8());
        QCOMPARE(page().selectedId(), selected);
    }

    // Item changes name the selected list and reload only its items.
    void itemChangesReloadTheItemsOnly()
    {
        selectB();
        backend().on("PUT", "/api/accounting/price-lists/items/update", reply(200, Json::object()));
        backend().on("GET", kItems, reply(200, itemsNamed({"Neu"})));
        // Starts from the JSON of an empty item, so the dialog's answer has the shape of a real
        // item, and only the name is set.
        Json item = AccountingPriceListItem{}.toJson();
        item["name"] = "Neu";
        // Passing an existing record with an id leads to the update request, which carries that id
        // as item_id.
        run(page().createOrUpdateDetail(Json{{"id", "i1"}}, answering(item)));
        QList<RecordedRequest> requests = backend().takeRequests();
        QCOMPARE(requests.size(), 2);
        // The ids stand beside the item in the body, and the item itself is nested under its own
        // key.
        QCOMPARE(keysOf(requests.first().json()), (QStringList{"company_id", "price_list_id", "item_id", "item"}));
        QVERIFY(requests.first().json()["price_list_id"] == "b");
        QCOMPARE(requests.last().path(), kItems);

        FakeAccountingUi ui;
        // The first confirmation is declined and must send nothing; the second is accepted and
        // deletes.
        ui.confirmAnswers = {false, true};
        run(page().removeDetail(Json{{"id", "i1"}}, ui, QStringLiteral("t"), QStringLiteral("q")));
        QVERIFY(backend().requests().isEmpty());
        backend().on("DELETE", "/api/accounting/price-lists/items/delete", reply(200, Json::object()));
        backend().on("GET", kItems, reply(200, itemsNamed({})));
        run(page().removeDetail(Json{{"id", "i1"}}, ui, QStringLiteral("t"), QStringLiteral("q")));
        requests = backend().takeRequests();
        // A deletion carries its ids in the query, and its body is an empty object.
        QCOMPARE(requests.first().query(), QByteArray("company_id=c1&price_list_id=b&item_id=i1"));
        QVERIFY(requests.first().json() == Json::object());
        // The last request is for the items, so the list of price lists isn't loaded again after
        // an item change.
        QCOMPARE(requests.last().path(), kItems);
        QVERIFY(page().details().isEmpty());
    }

    void noCompanyEmptiesThePage()
    {
        // Starts with a selection and items, so that the checks below show them being cleared and
        // not just empty from the start.
        selectB();
        _fixture->session().setSelectedCompany(std::nullopt);
        // Without a company the reload sets the error and empties selection, details and records.
        run(page().reload());
        QCOMPARE(page().error().value_or(QString()), QStringLiteral("No company selected"));
        QCOMPARE(page().selectedId(), std::nullopt);
        QVERIFY(page().details().isEmpty());
        QVERIFY(page().records().isEmpty());
        // The dialog would give a result, but with no company and no list selected nothing may be
        // sent. As selectB emptied the record, the check below covers the reload as well.
        run(page().createOrUpdateDetail(std::nullopt, answering(Json::object())));
        QVERIFY(backend().requests().isEmpty());
    }
};

} // namespace tst_price_lists

// A QCoreApplication is enough here, as the controller, the item model and the awaited tasks need
// an event loop but no display.
QTEST_GUILESS_MAIN(tst_price_lists::TestPriceLists)
#include "tst_price_lists.moc"
