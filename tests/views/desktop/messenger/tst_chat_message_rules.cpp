/*
 * Checks the rules that turn a message's raw JSON into what the chat shows: link cards, times,
 * addresses, attachments, file names and senders. Most tests come in pairs, where the _data slot
 * fills a table and the slot of the same name runs once per row. The rows concentrate on input
 * that varies in shape, such as alternative keys, blanks, wrong types and text that doesn't parse.
 * The expected outcome for bad input is a fallback or an empty result, not an error.
 */
#include "views/common/chat/chat_message_rules.h"

#include <QtTest/QTest>

using namespace palvero;
using namespace palvero::chat;


namespace {

const QUrl kShareBase(QStringLiteral("https://share.example"));

// The link data may be an object, a JSON string or a list of bytes; the rows below pass each of
// these shapes through here.
Json linkMessage(Json bodyJson, const char *body = "")
{
    return Json{{"body", body}, {"body_json", std::move(bodyJson)}};
}

// Going through unsigned char matters for text beyond ASCII: "ä" is the bytes 195 and 164, which
// would turn negative where char is signed.
Json bytesOf(const std::string &text)
{
    Json list = Json::array();
    for (unsigned char c : text)
        list.push_back(int(c));
    return list;
}

} // namespace

class TestChatMessageRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkCardsAndBodyText_data()
    {
        QTest::addColumn<Json>("message");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("body");
        // The spaces around the label are deliberate, as the rows expect it trimmed.
        const Json link{{"type", "palvero_link"}, {"v", 1}, {"label", " Aktivität → Buchungen "}, {"location", "/activity/bookings"}};
        QTest::newRow("object") << linkMessage(link, "Sieh mal") << true << "Aktivität → Buchungen" << true;
        // The body would only repeat the card's label, so it is hidden; the comparison ignores the
        // outer spaces.
        QTest::newRow("body equal to the label hidden") << linkMessage(link, " Aktivität → Buchungen ") << true
                                                        << "Aktivität → Buchungen" << false;
        QTest::newRow("json text") << linkMessage(Json(link.dump())) << true << "Aktivität → Buchungen" << false;
        QTest::newRow("byte list") << linkMessage(bytesOf(link.dump()), "x") << true << "Aktivität → Buchungen" << true;
        // Without a label the body takes its place, and is then hidden because it equals the
        // label. The row also covers the bodyJson and path spellings of the keys.
        QTest::newRow("camel key, older path") << Json{{"body", "Kalender"},
                                                       {"bodyJson", {{"type", "palvero_link"}, {"path", "/activity/appointments"}}}}
                                               << true << "Kalender" << false;
        QTest::newRow("other type") << linkMessage({{"type", "palvero_link2"}, {"label", "x"}, {"location", "/a"}}, "hi")
                                    << false << "" << true;
        // The type is matched exactly, including case. The body is empty here, so nothing is shown
        // at all.
        QTest::newRow("type in other case") << linkMessage({{"type", "Palvero_Link"}, {"label", "x"}, {"location", "/a"}})
                                            << false << "" << false;
        // The label is still read, but without a location there is no card. The body stays visible
        // although it equals the label, since it is hidden only in favour of a card; otherwise the
        // message would show nothing.
        QTest::newRow("no location") << linkMessage({{"type", "palvero_link"}, {"label", "x"}}, "x") << false << "x" << true;
        QTest::newRow("blank label") << linkMessage({{"type", "palvero_link"}, {"label", " "}, {"location", "/a"}}) << false << ""
                                     << false;
        QTest::newRow("bad json text") << linkMessage(Json("{nope")) << false << "" << false;
        // A list counts as bytes only if its entries are numbers; one text among them means no
        // link data, and the body is shown as usual.
        QTest::newRow("mixed list") << linkMessage(Json::array({123, "x"}), "b") << false << "" << true;
    }
    void linkCardsAndBodyText()
    {
        QFETCH(Json, message);
        QFETCH(bool, card);
        QFETCH(QString, label);
        QFETCH(bool, body);
        const LinkCard link = linkCardOf(message);
        QCOMPARE(link.showsCard(), card);
        QCOMPARE(link.label, label);
        QCOMPARE(showsBodyText(message, link), body);
    }

    void messageTimes_data()
    {
        QTest::addColumn<Json>("message");
        QTest::addColumn<QString>("shown");
        // Europe/Berlin: UTC+1 in winter.
        QTest::newRow("seconds") << Json{{"created_at", 1700000000}} << "14.11.2023 23:13";
        // The border between the two units: exactly 10^11 is still read as seconds, which lands in
        // the year 5138. One more, in the next row, is read as milliseconds and lands in 1973.
        QTest::newRow("seconds at 10^11") << Json{{"timestamp", 100000000000LL}} << "16.11.5138 10:46";
        QTest::newRow("milliseconds above 10^11") << Json{{"timestamp", 100000000001LL}} << "03.03.1973 10:46";
        // The time is 22:13:59.6 UTC. Rounding to the full second carries it into 22:14, or 23:14
        // in Berlin; cutting the fraction off would show 23:13.
        QTest::newRow("fraction rounded") << Json{{"sentAt", 1700000039.6}} << "14.11.2023 23:14";
        QTest::newRow("iso with zone") << Json{{"sent_at", "2026-03-07T08:05:00Z"}} << "07.03.2026 09:05";
        // A time without a zone is taken as local and shown unchanged, after trimming the spaces.
        QTest::newRow("iso local") << Json{{"date", " 2026-07-01T10:30:00 "}} << "01.07.2026 10:30";
        // A null value doesn't end the search, and the next known key is used. 03:04 at +02:00 is
        // 01:04 UTC, so 02:04 in Berlin.
        QTest::newRow("null skipped") << Json{{"created_at", nullptr}, {"time", "2026-01-02T03:04:00+02:00"}} << "02.01.2026 02:04";
        QTest::newRow("bad text") << Json{{"created_at", "gestern"}} << "";
        QTest::newRow("other kind") << Json{{"created_at", true}} << "";
        QTest::newRow("none") << Json::object() << "";
    }
    // A missing time is compared as an empty text, which lets the unreadable rows share the column
    // with the readable ones.
    void messageTimes()
    {
        QFETCH(Json, message);
        QFETCH(QString, shown);
        const std::optional<QDateTime> time = extractMessageTimestamp(message);
        QCOMPARE(time ? formatMessageTimestamp(*time) : QString(), shown);
    }

    void absoluteHrefs_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("result");
        QTest::newRow("href wins") << "https://x.example/a" << "/activity" << "https://x.example/a";
        QTest::newRow("absolute location") << "" << "https://y.example/p?q=1" << "https://y.example/p?q=1";
        // A location without a host is placed on the share base. Its query is kept and its
        // fragment dropped.
        QTest::newRow("path and query, no fragment") << "" << "/activity/bookings?day=2026-03-07#top"
                                                     << "https://share.example/activity/bookings?day=2026-03-07";
        QTest::newRow("relative path gets a slash") << "" << "settings" << "https://share.example/settings";
        QTest::newRow("empty path") << "" << "" << "https://share.example/";
        QTest::newRow("scheme without host") << "" << "mailto:a@b.example" << "https://share.example/a@b.example";
    }
    void absoluteHrefs()
    {
        QFETCH(QString, href);
        QFETCH(QString, location);
        QFETCH(QString, result);
        // An empty cell stands for no href at all, not for an empty address that would take
        // precedence.
        const std::optional<QUrl> given = href.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(href));
        QCOMPARE(absoluteHref(given, QUrl(location), kShareBase).toString(), result);
    }

    // The rule is a list of permitted schemes, http, https and mailto, so an unknown scheme or
    // none is refused.
    void onlyWebAndMailAddressesLeaveTheApp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("safe");
        QTest::newRow("https") << "https://share.example/a" << true;
        // QUrl stores the scheme in lower case, so upper case input must give the same answer.
        QTest::newRow("http") << "HTTP://share.example/a" << true;
        QTest::newRow("mailto") << "mailto:anna@example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("smb") << "smb://x" << false;
        QTest::newRow("custom") << "palvero-evil://run" << false;
        QTest::newRow("no scheme") << "/etc/passwd" << false;
    }
    void onlyWebAndMailAddressesLeaveTheApp()
    {
        QFETCH(QString, url);
        QFETCH(bool, safe);
        QCOMPARE(isSafeExternalUrl(QUrl(url)), safe);
    }

    void attachments_data()
    {
        QTest::addColumn<Json>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("preview");
        QTest::newRow("png") << Json{{"filename", " Bild.png "}, {"mime_type", "IMAGE/PNG"}} << "Bild.png" << true;
        QTest::newRow("pdf, camel mime") << Json{{"file_name", "a.pdf"}, {"mimeType", "application/pdf"}} << "a.pdf" << true;
        // The type has to match as a whole: with a parameter after it there is no preview, though
        // the name is still read.
        QTest::newRow("pdf with parameters") << Json{{"name", "a.pdf"}, {"mime_type", "application/pdf; x"}} << "a.pdf" << false;
        // A name made of blanks counts as missing and becomes "file".
        QTest::newRow("no name") << Json{{"filename", "  "}, {"mime_type", "text/plain"}} << "file" << false;
    }
    void attachments()
    {
        QFETCH(Json, entry);
        QFETCH(QString, name);
        QFETCH(bool, preview);
        QCOMPARE(attachmentFilename(entry), name);
        QCOMPARE(canPreviewAttachment(entry), preview);
    }

    // Whatever name a message suggests, what is left is its last path part, so the result can't
    // point to another folder.
    void saveNamesAreBaseNames_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        QTest::newRow("climbing out") << "../../x.pdf" << "x.pdf";
        // Backslashes separate path parts as well, on whatever system the test runs.
        QTest::newRow("windows path") << "..\\..\\Windows\\y.txt" << "y.txt";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        // Neither ".." nor the empty part after "dir/" in the next row can serve as a file name,
        // so both become "file".
        QTest::newRow("only dots") << ".." << "file";
        QTest::newRow("trailing slash") << "dir/" << "file";
        QTest::newRow("plain") << "Bericht 2026.pdf" << "Bericht 2026.pdf";
    }
    void saveNamesAreBaseNames()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        QCOMPARE(safeSaveName(suggested), name);
    }

    // The kind travels through the table as an int and is compared as one. The row with a
    // parameter matches the attachment rule above: such a type has no preview.
    void previewKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("png") << "image/png" << int(PreviewKind::image);
        QTest::newRow("upper pdf") << "Application/PDF" << int(PreviewKind::pdf);
        QTest::newRow("pdf with parameter") << "application/pdf; x" << int(PreviewKind::none);
        QTest::newRow("octets") << "application/octet-stream" << int(PreviewKind::none);
    }
    void previewKinds()
    {
        QFETCH(QString, type);
        QFETCH(int, kind);
        QCOMPARE(int(previewKindFor(type)), kind);
    }

    // Three parts shrink to the first and the last, while two stay as they are. A label with an
    // empty part in the middle isn't shortened, merely trimmed.
    void breadcrumbsAndSenders()
    {
        QCOMPARE(compactBreadcrumbLabel(QStringLiteral(" A → B → C ")), QStringLiteral("A → C"));
        QCOMPARE(compactBreadcrumbLabel(QStringLiteral(" A →  → C ")), QStringLiteral("A →  → C"));
        QCOMPARE(compactBreadcrumbLabel(QStringLiteral("Aktivität → Buchungen")), QStringLiteral("Aktivität → Buchungen"));
        // A null sender falls through to the next key, and the id found there is trimmed.
        QCOMPARE(messageSender(Json{{"from", nullptr}, {"from_user_id", " u1 "}}), QStringLiteral("u1"));
        QVERIFY(isOwnMessage(QStringLiteral("u1"), QStringLiteral("u1")));
        // Two empty ids are equal but don't make a message one's own; otherwise messages without a
        // sender would count as own whenever the user's id is missing.
        QVERIFY(!isOwnMessage(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestChatMessageRules)
#include "tst_chat_message_rules.moc"
