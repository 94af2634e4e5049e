/*
 * Checks how an update manifest is read, brought into its canonical signed bytes, verified and
 * compared by version, and which URL a channel leads to, all without a server. Tables of rows feed
 * test functions that fetch one row at a time. Reading and verifying refuse by throwing
 * UpdateError; errorOf turns that into text, so accepted and refused cases share a table and an
 * empty text means accepted. The signature rows start from one complete payload, and change the
 * document after signing or sign it differently.
 */
#include "tests/update/update_test_support.h"
#include "update/update_config.h"
#include "update/update_crypto.h"
#include "update/update_error.h"
#include "update/update_service.h"

#include <QtTest/QtTest>

using namespace palvero;
using namespace palvero::test;

namespace {

// A payload with every signed member present. Its digest is already lower case, so reading it
// changes nothing and a signature over it holds until a row alters something.
Json goodPayload()
{
    return {{"schema", 1},
            {"app_id", "palvero-hub"},
            {"channel", "stable"},
            {"version", "0.2.0"},
            {"forced", false},
            {"published_at", "2024-05-01T10:00:00Z"},
            {"package_url", "https://example.invalid/p.tar.gz"},
            {"package_sha256", std::string(64, 'a')},
            {"package_format", "tar.gz"},
            {"launch_target", "palvero-hub"}};
}

// Returns the message of an UpdateError thrown by the work, or a null QString if nothing was
// thrown; QString compares null and empty as equal, so this matches a "" in the tables. An
// exception of another type is not caught here.
QString errorOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const UpdateError &error) {
        return error.message();
    }
    return {};
}

// Reduces a comparison to -1, 0 or 1, so that the tables fix only its direction and not its size.
int sign(int value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

} // namespace

class TestUpdateManifest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void allMissingPayloadSignsItsDefaults()
    {
        // Members left out are signed with their defaults (schema 1, channel "stable", format
        // "zip", empty texts), so a signer that omits a member must still write its default into
        // the bytes it signs.
        const ManifestPayload payload = ManifestPayload::fromJson(Json::object());
        QCOMPARE(canonicalJsonBytes(payload.signedObject()),
                 QByteArray("{\"app_id\":\"\",\"channel\":\"stable\",\"forced\":false,\"launch_target\":\"\","
                            "\"package_format\":\"zip\",\"package_sha256\":\"\",\"package_url\":\"\",\"published_at\":\"\","
                            "\"schema\":1,\"version\":\"\"}"));
    }

    void canonicalForm_data()
    {
        QTest::addColumn<QByteArray>("valueJson");
        QTest::addColumn<QByteArray>("rawText");
        QTest::addColumn<QByteArray>("expected");
        // Texts are given raw (rawText) where JSON could not carry them: a lone surrogate.
        QTest::newRow("named controls") << QByteArray() << QByteArray("\b\t\n\f\r") << QByteArray("\"\\b\\t\\n\\f\\r\"");
        QTest::newRow("other control") << QByteArray() << QByteArray("\x1f\x01") << QByteArray("\"\\u001f\\u0001\"");
        // ED A0 80 is the three-byte pattern for the code unit D800, which is not valid UTF-8. The
        // canonical form writes it as an escape instead of failing.
        QTest::newRow("lone surrogate") << QByteArray() << QByteArray("a\xED\xA0\x80z") << QByteArray("\"a\\ud800z\"");
        // A slash is not escaped, and text beyond ASCII stays as its UTF-8 bytes.
        QTest::newRow("slash and umlaut") << QByteArray() << QByteArray("a/ü") << QByteArray("\"a/ü\"");
        QTest::newRow("quote and backslash") << QByteArray() << QByteArray("\"\\") << QByteArray("\"\\\"\\\\\"");
        // Code units order the keys B (66), _ (95), a (97), b (98). Objects inside arrays are
        // sorted too, while array elements keep their places.
        QTest::newRow("keys by code unit, nested, numbers")
            << QByteArray("{\"b\":1,\"_\":-5,\"B\":[{\"z\":null,\"y\":true}],\"a\":2.5}") << QByteArray()
            << QByteArray("{\"B\":[{\"y\":true,\"z\":null}],\"_\":-5,\"a\":2.5,\"b\":1}");
    }
    void canonicalForm()
    {
        QFETCH(QByteArray, valueJson);
        QFETCH(QByteArray, rawText);
        QFETCH(QByteArray, expected);
        // An empty valueJson selects the raw text, which becomes a JSON string directly, because
        // the parser would reject the surrogate and the bare control characters.
        const Json value = valueJson.isEmpty() ? Json(rawText.toStdString()) : Json::parse(valueJson.toStdString());
        QCOMPARE(canonicalJsonBytes(value), expected);
    }

    void payloadReading_data()
    {
        QTest::addColumn<QByteArray>("payloadJson");
        QTest::addColumn<QByteArray>("signedBytesPart");
        QTest::addColumn<QString>("error");
        QTest::newRow("fractional schema truncated") << QByteArray("{\"schema\":2.9}") << QByteArray("\"schema\":2,") << "";
        // A schema of the wrong type is an error, whereas a "forced" of the wrong type in the next
        // row just reads as false.
        QTest::newRow("text schema refused") << QByteArray("{\"schema\":\"1\"}") << QByteArray() << "manifest.payload.schema must be a number";
        QTest::newRow("text forced is false") << QByteArray("{\"forced\":\"true\"}") << QByteArray("\"forced\":false,") << "";
        QTest::newRow("digest lower-cased") << QByteArray("{\"package_sha256\":\"ABCdef\"}") << QByteArray("\"package_sha256\":\"abcdef\",") << "";
        // A null member takes its default just like an absent one, and a number where text is
        // expected does not stop the reading.
        QTest::newRow("number as text") << QByteArray("{\"version\":2,\"channel\":null}") << QByteArray("\"channel\":\"stable\",") << "";
    }
    void payloadReading()
    {
        QFETCH(QByteArray, payloadJson);
        QFETCH(QByteArray, signedBytesPart);
        QFETCH(QString, error);
        QByteArray bytes;
        QCOMPARE(errorOf([&] {
                     bytes = canonicalJsonBytes(ManifestPayload::fromJson(Json::parse(payloadJson.toStdString())).signedObject());
                 }),
                 error);
        // In a refused row bytes stays empty and so does the expected part; an empty part is
        // contained in everything, so only the error decides there.
        QVERIFY2(bytes.contains(signedBytesPart), bytes.constData());
    }

    void documentReading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("not an object") << QByteArray("[1,2]") << "manifest.payload must be an object";
        QTest::newRow("payload not an object") << QByteArray("{\"payload\":\"x\"}") << "manifest.payload must be an object";
        // Only the start is compared, since the JSON library's message goes on with an error
        // number and a position.
        QTest::newRow("invalid JSON") << QByteArray("{\"payload\":") << "[json.exception.parse_error";
    }
    void documentReading()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, errorStart);
        const QString error = errorOf([&] { UpdateManifest::parse(text); });
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
    }

    void signatureCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error");
        QTest::newRow("valid") << "" << "";
        // The signature covers only the members that signedObject() writes, so a member unknown to
        // the reader leaves it valid.
        QTest::newRow("unknown member added after signing") << "unknown member" << "";
        QTest::newRow("member changed after signing") << "version" << "Manifest signature invalid";
        QTest::newRow("signed with another key") << "other key" << "Manifest signature invalid";
        QTest::newRow("blank signature") << "blank" << "Manifest signature invalid";
        QTest::newRow("missing signature") << "missing" << "Manifest signature invalid";
        QTest::newRow("no pinned key") << "no key" << "Manifest signature invalid";
        QTest::newRow("not Base64") << "bad base64" << "Manifest signature is not valid Base64";
        QTest::newRow("upper-case digest signed as sent") << "upper digest" << "Manifest signature invalid";
    }
    void signatureCheck()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const KeyPair key = repositoryTestKey();
        QVERIFY(!key.publicKey.isEmpty());
        Json payload = goodPayload();
        // With "other key" the signature itself is well formed, but the check further down still
        // uses the repository key's public half.
        Json document = signedManifest(payload, change == u"other key" ? freshKeyPair().secretKey : key.secretKey);
        if (change == u"unknown member")
            document["payload"]["mirror"] = "https://elsewhere.invalid";
        if (change == u"version")
            document["payload"]["version"] = "0.2.1";
        if (change == u"blank")
            document["signature"] = "   ";
        if (change == u"missing")
            document.erase("signature");
        if (change == u"bad base64")
            document["signature"] = "@@not base64@@";
        if (change == u"upper digest") {
            // Signed over the text as sent; the reader lower-cases it first.
            payload["package_sha256"] = std::string(64, 'A');
            // The same members as the canonical form, already in sorted order and without spaces,
            // but with the digest in capitals. The signature is right for these bytes; the reader
            // rebuilds them with 64 "a" instead of 64 "A", so they no longer match.
            const QByteArray message = QByteArray::fromStdString(
                Json{{"app_id", "palvero-hub"}, {"channel", "stable"}, {"forced", false},
                     {"launch_target", "palvero-hub"}, {"package_format", "tar.gz"},
                     {"package_sha256", std::string(64, 'A')}, {"package_url", "https://example.invalid/p.tar.gz"},
                     {"published_at", "2024-05-01T10:00:00Z"}, {"schema", 1}, {"version", "0.2.0"}}
                    .dump());
            document = Json{{"payload", payload}, {"signature", signBytes(message, key.secretKey).toStdString()}};
        }
        // Read outside errorOf, so every row must parse: a missing or malformed signature is
        // reported by the verification and not by the reading.
        const UpdateManifest manifest = UpdateManifest::fromJson(document);
        const auto publicKey = change == u"no key" ? std::nullopt : ed25519PublicKeyFromBase64(key.publicKey);
        QCOMPARE(errorOf([&] { verifyManifestSignature(manifest, publicKey); }), error);
    }

    void versionComparison_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Both directions are listed because the comparison is not symmetric: two texts that
        // differ but have equal bases give 1 whichever comes first.
        QTest::addColumn<int>("firstAgainstSecond");
        QTest::addColumn<int>("secondAgainstFirst");
        QTest::newRow("numeric parts") << "1.10.0" << "1.9.9" << 1 << -1;
        // "1.2.0" and "1.2" have the same base but different texts, hence 1 both ways; only texts
        // equal after trimming give 0.
        QTest::newRow("equal bases, missing part") << "1.2.0" << "1.2" << 1 << 1;
        QTest::newRow("equal bases, suffix") << "1.2.3" << "1.2.3-beta" << 1 << 1;
        QTest::newRow("release against a build label") << "1.0.0" << "main-abc12345" << -1 << 1;
        QTest::newRow("build labels, equal bases") << "main-abc" << "main-abc12345" << 1 << 1;
        QTest::newRow("same text after trimming") << " 1.2.3 " << "1.2.3" << 0 << 0;
        // The second parts do not fit a signed 64-bit integer, and comparing them as text would
        // put "9…" above "1…". By value the longer number is the greater one.
        QTest::newRow("long numbers by value") << "1.99999999999999999999" << "1.100000000000000000000" << -1 << 1;
    }
    void versionComparison()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, firstAgainstSecond);
        QFETCH(int, secondAgainstFirst);
        QCOMPARE(sign(UpdateService::compareVersions(first, second)), firstAgainstSecond);
        QCOMPARE(sign(UpdateService::compareVersions(second, first)), secondAgainstFirst);
    }

    void manifestUrlsPerChannel_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("url");
        // The channel is trimmed and lower-cased first; an empty or unknown name falls back to
        // stable.
        QTest::newRow("beta") << " BETA " << "https://h.invalid/download/beta/linux-x64/manifest.json";
        QTest::newRow("empty") << "" << "https://h.invalid/download/stable/linux-x64/manifest.json";
        QTest::newRow("other") << "nightly" << "https://h.invalid/download/stable/linux-x64/manifest.json";
    }
    void manifestUrlsPerChannel()
    {
        QFETCH(QString, channel);
        QFETCH(QString, url);
        QCOMPARE(manifestUrlForChannel(channel, QStringLiteral("https://h.invalid/download")).toString(), url);
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "tst_update_manifest.moc"
