#include "mervane_shared/json_text.h"

#include <QtTest/QtTest>

#include <string>

using mervane_shared::kMaxJsonDepth;
using mervane_shared::parseJson;

namespace {

std::string nestedArrays(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += std::string(static_cast<size_t>(depth), '}');
    return text;
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void depthDecidesBeforeParsing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("arrays at the limit") << QByteArray::fromStdString(nestedArrays(kMaxJsonDepth)) << true;
        QTest::newRow("arrays one deeper") << QByteArray::fromStdString(nestedArrays(kMaxJsonDepth + 1)) << false;
        QTest::newRow("objects at the limit") << QByteArray::fromStdString(nestedObjects(kMaxJsonDepth)) << true;
        QTest::newRow("objects one deeper") << QByteArray::fromStdString(nestedObjects(kMaxJsonDepth + 1)) << false;
        QTest::newRow("70,000 arrays") << QByteArray::fromStdString(nestedArrays(70000)) << false;
        QTest::newRow("70,000 openers, never closed") << QByteArray(70000, '[') << false;
        QTest::newRow("brackets inside strings") << QByteArray("{\"k\":\"" + QByteArray(2000, '[') + "\"}") << true;
        QTest::newRow("escaped quote keeps the string open")
            << QByteArray("[\"\\\"" + QByteArray(2000, '{') + "\"]") << true;
        QTest::newRow("escaped backslash ends before the quote")
            << QByteArray("[\"\\\\\"," + QByteArray::fromStdString(nestedArrays(kMaxJsonDepth)) + "]") << false;
        QTest::newRow("malformed") << QByteArray("{\"a\":") << false;
        QTest::newRow("stray closers") << QByteArray("]]]") << false;
        QTest::newRow("plain value") << QByteArray("12.50") << true;
    }
    void depthDecidesBeforeParsing()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        const Json json = parseJson(text);
        QCOMPARE(!json.is_discarded(), reads);
        if (reads)
            QVERIFY(!json.dump().empty());
    }

    void keepsKeyOrderAndNumberForms()
    {
        const Json json = parseJson(QStringLiteral("{\"z\":1,\"a\":1.0,\"m\":\"ä\"}"));
        QCOMPARE(QString::fromStdString(json.dump()), QStringLiteral("{\"z\":1,\"a\":1.0,\"m\":\"ä\"}"));
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
