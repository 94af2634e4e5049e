/*
 * Holds parseJson to the behaviour of the JSON library's own parser: what one refuses the other
 * must refuse, and what both read must give the same tree. The difference tested on its own is
 * nesting, which parseJson and jsonDepthWithin cap at kMaxJsonDepth. Edge-case texts and randomly
 * damaged documents go through readsLikeTheLibrary, which needs no expected result, while depth
 * and NUL handling have tables that state one. Qt Test calls a slot ending in _data first and then
 * its namesake once per row.
 */
#include "mervane_shared/json_text.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

#include <string>
#include <vector>

using mervane_shared::kMaxJsonDepth;
using mervane_shared::parseJson;
using mervane_shared::jsonDepthWithin;

namespace {

// Depth 3 gives [[[]]]: the innermost array is empty, so the nesting equals the argument and the
// rows can sit exactly at the limit or one above it.
std::string nestedArrays(int depth)
{
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Depth 2 gives {"a":{"a":1}}. The number in the middle is needed, since a key without a value is
// malformed and would be refused at every depth.
std::string nestedObjects(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += std::string(static_cast<size_t>(depth), '}');
    return text;
}

/// The same tree as the library's reader builds: value types (integer, unsigned, real) and key
/// order included, or both refuse the text.
bool readsLikeTheLibrary(const std::string &text, std::string &why)
{
    const Json ours = parseJson(std::string_view(text));
    // With exceptions off, the library reports bad text as a discarded value, the same signal
    // parseJson gives, so both outcomes compare directly.
    const Json theirs = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (ours.is_discarded() != theirs.is_discarded()) {
        why = ours.is_discarded() ? "refused, the library reads it" : "read, the library refuses it";
        return false;
    }
    if (ours.is_discarded())
        return true;
    // A dump cannot tell a signed 1 from an unsigned 1, so the type numbers are collected too,
    // parent before children. For [1,-1] the library's numbering gives 265: array, unsigned,
    // integer.
    const auto typesOf = [](const Json &root) {
        std::string types;
        // A lambda cannot name itself, so walk receives itself as second argument in order to
        // recurse.
        const auto walk = [&types](const Json &node, const auto &self) -> void {
            types += std::to_string(int(node.type()));
            if (node.is_structured())
                for (const Json &child : node)
                    self(child, self);
        };
        walk(root, walk);
        return types;
    };
    if (ours.dump() != theirs.dump() || typesOf(ours) != typesOf(theirs)) {
        why = ours.dump() + " against " + theirs.dump();
        return false;
    }
    return true;
}

/// Texts at the edges of the grammar: numbers, literals, strings, structure. Defined after the
/// test class, where the meta-object compiler does not read their literals.
QList<QByteArray> readerCases();
/// Valid replies that the mangling test breaks.
std::vector<std::string> mangleSeeds();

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
        // The text nests one level only. Were the escaped quote taken as the end of the string,
        // the 2000 braces would count as depth.
        QTest::newRow("escaped quote keeps the string open")
            << QByteArray("[\"\\\"" + QByteArray(2000, '{') + "\"]") << true;
        // Here the string is one escaped backslash and the next quote does close it. The arrays
        // that follow stand inside the outer one, so the depth is kMaxJsonDepth + 1 and the text
        // is refused.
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

    void depthCheckCountsOnlyWhatTheLibraryReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("within");
        const QByteArray deep = QByteArray::fromStdString(nestedArrays(kMaxJsonDepth + 1));
        // The library takes a NUL outside a string as the end of input, so the brackets behind it
        // must not count.
        QTest::newRow("deep junk after a NUL") << QByteArray("[1]") + '\0' + deep << true;
        QTest::newRow("deep before a NUL") << deep + '\0' << false;
        // Inside a string the NUL does not end the count, so the deep part after the closing quote
        // still exceeds the limit.
        QTest::newRow("NUL inside a string") << QByteArray("[\"") + '\0' + "\"," + deep + "]" << false;
    }
    void depthCheckCountsOnlyWhatTheLibraryReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, within);
        // The size is passed explicitly because a view built from the bare pointer would stop at
        // the first NUL, which is the byte under test.
        QCOMPARE(jsonDepthWithin(std::string_view(text.constData(), size_t(text.size()))), within);
    }

    void readsExactlyWhatTheLibraryReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QList<QByteArray> cases = readerCases();
        // Row names are C strings, so control and non-ASCII bytes are percent-encoded: a NUL shows
        // as %00 instead of cutting the name short. The listed characters stay readable.
        for (const QByteArray &text : cases)
            QTest::newRow(text.toPercentEncoding(" {}[]:,\"\\.-+").constData()) << text;
    }
    void readsExactlyWhatTheLibraryReads()
    {
        QFETCH(QByteArray, text);
        std::string why;
        QVERIFY2(readsLikeTheLibrary(text.toStdString(), why), why.c_str());
    }

    void mangledRepliesReadLikeTheLibrary()
    {
        // Valid documents with one byte dropped, doubled or replaced: each must be refused or
        // read exactly as the library does.
        const std::vector<std::string> seeds = mangleSeeds();
        const char bytes[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '-', '.', 'e', '0', '9', 'u', ' ', '\xC3', '\xA4', '\x01'};
        // The fixed seed makes every run produce the same damaged texts, so a failure can be
        // repeated. One generator serves all seeds in turn; putting a new seed in front changes
        // the texts made from the later ones.
        QRandomGenerator random(20261216);
        for (const std::string &seed : seeds) {
            for (int round = 0; round < 4000; ++round) {
                std::string text = seed;
                const size_t at = random.bounded(quint32(text.size()));
                switch (random.bounded(3)) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, 1, text[at]);
                    break;
                // The replacement may equal the old byte; the text is then the undamaged seed,
                // which must read alike as well.
                default:
                    text[at] = bytes[random.bounded(quint32(sizeof bytes))];
                    break;
                }
                std::string why;
                QVERIFY2(readsLikeTheLibrary(text, why), (text + ": " + why).c_str());
            }
        }
    }

    void keepsKeyOrderAndNumberForms()
    {
        // The keys are deliberately not in alphabetical order: a sorting container would write a,
        // m, z. The 1.0 must not shrink to 1, and ä must come out as itself, not as an escape.
        const Json json = parseJson(QStringLiteral("{\"z\":1,\"a\":1.0,\"m\":\"ä\"}"));
        QCOMPARE(QString::fromStdString(json.dump()), QStringLiteral("{\"z\":1,\"a\":1.0,\"m\":\"ä\"}"));
    }
};

namespace {

// The integer limits come in pairs: 18446744073709551615 still fits an unsigned 64-bit integer and
// the next number does not, so the value type has to change at the same point in both readers.
QList<QByteArray> readerCases()
{
    const char *cases[] = {
        // numbers: forms, signs, limits and what is no number
        "0", "-0", "-0.0", "12", "12.50", "1e5", "1E+5", "2.5e-3", "-1.5E-300", "18446744073709551615",
        "18446744073709551616", "9223372036854775807", "-9223372036854775808", "-9223372036854775809",
        "1e400", "-1e400", "1e-400", "-1e-400", "4.9e-324", "2.2250738585072011e-308", "0.1",
        "123456789012345678901234567890", "01", "-", "-a", "+1", ".5", "1.", "1.e5", "1e", "1e+", "0x10", "NaN",
        "Infinity", "1.5.3", "--1",
        // literals
        "true", "false", "null", "tru", "nul", "True", "truex", "[true,false,null]",
        // strings: escapes, surrogates, UTF-8 and control characters
        "\"\"", "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u00e4\\u00C4\\u20AC\"", "\"\\u0000\"",
        "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\u0041\"", "\"\\ude00\"", "\"\\u12\"",
        "\"\\u12G4\"", "\"\\x\"",
        "\"ä€😀\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE0\x80\x80\"",
        "\"\xF0\x8F\xBF\xBF\"", "\"\xEF\xBF\xBF\"", "\"\xFF\"", "\"a\tb\"", "\"a\nb\"", "\"unterminated", "\"\\",
        // structure, whitespace, byte order mark, trailing text
        "{}", "[]", " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", "{\"a\":1,}", "[1,]", "[,1]", "{\"a\" 1}", "{a:1}",
        "{\"a\":1 \"b\":2}", "[1 2]", "{\"z\":1,\"a\":{\"y\":[],\"b\":{}}}", "{\"k\":1,\"j\":2,\"k\":3}",
        "{\"k\":{\"x\":1},\"k\":[2]}", "\xEF\xBB\xBF{}", "\xEF\xBB{}", "\xEF", " \xEF\xBB\xBF{}", "", " ", "{} {}",
        "[1]x", "{\"a\":1}}", "[[[]]", "//x\n1", "[1,\n// comment\n2]",
    };
    QList<QByteArray> texts;
    for (const char *text : cases)
        texts << QByteArray(text);
    // These texts contain a NUL and need an explicit length; in the array above they would end at
    // it. The count includes the NUL: [1] plus NUL is 4 bytes.
    texts << QByteArray("[1]\0", 4) << QByteArray("[1] \0x", 6) << QByteArray("[1,\0]", 5) << QByteArray("\0", 1)
          << QByteArray("\"a\0b\"", 5);
    return texts;
}

std::vector<std::string> mangleSeeds()
{
    return {
        R"({"items":[{"id":"a-1","price":0.45,"qty":-3,"big":18446744073709551615,"ok":true,"none":null,"t":"Grüße \"x\" \u00e4\ud83d\ude00","e":2.5e-3,"n":[],"o":{}}]})",
        R"([{"k":"v","k":1},[1,[2,[3.0e10,{"deep":"\\\/"}]]],-0,0.1])",
    };
}

} // namespace

// The class is declared in a source file, so its generated .moc has to be included here, after the
// class definition.
QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
