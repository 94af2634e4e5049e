/*
 * Checks how QueryEncoder turns single values and whole parameter lists into query text, in its
 * percent style and its form style. The first table encodes each value both ways, with the percent
 * style as the default argument; the second has withQuery() append pairs to a fixed path.
 */
#include "utils/query_encoder.h"

#include <QtTest/QtTest>

using namespace palvero;

// Lets the enum travel through QVariant, which carries the table columns to QFETCH.
Q_DECLARE_METATYPE(QueryEncoder::Style)

class TestQueryEncoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesEveryValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("form");
        QTest::newRow("uuid unchanged") << "5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c"
                                        << "5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c"
                                        << "5f0c1b2e-7a3d-4c8e-9b1a-2d4e6f8a0b1c";
        QTest::newRow("unreserved") << "aZ09-._~" << "aZ09-._~" << "aZ09-._~";
        // The row where the styles part: a blank becomes %20 or +. A real plus is %2B in both, as
        // a form decoder would read a bare one as a blank.
        QTest::newRow("blank and plus") << "a b+c" << "a%20b%2Bc" << "a+b%2Bc";
        QTest::newRow("delimiters") << "&=?#/:%" << "%26%3D%3F%23%2F%3A%25" << "%26%3D%3F%23%2F%3A%25";
        // Escaping works on UTF-8 bytes, so one letter gives two escapes, C3 and BC.
        QTest::newRow("umlaut as utf-8") << "Müller" << "M%C3%BCller" << "M%C3%BCller";
        QTest::newRow("empty") << "" << "" << "";
    }
    void encodesEveryValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, percent);
        QFETCH(QString, form);
        QCOMPARE(QueryEncoder::encode(value), percent);
        QCOMPARE(QueryEncoder::encode(value, QueryEncoder::Style::Form), form);
    }

    void buildsQueriesInOrder_data()
    {
        QTest::addColumn<QueryEncoder::Params>("params");
        QTest::addColumn<QueryEncoder::Style>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QueryEncoder::Params{} << QueryEncoder::Style::Percent << "invoices/get";
        // The repeated key keeps both values and its places; nothing is sorted or merged.
        QTest::newRow("order kept")
            << QueryEncoder::Params{{"z", "1"}, {"a", "x y"}, {"z", "2"}} << QueryEncoder::Style::Percent
            << "invoices/get?z=1&a=x%20y&z=2";
        // Keys are encoded like values, and an empty value keeps its equals sign.
        QTest::newRow("form") << QueryEncoder::Params{{"q", "a b&c"}, {"k y", ""}} << QueryEncoder::Style::Form
                              << "invoices/get?q=a+b%26c&k+y=";
    }
    void buildsQueriesInOrder()
    {
        QFETCH(QueryEncoder::Params, params);
        QFETCH(QueryEncoder::Style, style);
        QFETCH(QString, expected);
        QCOMPARE(QueryEncoder::withQuery(QStringLiteral("invoices/get"), params, style), expected);
    }
};

QTEST_MAIN(TestQueryEncoder)
#include "tst_query_encoder.moc"
