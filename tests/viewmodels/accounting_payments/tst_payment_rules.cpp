/*
 * Checks the rules behind the payment account, payment term and transfer dialogs: which records
 * are kept, what a form starts with, what stops a save and which JSON a saved form yields. Tests
 * build records by hand or through fromJson, pass them to free rule functions and compare plain
 * values, so no backend or widget takes part. Results are mostly compared as dumped JSON text,
 * which pins key order and number kind as well as content. A slot ending in _data supplies the
 * rows for the slot of the same name, which Qt Test runs once per row. No state is shared, as the
 * helpers build a new value on each call.
 */
#include "viewmodels/accounting/payments/payment_account_rules.h"
#include "viewmodels/accounting/payments/payment_term_rules.h"
#include "viewmodels/accounting/payments/transfer_rules.h"

#include <QtTest/QTest>

namespace tst_payment_rules {

using namespace palvero;
using mervane_shared::AccountingTransfer;
using mervane_shared::PaymentAccount;
using mervane_shared::PaymentMethodType;
using mervane_shared::PaymentTerm;

namespace {

// Dumps without indentation. An integer 100 gives 100 and a double 100.0 gives 100.0, so comparing
// the text also tells the two number kinds apart.
QString dumped(const Json &json)
{
    return QString::fromStdString(json.dump());
}

// The rows cover a plain method, one in upper case with a trailing blank, an unknown one and a
// missing one.
Json accountsOfMethods()
{
    // A braced list of pairs that each start with a string becomes a JSON object, so the innermost
    // braces are key and value and the next ones are one account.
    return Json::array({{{"id", "a1"}, {"method", "bank_transfer"}},
                        {{"id", "a2"}, {"method", "SEPA_DD "}},
                        {{"id", "a3"}, {"method", "cash"}},
                        {{"id", "a4"}, {"method", "crypto"}},
                        {{"id", "a5"}}});
}

// Keeps the order of the accounts, so comparing the ids checks the order too. Each account needs a
// text id, because get throws on another type.
QStringList idsOf(const QList<Json> &accounts)
{
    QStringList ids;
    for (const Json &account : accounts)
        ids.append(QString::fromStdString(account["id"].get<std::string>()));
    return ids;
}

// An existing account for the edit cases. It has no holder, IBAN or BIC, so these must be filled
// in by the test or show up as failing.
PaymentAccount sepaAccount()
{
    PaymentAccount account;
    account.id = QStringLiteral("a2");
    account.companyId = QStringLiteral("c1");
    account.method = PaymentMethodType::sepaDd;
    account.providerName = QStringLiteral("Old provider");
    // The JSON expected after saving has no payload, while the provider name next to it is kept.
    account.providerPayload = Json{{"token", "secret"}};
    // This sets an empty text, which differs from having no currency: the form keeps the empty
    // text but replaces a missing currency with EUR.
    account.currency = QString();
    return account;
}

} // namespace

} // namespace tst_payment_rules
// The macro specialises a Qt template, which must happen at global scope, so the namespace is
// closed before it and reopened after it. It stands ahead of the class because a specialisation
// must precede its first use.
Q_DECLARE_METATYPE(std::optional<tst_payment_rules::PaymentMethods>)
namespace tst_payment_rules {

class TestPaymentRules final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void variantsKeepTheirMethods_data()
    {
        QTest::addColumn<std::optional<PaymentMethods>>("allowed");
        QTest::addColumn<QStringList>("kept");
        // The account a2 is kept although its text is "SEPA_DD ", so case and outer blanks don't
        // count when methods are matched.
        QTest::newRow("bank") << std::optional<PaymentMethods>(PaymentMethods{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd})
                              << QStringList{"a1", "a2"};
        QTest::newRow("cash") << std::optional<PaymentMethods>(PaymentMethods{PaymentMethodType::cash}) << QStringList{"a3"};
        // An empty optional means no restriction and keeps even the unknown and the missing method
        // of a4 and a5, which the rows with a set drop.
        QTest::newRow("every method") << std::optional<PaymentMethods>() << QStringList{"a1", "a2", "a3", "a4", "a5"};
    }
    void variantsKeepTheirMethods()
    {
        QFETCH(std::optional<PaymentMethods>, allowed);
        QFETCH(QStringList, kept);
        const Json all = accountsOfMethods();
        QCOMPARE(idsOf(keepAccountsOfMethods(QList<Json>(all.begin(), all.end()), allowed)), kept);
    }

    // A method is fixed only when the flag is false and the set holds a single method. Two
    // methods, no set at all or a true flag leave the choice open.
    void fixedMethodFollowsTheVariant()
    {
        const PaymentMethods bank{PaymentMethodType::bankTransfer, PaymentMethodType::sepaDd};
        const PaymentMethods cash{PaymentMethodType::cash};
        QCOMPARE(fixedMethodFor(false, bank), std::nullopt);
        QCOMPARE(fixedMethodFor(false, cash), std::optional(PaymentMethodType::cash));
        QCOMPARE(fixedMethodFor(true, cash), std::nullopt);
        QCOMPARE(fixedMethodFor(true, std::nullopt), std::nullopt);
        // Without a fixed method the dialog keeps the edited account's method, else bank transfer.
        QCOMPARE(initialAccountMethod(std::nullopt, sepaAccount()), PaymentMethodType::sepaDd);
        QCOMPARE(initialAccountMethod(std::nullopt, std::nullopt), PaymentMethodType::bankTransfer);
        // A fixed method outranks the edited account: cash wins although the account has sepaDd.
        QCOMPARE(initialAccountMethod(PaymentMethodType::cash, sepaAccount()), PaymentMethodType::cash);
    }

    // The star can be pressed only for an active account that isn't the default yet, and only
    // while nothing is loading. Each disabled row breaks one of these conditions.
    void starShowsAndGuardsTheDefault_data()
    {
        QTest::addColumn<Json>("account");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("default") << Json{{"is_default", true}, {"active", true}} << false << true << "Default" << false;
        QTest::newRow("inactive") << Json{{"active", false}} << false << false << "Set default" << false;
        // A missing active flag counts as inactive here, so the star is disabled just as with an
        // explicit false.
        QTest::newRow("active missing") << Json::object() << false << false << "Set default" << false;
        QTest::newRow("active") << Json{{"active", true}} << false << false << "Set default" << true;
        QTest::newRow("active, loading") << Json{{"active", true}} << true << false << "Set default" << false;
    }
    void starShowsAndGuardsTheDefault()
    {
        QFETCH(Json, account);
        QFETCH(bool, loading);
        // The result of fromJson is an optional that is dereferenced unchecked, so each row must
        // parse, the empty object included.
        const DefaultStar star = defaultStarOf(*PaymentAccount::fromJson(account), loading);
        // QTEST fetches the expected value from the named column of the current row, which is why
        // these columns have no QFETCH.
        QTEST(star.filled, "filled");
        QTEST(star.toolTip, "tip");
        QTEST(star.enabled, "enabled");
    }

    // The label has a blank where the wire text has an underscore, while the table cell shows the
    // wire text itself. An unknown method must still parse as an account and gives a dash in the
    // cell.
    void methodTexts()
    {
        QCOMPARE(methodLabel(PaymentMethodType::bankTransfer), QStringLiteral("bank transfer"));
        QCOMPARE(methodLabel(PaymentMethodType::sepaDd), QStringLiteral("sepa dd"));
        QCOMPARE(methodCell(*PaymentAccount::fromJson({{"method", "sepa_dd"}})), QStringLiteral("sepa_dd"));
        QCOMPARE(methodCell(*PaymentAccount::fromJson({{"method", "crypto"}})), QStringLiteral("—"));
    }

    void accountDialogStartsFromTheAccount()
    {
        QCOMPARE(initialAccountForm(std::nullopt).currency, QStringLiteral("EUR"));
        QVERIFY(initialAccountForm(std::nullopt).active);
        PaymentAccount withoutCurrency = sepaAccount();
        withoutCurrency.currency.reset();
        QCOMPARE(initialAccountForm(withoutCurrency).currency, QStringLiteral("EUR"));
        // An existing empty currency stays empty and must be filled before saving.
        const PaymentAccountForm emptyCurrency = initialAccountForm(sepaAccount());
        QCOMPARE(emptyCurrency.currency, QString());
        // The order of the failing fields is part of the result. The BIC is unset too but isn't
        // listed, so it may stay empty.
        QCOMPARE(failingAccountFields(PaymentMethodType::sepaDd, emptyCurrency),
                 (QList<AccountField>{AccountField::currency, AccountField::accountHolder, AccountField::iban}));
    }

    // Only the fields on screen are checked; every field goes into the result.
    void accountDialogResultCarriesEveryField()
    {
        PaymentAccountForm form = initialAccountForm(sepaAccount());
        // The outer blanks go but the case stays, so the saved currency is "eur" and not "EUR".
        form.currency = QStringLiteral(" eur ");
        form.accountHolder = QStringLiteral("Hoffmann Werkstatt GmbH");
        form.iban = QStringLiteral("  DE89 3704 0044  ");
        form.bic = QStringLiteral("   ");
        QVERIFY(failingAccountFields(PaymentMethodType::sepaDd, form).isEmpty());
        form.iban = QStringLiteral("  ");
        // With the same blank IBAN a bank transfer fails on that one field, while paypal passes on
        // the next line.
        QCOMPARE(failingAccountFields(PaymentMethodType::bankTransfer, form), QList<AccountField>{AccountField::iban});
        QVERIFY(failingAccountFields(PaymentMethodType::paypal, form).isEmpty());
        // The IBAN is filled again so that the paypal save below can show that a field unchecked
        // for that method is still sent.
        form.iban = QStringLiteral("  DE89 3704 0044  ");

        const PaymentAccount saved = accountFromForm(sepaAccount(), PaymentMethodType::paypal, form);
        // Id, company and provider name come from the edited account, the rest from the form. The
        // blank BIC is left out rather than sent as an empty text.
        QCOMPARE(dumped(saved.toJson()),
                 QStringLiteral(R"({"id":"a2","company_id":"c1","method":"paypal","account_holder":"Hoffmann Werkstatt GmbH",)"
                                R"("iban":"DE89 3704 0044","currency":"eur","provider_name":"Old provider",)"
                                R"("is_default":false,"active":true})"));
    }

    void termDialogStartsFromTheTerm()
    {
        const PaymentTermForm fresh = initialTermForm(std::nullopt);
        QCOMPARE(fresh.name, QStringLiteral("Net 14"));
        QCOMPARE(fresh.daysNet, QStringLiteral("14"));
        QVERIFY(fresh.discountPercent.isEmpty() && fresh.discountDays.isEmpty() && fresh.textTemplate.isEmpty());
        QVERIFY(!fresh.isDefault && fresh.active);
        const PaymentTermForm edited = initialTermForm(PaymentTerm::fromJson(
            {{"name", "Skonto"}, {"days_net", 30}, {"discount_percent", 2}, {"discount_days", 10}, {"active", false}}));
        // The integer 2 comes back as "2.0" because the percentage is handled as a decimal number,
        // while the discount days stay whole.
        QCOMPARE(edited.discountPercent, QStringLiteral("2.0"));
        QCOMPARE(edited.discountDays, QStringLiteral("10"));
        QVERIFY(!edited.active);
    }

    // An empty json column stands for a submit that yields no term. The message column is empty
    // throughout, as an absent message is compared as an empty text.
    void termSubmit_data()
    {
        QTest::addColumn<QString>("daysNet");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("discountDays");
        QTest::addColumn<QString>("textTemplate");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("comma percent") << "30" << "2,5" << "10" << ""
                                       << R"({"name":"Skonto","days_net":30,"discount_percent":2.5,"discount_days":10,"is_default":false,"active":true})"
                                       << "";
        // Blank net days fall back to 14 instead of stopping the submit.
        QTest::newRow("blank days net") << " " << "" << "" << ""
                                        << R"({"name":"Skonto","days_net":14,"is_default":false,"active":true})" << "";
        // A template with text keeps its outer blanks, unlike the name. One made only of white
        // space is dropped, as the next row shows.
        QTest::newRow("untrimmed template") << "14" << "" << "" << " Zahlbar sofort "
                                            << R"({"name":"Skonto","days_net":14,"text_template":" Zahlbar sofort ","is_default":false,"active":true})"
                                            << "";
        QTest::newRow("blank template") << "14" << "" << "" << "   \n"
                                        << R"({"name":"Skonto","days_net":14,"is_default":false,"active":true})" << "";
        QTest::newRow("negative days") << "-3" << "" << "" << ""
                                       << R"({"name":"Skonto","days_net":-3,"is_default":false,"active":true})" << "";
        // Neither this text nor the letters in the next row stop the submit; both end as 14 days.
        QTest::newRow("fractional days net") << "14.5" << "" << "" << ""
                                             << R"({"name":"Skonto","days_net":14,"is_default":false,"active":true})" << "";
        QTest::newRow("letters in days net") << "dreißig" << "" << "" << ""
                                             << R"({"name":"Skonto","days_net":14,"is_default":false,"active":true})" << "";
        // Unreadable discount days are dropped on their own: the percentage of 2 is still sent
        // without them.
        QTest::newRow("letters in discount days") << "14" << "2" << "x" << ""
                                                  << R"({"name":"Skonto","days_net":14,"discount_percent":2.0,"is_default":false,"active":true})"
                                                  << "";
        // An unreadable percentage stops the submit with neither a term nor a message, in contrast
        // to the unreadable day counts above.
        QTest::newRow("unreadable percent") << "14" << "2,5%" << "" << "" << "" << "";
    }
    void termSubmit()
    {
        QFETCH(QString, daysNet);
        QFETCH(QString, percent);
        QFETCH(QString, discountDays);
        QFETCH(QString, textTemplate);
        QFETCH(QString, json);
        QFETCH(QString, message);
        // The form is built directly, so the false and true expected for is_default and active
        // come from its member defaults.
        PaymentTermForm form;
        form.name = QStringLiteral(" Skonto ");
        form.daysNet = daysNet;
        form.discountPercent = percent;
        form.discountDays = discountDays;
        form.textTemplate = textTemplate;
        const PaymentTermSubmit submitted = submitTermForm(std::nullopt, form);
        QCOMPARE(submitted.term ? dumped(submitted.term->toJson()) : QString(), json);
        QCOMPARE(submitted.message.value_or(QString()), message);
    }

    void termSubmitNeedsANameAndKeepsTheIds()
    {
        PaymentTermForm form = initialTermForm(std::nullopt);
        form.name = QStringLiteral("  ");
        QCOMPARE(submitTermForm(std::nullopt, form).message, std::optional<QString>(QStringLiteral("name is required")));
        form.name = QStringLiteral("Net 30");
        const std::optional<PaymentTerm> existing =
            PaymentTerm::fromJson({{"id", "t1"}, {"company_id", "c1"}, {"name", "Net 14"}, {"created_at", "2026-01-01T10:00:00Z"}});
        const Json sent = submitTermForm(existing, form).term->toJson();
        // The ids of the existing term are kept and the name comes from the form. The creation
        // time isn't sent back.
        QCOMPARE(dumped(sent), QStringLiteral(R"({"id":"t1","company_id":"c1","name":"Net 30","days_net":14,"is_default":false,"active":true})"));
        QCOMPARE(paymentTermCells(*PaymentTerm::fromJson({{"name", "Skonto"}, {"days_net", 30}, {"discount_percent", 2.5}})),
                 (QStringList{"Skonto", "30", "2.500", "", ""}));
    }

    void transferAmountKeepsItsKind_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("wire");
        // The typed text decides the number kind: "100" becomes an integer and "0.0" stays a
        // decimal number.
        QTest::newRow("whole") << "100" << "100";
        QTest::newRow("decimal") << " 100.5 " << "100.5";
        QTest::newRow("negative") << "-20" << "-20";
        QTest::newRow("zero decimal") << "0.0" << "0.0";
        // A decimal comma is refused here, although the discount percentage of a term accepts one.
        // An empty wire column means that no amount was read.
        QTest::newRow("decimal comma") << "12,50" << "";
        QTest::newRow("letters") << "zwölf" << "";
        QTest::newRow("blank") << "" << "";
    }
    void transferAmountKeepsItsKind()
    {
        QFETCH(QString, typed);
        const std::optional<Json> amount = readTransferAmount(typed);
        QTEST(amount ? dumped(*amount) : QString(), "wire");
    }

    void newTransferStartsTodayInEuro()
    {
        // Today's date is passed in, so the result doesn't depend on the clock.
        const TransferForm form = initialTransferForm(std::nullopt, QDate(2026, 3, 1));
        QCOMPARE(form.valueDate, QStringLiteral("2026-03-01"));
        QCOMPARE(form.currency, QStringLiteral("EUR"));
        QVERIFY(form.amount.isEmpty() && !form.fromId && !form.toId);
        const std::optional<AccountingTransfer> withoutDate =
            AccountingTransfer::fromJson({{"id", "t1"}, {"amount", 12.5}, {"currency", " usd "}});
        const TransferForm edited = initialTransferForm(withoutDate, QDate(2026, 3, 1));
        QCOMPARE(edited.valueDate, QStringLiteral("2026-03-01"));
        QCOMPARE(edited.amount, QStringLiteral("12.5"));
        QCOMPARE(edited.currency, QStringLiteral("usd"));
    }

    // The edited transfer's backend fields stay behind; an emptied reference is left out.
    void transferResult()
    {
        // The source account "gone" stands for an id that must survive an edit unchanged, even if
        // no account has it.
        const std::optional<AccountingTransfer> existing = AccountingTransfer::fromJson(
            {{"id", "t1"}, {"company_id", "c1"}, {"from_payment_account_id", "gone"}, {"to_payment_account_id", "a2"},
             {"amount", 300.0}, {"reference", "Wechselgeld"}, {"note", "x"}, {"from_payment_id", "p1"},
             {"to_payment_id", "p2"}, {"created_at", "2026-02-01T10:00:00Z"}, {"value_date", "2026-02-01T00:00:00.000"}});
        TransferForm form = initialTransferForm(existing, QDate(2026, 3, 1));
        form.reference = QStringLiteral("  ");
        form.note = QStringLiteral(" Kasse ");
        // The new amount takes its kind from the typed text, so 300.0 turns into the integer 100.
        form.amount = QStringLiteral("100");
        form.valueDate = QStringLiteral("2026-03-02");
        const std::optional<AccountingTransfer> saved = transferFromForm(existing, form);
        QVERIFY(saved);
        // The missing currency was filled with EUR by the form, and the typed day is sent with a
        // midnight time. Both payment ids and the creation time are left out.
        QCOMPARE(dumped(saved->toJson()),
                 QStringLiteral(R"({"id":"t1","company_id":"c1","from_payment_account_id":"gone","to_payment_account_id":"a2",)"
                                R"("currency":"EUR","amount":100,"value_date":"2026-03-02T00:00:00.000","note":"Kasse"})"));
        form.fromId.reset();
        QVERIFY(!transferFromForm(existing, form));
        // The source account is set again so that the date, which isn't in year-month-day form, is
        // the only reason left for the refusal.
        form.fromId = QStringLiteral("a1");
        form.valueDate = QStringLiteral("02.03.2026");
        QVERIFY(!transferFromForm(existing, form));
    }

    void accountNamesGoThroughTheIndex()
    {
        AccountNameIndex index;
        // The id a1 occurs twice and the first name must win. The account a2 has no name, so its
        // method serves as one.
        index.rebuild({Json{{"id", "a1"}, {"name", "Hausbank"}}, Json{{"id", "a1"}, {"name", "Zweites"}},
                       Json{{"id", "a2"}, {"method", "cash"}}});
        QCOMPARE(index.nameOf(Json("a1")), QStringLiteral("Hausbank"));
        // The id is trimmed before the lookup. An id that isn't in the index is shown as it is,
        // and null gives a dash.
        QCOMPARE(index.nameOf(Json(" a2 ")), QStringLiteral("cash"));
        QCOMPARE(index.nameOf(Json("a9")), QStringLiteral("a9"));
        QCOMPARE(index.nameOf(Json()), QStringLiteral("—"));
        const Json transfer = {{"value_date", "2026-03-01T00:00:00.000"}, {"amount", 1250.0}, {"currency", "EUR"},
                               {"from_payment_account_id", "a2"}, {"to_payment_account_id", "a1"}};
        // The date is cut to its day, the amount keeps its decimal form, and both account ids are
        // replaced through the index.
        QCOMPARE(transferCells(transfer, index),
                 (QStringList{"2026-03-01", "1250.0", "EUR", "cash", "Hausbank", "—"}));
    }
};

} // namespace tst_payment_rules

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_payment_rules::TestPaymentRules)
#include "tst_payment_rules.moc"
