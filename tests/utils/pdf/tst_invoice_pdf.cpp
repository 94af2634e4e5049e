/*
 * Tests the invoice PDF at three levels: the helper functions for colours, dates and totals, the
 * layout with its positions in points, and the finished file read back through QPdfDocument. An
 * InvoicePdfInput from input() feeds both layoutOf(), which stops before any bytes exist, and
 * bytesOf(), which runs the whole build. ParsedPdf then gives page counts, text and rendered
 * pixels of those bytes. Several tests use the layout to find where on the rendered page to look.
 */
#include "invoice_pdf_fixtures.h"
#include "tests/support/task_helpers.h"
#include "utils/pdf/invoice_pdf.h"
#include "utils/pdf/invoice_pdf_content.h"

#include <QCoro/QCoroTask>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryFile>
#include <QtGui/QImageReader>
#include <QtPdf/QPdfDocument>
#include <QtTest/QtTest>

#include <memory>

using namespace palvero;
using namespace invoice_pdf_fixtures;
using mervane_shared::Invoice;
using mervane_shared::InvoiceItem;

namespace {

// Leaves the logo empty and the page format at its default; tests that need a logo set logoBytes
// afterwards.
InvoicePdfInput input(Invoice invoice, const Json &style = Json::object())
{
    InvoicePdfInput in;
    in.invoice = std::move(invoice);
    in.company = company();
    in.paymentDetails = QStringLiteral("IBAN DE02 1203 0000 0000 2020 51");
    in.documentTemplate = templateWithStyle(style);
    return in;
}

// Runs the layout step alone. The writer is created for its text setter, which the layout needs to
// measure text.
PdfDocumentLayout layoutOf(const InvoicePdfInput &in)
{
    PdfDocumentWriter writer(in.pageFormat);
    return layoutInvoicePdf(in, writer.textSetter());
}

// Empty when the build failed, with its text in `error`.
QByteArray bytesOf(InvoicePdfInput in, QString *error = nullptr)
{
    // Moving the parts out is fine because `in` is a copy, so callers can pass the same input to
    // layoutOf() later. A failure arrives as a missing value, which value_or turns into an empty
    // array.
    return QCoro::waitFor(palvero::test::caught(
                              buildInvoicePdfBytes(std::move(in.invoice), std::move(in.company),
                                                   std::move(in.logoBytes), in.pageFormat,
                                                   std::move(in.paymentDetails), std::move(in.documentTemplate)),
                              error))
        .value_or(QByteArray());
}

// The file as a reader sees it.
struct ParsedPdf {
    // Members are destroyed in reverse order, so the document goes before the temporary file it
    // was loaded from is removed.
    std::unique_ptr<QTemporaryFile> file = std::make_unique<QTemporaryFile>();
    std::unique_ptr<QPdfDocument> document = std::make_unique<QPdfDocument>();

    explicit ParsedPdf(const QByteArray &bytes)
    {
        file->open();
        file->write(bytes);
        // The document opens the file by name, so bytes still held in the write buffer would be
        // missing from what it reads.
        file->flush();
        document->load(file->fileName());
    }
    int pages() const { return document->pageCount(); }
    QString text(int page) const { return document->getAllText(page).text(); }
    // `scale` is pixels per point, so a layout coordinate times `scale` is the pixel to look at:
    // at scale 4, x = 28 points is pixel 112.
    QImage render(int page, double scale) const
    {
        // The page comes back transparent where nothing is painted; a reader shows it on white.
        const QImage rendered = document->render(page, (document->pagePointSize(page) * scale).toSize());
        QImage onWhite(rendered.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, rendered);
        return onWhite;
    }
};

// Keeps the order in which the layout placed the texts, so two pages can be compared as lists.
QStringList pageTexts(const PdfPage &page)
{
    QStringList texts;
    for (const PdfText &t : page.content.texts)
        texts.append(t.text);
    return texts;
}

// HexArgb puts alpha first and includes it even when opaque, so a lost or misplaced alpha shows up
// in the comparison.
std::optional<QString> colourName(const std::optional<QColor> &colour)
{
    return colour ? std::optional<QString>(colour->name(QColor::HexArgb)) : std::nullopt;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs the blending that
// antialiasing causes at edges.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TstInvoicePdf final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- style ----------------------------------------------------------------------------------

    void parsesColourTexts_data()
    {
        // Holds JSON source, not the bare value, so the escaped quotes decide whether the parser
        // gets a string or a number.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("three digits doubled") << "\"#abc\"" << "#ffaabbcc";
        QTest::newRow("no hash, blanks") << "\"  37474F \"" << "#ff37474f";
        QTest::newRow("five digits") << "\"#12345\"" << "";
        // The input order is RRGGBBAA while the expected name is AARRGGBB, so the trailing 80
        // moves to the front.
        QTest::newRow("eight digits, alpha last") << "\"#11223380\"" << "#80112233";
        QTest::newRow("seven digits use the first six") << "\"#1122334\"" << "#ff112233";
        QTest::newRow("hash alone") << "\"#\"" << "";
        QTest::newRow("empty") << "\"\"" << "";
        QTest::newRow("not hexadecimal") << "\"#abcdeg\"" << "";
        QTest::newRow("bad alpha") << "\"#112233zz\"" << "";
        // The number becomes the text 123, and the three-digit rule doubles it to 112233.
        QTest::newRow("number as text") << "123" << "#ff112233";
        QTest::newRow("null") << "null" << "";
    }
    void parsesColourTexts()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // A colour that does not parse is turned into an empty string here, to match the empty
        // `expected` cells.
        QCOMPARE(colourName(_parsePdfColor(Json::parse(json.toStdString()))).value_or(QString()), expected);
    }

    void parsesFlags_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        // Text flags are compared without regard to case or surrounding blanks, as the next rows
        // also show.
        QTest::newRow("Yes") << "\"Yes\"" << true;
        QTest::newRow("on with blanks") << "\" on \"" << true;
        QTest::newRow("y") << "\"y\"" << true;
        QTest::newRow("TRUE") << "\"TRUE\"" << true;
        QTest::newRow("one") << "1" << true;
        // A number is not true merely for being non-zero: 1 counts, 2 does not, and the same holds
        // for 2 given as text.
        QTest::newRow("two") << "2" << false;
        QTest::newRow("text 2") << "\"2\"" << false;
        QTest::newRow("null") << "null" << false;
    }
    void parsesFlags()
    {
        QFETCH(QString, json);
        QFETCH(bool, expected);
        QCOMPARE(_parseBool(Json::parse(json.toStdString())), expected);
    }

    void defaultColoursBlendAsDocumented()
    {
        const InvoicePdfStyle style = InvoicePdfStyle::fromStyleJson(Json::object());
        QCOMPARE(style.primary.name(), QStringLiteral("#37474f"));
        QCOMPARE(style.accent.name(), QStringLiteral("#455a64"));
        // The value fits the default primary moved 0.88 of the way to white: red 0x37 is 55, and
        // 55 + 0.88 * 200 = 231, which is 0xe7.
        QCOMPARE(style.headerBackground.name(), QStringLiteral("#e7e9ea"));
        QCOMPARE(style.border.name(), QStringLiteral("#a0b1b9"));
        QCOMPARE(style.watermark.name(QColor::HexArgb), QStringLiteral("#ffd9e0e3"));
        QCOMPARE(InvoicePdfStyle::kWatermarkOpacity, 0.075);
        QVERIFY(!style.minimalTableBorders);
        QVERIFY(!style.watermarkEnabled);

        // Alpha moves towards opaque too; t is clamped.
        QCOMPARE(_blend(QColor(0, 0, 0, 0), 0.5).name(QColor::HexArgb), QStringLiteral("#80808080"));
        // Unclamped, t = 3 would push the channels far past 255 and t = -1 below their start.
        // Clamping gives t = 1, white, and t = 0, the colour unchanged.
        QCOMPARE(_blend(QColor(0x37, 0x47, 0x4f), 3).name(), QStringLiteral("#ffffff"));
        QCOMPARE(_blend(QColor(0x37, 0x47, 0x4f), -1).name(), QStringLiteral("#37474f"));
        // A colour that does not parse falls back to the default.
        QCOMPARE(InvoicePdfStyle::fromStyleJson({{"primary_color", "#12345"}}).primary.name(), QStringLiteral("#37474f"));
    }

    void watermarkFollowsItsFlagAndScale_data()
    {
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("scale"); // JSON; empty: key absent
        QTest::addColumn<double>("size");   // 0: no watermark
        // A scale that cannot be read counts as 1, which gives the base size of 88 points.
        QTest::newRow("no number") << "\"Yes\"" << "\"abc\"" << 88.0;
        QTest::newRow("absent") << "\"on\"" << "" << 88.0;
        // The scale is held between 0.6 and 1.4: 5 becomes 1.4 and 88 * 1.4 = 123.2, while 0.1
        // becomes 0.6 and 88 * 0.6 = 52.8.
        QTest::newRow("above the range") << "true" << "5" << 123.2;
        QTest::newRow("below the range") << "true" << "0.1" << 52.8;
        QTest::newRow("text with blanks") << "true" << "\" 1.2 \"" << 105.6;
        // Text such as nan or inf can convert to a floating-point value, so a successful
        // conversion is not enough; the result has to be finite or the base size applies.
        QTest::newRow("nan text") << "true" << "\"nan\"" << 88.0;
        QTest::newRow("inf text") << "true" << "\"inf\"" << 88.0;
        QTest::newRow("overflowing text") << "true" << "\"1e999\"" << 88.0;
        QTest::newRow("flag 2") << "\"2\"" << "1" << 0.0;
        QTest::newRow("flag absent") << "null" << "1" << 0.0;
    }
    void watermarkFollowsItsFlagAndScale()
    {
        QFETCH(QString, enabled);
        QFETCH(QString, scale);
        QFETCH(double, size);
        Json style = {{"watermark_enabled", Json::parse(enabled.toStdString())}};
        // An empty cell leaves the key out altogether, which is a different input from a key
        // holding null.
        if (!scale.isEmpty())
            style["watermark_scale"] = Json::parse(scale.toStdString());
        const PdfDocumentLayout layout = layoutOf(input(invoice(1), style));
        // Ends this test function on a mismatch, so the block below does not read a watermark that
        // is absent.
        QCOMPARE(layout.watermark.has_value(), size > 0);
        if (size > 0) {
            QCOMPARE(layout.watermark->font.size, size);
            QVERIFY(layout.watermark->font.bold);
            // The fixture sets no title, and for a German invoice the watermark is then the
            // document label in capitals.
            QCOMPARE(layout.watermark->text, QStringLiteral("RECHNUNG"));
            // In radians, a little under 30 degrees.
            QCOMPARE(layout.watermark->angleRadians, 0.52);
        }
    }

    // --- derived texts and numbers -----------------------------------------------------------

    void countsPaymentTermsInCalendarDays_data()
    {
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QDate>("due"); // invalid: absent
        QTest::addColumn<int>("days");
        QTest::newRow("two weeks") << QDate(2026, 3, 1) << QDate(2026, 3, 15) << 14;
        // The days must come from the dates, not from elapsed hours. Where clocks go forward in
        // between, 14 days last 335 hours, and 335 / 24 cut to a whole number would be 13.
        QTest::newRow("across the March change") << QDate(2026, 3, 20) << QDate(2026, 4, 3) << 14;
        QTest::newRow("across the October change") << QDate(2026, 10, 20) << QDate(2026, 11, 3) << 14;
        // A negative span is raised to 0 rather than printed as negative days.
        QTest::newRow("due before issue") << QDate(2026, 3, 15) << QDate(2026, 3, 1) << 0;
        // Without a due date the term falls back to 14 days.
        QTest::newRow("due absent") << QDate(2026, 3, 1) << QDate() << 14;
        // The upper limit is 3650 days, so 5000 is cut down to it.
        QTest::newRow("5000 days") << QDate(2026, 1, 1) << QDate(2026, 1, 1).addDays(5000) << 3650;
        QTest::newRow("one day") << QDate(2026, 3, 1) << QDate(2026, 3, 2) << 1;
    }
    void countsPaymentTermsInCalendarDays()
    {
        QFETCH(QDate, issued);
        QFETCH(QDate, due);
        QFETCH(int, days);
        // The table marks an absent date by an invalid QDate, while the function takes an
        // optional; this translates between them.
        const auto opt = [](QDate d) { return d.isValid() ? std::optional<QDate>(d) : std::nullopt; };
        QCOMPARE(invoicePdfPaymentTermsDays(opt(issued), opt(due)), days);
    }

    void formatsDatesAndAmounts()
    {
        QCOMPARE(invoicePdfDate(QDate(2026, 3, 5)), QStringLiteral("05.03.2026"));
        // Day and month are padded to two digits but the year is not padded to four.
        QCOMPARE(invoicePdfDate(QDate(987, 11, 30)), QStringLiteral("30.11.987"));
        QCOMPARE(invoicePdfDate(std::nullopt), QStringLiteral("-"));
        // A German default locale would write 1.234,50, so this shows that amounts keep the
        // decimal point and no grouping whatever the default is.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(invoicePdfAmount(1234.5), QStringLiteral("1234.50"));
        QCOMPARE(invoicePdfAmount(1234567.891), QStringLiteral("1234567.89"));
        // Sets the default to the C locale, so the German one does not carry over into the tests
        // after this.
        QLocale::setDefault(QLocale::c());
    }

    void picksTotals_data()
    {
        QTest::addColumn<QList<InvoiceItem>>("items");
        QTest::addColumn<QList<double>>("stored");
        QTest::addColumn<QStringList>("expected");
        // Extends the fixture item with the VAT rate and discount, both in percent, on which the
        // totals depend.
        auto line = [](double quantity, double price, double vat, double discount = 0) {
            InvoiceItem i = item(1, QStringLiteral("x"), quantity, price);
            i.vatRate = vat;
            i.discountPercent = discount;
            return i;
        };
        // Computed from this item the totals would be 100.00, 19.00 and 119.00, so the rows below
        // can tell stored values from computed ones.
        const QList<InvoiceItem> someItems{line(2, 50, 19)};
        // The net sum is 10.004 and the tax 1.0004 + 0.0042 = 1.0046. Adding them unrounded gives
        // 11.0086, printed as 11.01, but the printed parts 10.00 and 1.00 must add up to the
        // printed 11.00.
        QTest::newRow("gross from the rounded net and tax")
            << QList<InvoiceItem>{line(1, 10.004, 10), line(1, 0.0042, 100), line(1, -0.0042, 0)}
            << QList<double>{0, 0, 0} << QStringList{"10.00", "1.00", "11.00"};
        // 10.5 cents go up to 11; rounding halves to even would give 0.10.
        QTest::newRow("exact half cent rounds up")
            << QList<InvoiceItem>{line(1, 0.105, 0)} << QList<double>{0, 0, 0} << QStringList{"0.11", "0.00", "0.11"};
        // 3 * 19.99 = 59.97, less 10 percent is 53.973, and 19 percent of that is 10.25487.
        // Rounded, 53.97 + 10.25 = 64.22.
        QTest::newRow("discount")
            << QList<InvoiceItem>{line(3, 19.99, 19, 10)} << QList<double>{0, 0, 0}
            << QStringList{"53.97", "10.25", "64.22"};
        QTest::newRow("no items") << QList<InvoiceItem>{} << QList<double>{0, 0, 0}
                                  << QStringList{"0.00", "0.00", "0.00"};
        // Stored totals take precedence over the items, and negative ones are kept with their
        // sign.
        QTest::newRow("stored credit note kept") << someItems << QList<double>{-100, -19, -119}
                                                 << QStringList{"-100.00", "-19.00", "-119.00"};
        // One non-zero value makes the whole stored set apply, so the zeros beside it are printed
        // as they are and not filled in from the items.
        QTest::newRow("one stored value is enough") << someItems << QList<double>{0, 0, 5}
                                                    << QStringList{"0.00", "0.00", "5.00"};
        // These values are non-zero and so count as stored, yet they round to zero, where a plain
        // format could print -0.00.
        QTest::newRow("no negative zero") << someItems << QList<double>{-0.004, 0.001, -0.0049}
                                          << QStringList{"0.00", "0.00", "0.00"};
        QTest::newRow("point, no grouping") << someItems << QList<double>{1234.5, 234.555, 1469.055}
                                            << QStringList{"1234.50", "234.56", "1469.06"};
    }
    void picksTotals()
    {
        QFETCH(QList<InvoiceItem>, items);
        QFETCH(QList<double>, stored);
        QFETCH(QStringList, expected);
        Invoice inv;
        inv.items = items;
        inv.totalNet = stored[0];
        inv.totalTax = stored[1];
        inv.totalGross = stored[2];
        const InvoicePdfTotals totals = invoicePdfTotals(inv);
        // Compares the formatted texts, as they would be printed, which avoids comparing doubles
        // directly and covers rounding and sign together.
        QCOMPARE((QStringList{invoicePdfAmount(totals.net), invoicePdfAmount(totals.tax),
                              invoicePdfAmount(totals.gross)}),
                 expected);
    }

    void splitsCustomerAndWatermarkLines()
    {
        // Lines are trimmed and blank ones dropped, wherever they stand in the text.
        QCOMPARE(invoicePdfCustomerLines(QStringLiteral("\n   \n  Kunde AG \nWeg 1\n\nStadt")),
                 (QStringList{"Kunde AG", "Weg 1", "Stadt"}));
        QCOMPARE(invoicePdfCustomerLines(std::nullopt), QStringList{});
        // The watermark takes the first line that is not blank, trimmed, and ignores the rest.
        QCOMPARE(invoicePdfWatermarkLine(QStringLiteral("\n  Entwurf  \nzwei")), QStringLiteral("Entwurf"));
        QCOMPARE(invoicePdfWatermarkLine(QStringLiteral("   ")), std::nullopt);

        Invoice inv = invoice(1);
        inv.buyerName = QStringLiteral("\n   \nKunde AG\nWeg 1\n\nStadt");
        inv.title = QStringLiteral("   ");
        const PdfDocumentLayout layout = layoutOf(input(inv, {{"watermark_enabled", true}}));
        // The flag is on, but a title of blanks gives no watermark line. This differs from a title
        // that was never set, for which RECHNUNG is used.
        QVERIFY(!layout.watermark);
        const QStringList texts = pageTexts(layout.pages.first());
        QVERIFY(texts.contains(QStringLiteral("Kunde AG")));
        QVERIFY(texts.contains(QStringLiteral("Weg 1")));
        QVERIFY(texts.contains(QStringLiteral("Stadt")));
    }

    void sortsItemsByPositionKeepingTies()
    {
        // Two items share position 1 and must keep their given order, a1 before a2, so the sort
        // has to be stable.
        const QList<InvoiceItem> sorted = invoicePdfSortedItems(
            {item(2, "b", 1, 1), item(1, "a1", 1, 1), item(3, "c", 1, 1), item(1, "a2", 1, 1)});
        QStringList names;
        for (const InvoiceItem &i : sorted)
            names.append(i.name);
        QCOMPARE(names, (QStringList{"a1", "a2", "b", "c"}));
    }

    // --- the file a reader opens ---------------------------------------------------------------

    void printsTheLabelsOfTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The amounts come from the single fixture item: 2 * 12.50 = 25.00 net, 19 percent of it
        // is 4.75, together 29.75. The 14 days run from 1 to 15 March.
        const QStringList german{"Rechnung", "Nr.: -", "Fällig: 15.03.2026", "Kunde", "Einzelpreis",
                                 "Netto: 25.00 EUR", "MwSt.: 4.75 EUR", "Gesamt: 29.75 EUR", "Zahlungsdetails:",
                                 "Zahlungsziel:", "14 Tage", "Steuernummer: 12/345/67890", "USt-IdNr.: DE123456789"};
        const QStringList english{"Invoice", "No: -", "Due: 15.03.2026", "Customer", "Unit price",
                                  "Net: 25.00 EUR", "Tax: 4.75 EUR", "Total: 29.75 EUR", "Payment details:",
                                  "Payment terms:", "14 days", "Tax ID: 12/345/67890", "VAT ID: DE123456789"};
        // Region and letter case do not matter for German. The other codes tried below, including
        // fr and the empty one, get English labels.
        QTest::newRow("de-AT") << "de-AT" << german << QStringList{"Invoice"};
        QTest::newRow("DE") << "DE" << german << QStringList{"Invoice"};
        QTest::newRow("en-GB") << "en-GB" << english << QStringList{"Rechnung"};
        QTest::newRow("fr") << "fr" << english << QStringList{"Rechnung"};
        QTest::newRow("empty") << "" << english << QStringList{"Rechnung"};
    }
    void printsTheLabelsOfTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        Invoice inv = invoice(1, language);
        // With no number, the label is printed with a dash, which the "Nr.: -" and "No: -" entries
        // look for.
        inv.number.reset();
        const QByteArray bytes = bytesOf(input(inv));
        QVERIFY(bytes.startsWith("%PDF"));
        const ParsedPdf pdf(bytes);
        QCOMPARE(pdf.pages(), 1);
        const QString text = pdf.text(0);
        for (const QString &word : present)
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from: ") + text));
        for (const QString &word : absent)
            QVERIFY2(!text.contains(word), qPrintable(word));
    }

    void twoPageInvoiceRepeatsHeaderAndWatermarkAndEndsWithTheFooter()
    {
        const InvoicePdfInput in = input(invoice(34), {{"watermark_enabled", true}});
        const ParsedPdf pdf(bytesOf(in));
        QCOMPARE(pdf.pages(), 2);
        for (int page = 0; page < 2; ++page) {
            const QString text = pdf.text(page);
            QVERIFY2(text.contains(QStringLiteral("Einzelpreis")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("RECHNUNG")), qPrintable(text));
            // One comparison covers both directions: the footer text has to be on the second page
            // and must be missing from the first.
            QCOMPARE(text.contains(QStringLiteral("Zahlbar ohne Abzug.")), page == 1);
            QCOMPARE(text.contains(QStringLiteral("USt-IdNr.")), page == 1);
        }
        QVERIFY(pdf.text(0).contains(QStringLiteral("Leistung 1")));
        QVERIFY(pdf.text(1).contains(QStringLiteral("Leistung 34")));
        // The customer block belongs to the first page and is not repeated, unlike the table
        // header.
        QVERIFY(!pdf.text(1).contains(QStringLiteral("Kunde")));

        const PdfDocumentLayout layout = layoutOf(in);
        QCOMPARE(layout.pages.size(), 2);
        QCOMPARE(layout.pages[0].tableHeaders.size(), 1);
        QCOMPARE(layout.pages[1].tableHeaders.size(), 1);
        // On a continuation page nothing stands above the table, so its repeated header row starts
        // right at the top margin.
        QCOMPARE(layout.pages[1].tableHeaders.first().top(), in.pageFormat.marginTop);
    }

    void footerStaysBelowTheBodyOnTheLastPage()
    {
        // Every length of table, so that some bodies end just above where the footer starts.
        for (int lines = 0; lines <= 44; ++lines) {
            // Uses the default style; with 0 lines the body is just the table header and the parts
            // around it.
            const InvoicePdfInput in = input(invoice(lines));
            const PdfDocumentLayout layout = layoutOf(in);
            const QRectF area = in.pageFormat.contentRect();
            for (qsizetype i = 0; i < layout.pages.size(); ++i) {
                const PdfPage &page = layout.pages[i];
                // The footer block appears once, on the last page, however many pages there are.
                QCOMPARE(page.footer.has_value(), i == layout.pages.size() - 1);
                // The extra 0.01 point allows for rounding in summed row heights.
                QVERIFY(page.bodyBottom <= area.bottom() + 0.01);
                for (const PdfText &t : page.content.texts)
                    QVERIFY2(t.baseline.y() <= area.bottom() && t.baseline.y() >= area.top(), qPrintable(t.text));
            }
            const PdfPage &last = layout.pages.last();
            // The footer is fixed to the bottom of the content area, so a body reaching below its
            // top edge would be printed over. Such a body has to continue on a further page
            // instead.
            QVERIFY2(last.bodyBottom <= last.footer->top() + 0.01, qPrintable(QString::number(lines)));
            QCOMPARE(last.footer->bottom(), area.bottom());
        }
    }

    void noTemplateAndEmptyStyleGiveTheSameDocument()
    {
        InvoicePdfInput without = input(invoice(34));
        // Compares a missing template with one whose style is an empty object; both must lead to
        // the same defaults.
        without.documentTemplate.reset();
        const InvoicePdfInput empty = input(invoice(34));
        const ParsedPdf a(bytesOf(without));
        const ParsedPdf b(bytesOf(empty));
        QCOMPARE(a.pages(), b.pages());
        for (int page = 0; page < a.pages(); ++page)
            QCOMPARE(a.text(page), b.text(page));
        const PdfDocumentLayout la = layoutOf(without);
        const PdfDocumentLayout lb = layoutOf(empty);
        QVERIFY(!la.watermark && !lb.watermark);
        // Text comparison cannot see table lines, so the number of rules is compared as well.
        QCOMPARE(la.pages.first().content.rules.size(), lb.pages.first().content.rules.size());
    }

    void invoiceWithoutItemsShowsTheHeaderRowAlone()
    {
        // The table is still drawn, with its header row and no items, and the computed totals are
        // zero.
        const InvoicePdfInput in = input(invoice(0));
        const PdfDocumentLayout layout = layoutOf(in);
        QCOMPARE(layout.pages.size(), 1);
        QCOMPARE(layout.pages.first().tableHeaders.size(), 1);
        const QString text = ParsedPdf(bytesOf(in)).text(0);
        QVERIFY(text.contains(QStringLiteral("Position")));
        QVERIFY(text.contains(QStringLiteral("Gesamt: 0.00 EUR")));
        QVERIFY(!text.contains(QStringLiteral("Leistung")));
    }

    void blankDescriptionShowsTheNameAlone()
    {
        Invoice blank = invoice(0);
        blank.items = {item(1, QStringLiteral("Beratung"), 1, 10, QStringLiteral("   "))};
        // Each variant is copied from `blank` after its item is set, so the three invoices differ
        // in the description and nothing else.
        Invoice none = blank;
        none.items.first().description.reset();
        Invoice described = blank;
        described.items.first().description = QStringLiteral("vor Ort");
        const QStringList blankTexts = pageTexts(layoutOf(input(blank)).pages.first());
        QCOMPARE(blankTexts, pageTexts(layoutOf(input(none)).pages.first()));
        QVERIFY(blankTexts.contains(QStringLiteral("Beratung")));
        const QStringList describedTexts = pageTexts(layoutOf(input(described)).pages.first());
        // A real description adds exactly one text to the page. This also shows that a blank one
        // leaves no empty line behind, since its list equals that of the missing description.
        QCOMPARE(describedTexts.size(), blankTexts.size() + 1);
        QVERIFY(describedTexts.contains(QStringLiteral("vor Ort")));
    }

    void longWordStaysInsideItsCell()
    {
        Invoice inv = invoice(0);
        // 120 letters without a break opportunity, so wrapping at spaces cannot help and the word
        // itself has to be split.
        inv.items = {item(1, QString(120, QLatin1Char('W')), 1, 10)};
        const InvoicePdfInput in = input(inv);
        // The writer is kept here instead of calling layoutOf(), because its text setter is needed
        // again below to measure the pieces.
        PdfDocumentWriter writer(in.pageFormat);
        const PdfDocumentLayout layout = layoutInvoicePdf(in, writer.textSetter());
        const QRectF area = in.pageFormat.contentRect();
        // The 28 points to the left are the position column, where the grid test also looks for a
        // line; the 170 to the right are taken by the columns after the item.
        const double cellLeft = area.left() + 28;
        const double cellRight = area.right() - 170;
        int pieces = 0;
        // Picks out pieces made of W alone. The check for empty text is needed because an empty
        // string equals zero repeated letters and would be counted as a piece.
        for (const PdfText &t : layout.pages.first().content.texts) {
            if (t.text.isEmpty() || t.text != QString(t.text.size(), QLatin1Char('W')))
                continue;
            ++pieces;
            QVERIFY(t.baseline.x() >= cellLeft);
            QVERIFY(t.baseline.x() + writer.textSetter().textWidth(t.text, t.font) <= cellRight);
        }
        // At least two pieces prove that the word was split, and also that the loop found
        // something to check.
        QVERIFY(pieces > 1);
    }

    void embedsTheBundledFonts()
    {
        // This machine has DejaVu installed too; the build must not depend on that.
        for (const char *file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVu-LICENSE.txt"})
            QVERIFY2(QFile::exists(QStringLiteral(":/palvero/fonts/") + QLatin1String(file)), file);
        QCOMPARE(pdfFontFamily(), QStringLiteral("DejaVu Sans"));
        const QByteArray bytes = bytesOf(input(invoice(1)));
        // Embedded font subsets are named with a prefix and a plus sign. The line end or blank
        // after the name matters, since "+DejaVuSans" alone would also match the bold font.
        QVERIFY(bytes.contains("+DejaVuSans\n") || bytes.contains("+DejaVuSans "));
        QVERIFY(bytes.contains("+DejaVuSans-Bold"));
    }

    void logoIsScaledToItsBox()
    {
        InvoicePdfInput in = input(invoice(1));
        in.logoBytes = logoPng();
        const PdfDocumentLayout layout = layoutOf(in);
        QCOMPARE(layout.pages.first().content.pictures.size(), 1);
        const QRectF rect = layout.pages.first().content.pictures.first().rect;
        // The 240 by 80 logo is fitted by height: 42 / 80 = 0.525, and 240 * 0.525 = 126 keeps its
        // proportions.
        QCOMPARE(rect.height(), 42.0);
        QCOMPARE(rect.width(), 126.0);
        QCOMPARE(rect.left(), in.pageFormat.marginLeft);
        QVERIFY(bytesOf(in).startsWith("%PDF"));
    }

    // --- what the page looks like --------------------------------------------------------------

    void paintsHeaderBackgroundAccentTitleAndGrid_data()
    {
        QTest::addColumn<bool>("minimal");
        QTest::newRow("full grid") << false;
        QTest::newRow("minimal borders") << true;
    }
    void paintsHeaderBackgroundAccentTitleAndGrid()
    {
        QFETCH(bool, minimal);
        // Red marks the title. Black as secondary colour gives the border: moved 0.4 of the way to
        // white, 0.4 * 255 = 102, which is 0x66. The primary stays at its default, so the header
        // background is the known #e7e9ea.
        const Json style = {{"accent_color", "#c62828"}, {"secondary_color", "#000000"},
                            {"minimal_table_borders", minimal}};
        const InvoicePdfInput in = input(invoice(3), style);
        const PdfDocumentLayout layout = layoutOf(in);
        constexpr double scale = 4;
        const QImage image = ParsedPdf(bytesOf(in)).render(0, scale);
        // Converts page points to image pixels, so positions from the layout can be looked up in
        // the rendered image.
        const auto pixel = [&](double x, double y) { return image.pixelColor(QPointF(x * scale, y * scale).toPoint()); };

        const QRectF header = layout.pages.first().tableHeaders.first();
        QVERIFY(near(pixel(header.right() - 6, header.center().y()), QColor(0xe7, 0xe9, 0xea), 3));

        // Relies on the layout placing the title before the other texts of the first page.
        const PdfText title = layout.pages.first().content.texts.first();
        QCOMPARE(title.text, QStringLiteral("Rechnung"));
        bool accentSeen = false;
        const double width = PdfDocumentWriter(in.pageFormat).textSetter().textWidth(title.text, title.font);
        // Scans the 12 points above the baseline over the width of the title, since the exact
        // place of a stroke is not known. A step of 0.25 point is one pixel at scale 4, and the
        // search stops at the first match.
        for (double y = title.baseline.y() - 12; y < title.baseline.y() && !accentSeen; y += 0.25) {
            for (double x = title.baseline.x(); x < title.baseline.x() + width && !accentSeen; x += 0.25)
                accentSeen = near(pixel(x, y), QColor(0xc6, 0x28, 0x28), 24);
        }
        QVERIFY(accentSeen);

        // Border colour #666666: the column line after "Pos" inside the first row, and the
        // header's bottom line in the middle of the item column.
        const QColor border(0x66, 0x66, 0x66);
        const double rowMiddle = header.bottom() + 8;
        // Minimal borders drop the vertical lines, so this spot must be white there and
        // border-coloured in the full grid. The wider tolerance is for a thin line that may share
        // its pixels with the background.
        const QColor columnLine = pixel(header.left() + 28, rowMiddle);
        if (minimal)
            QVERIFY2(near(columnLine, Qt::white, 2), qPrintable(columnLine.name()));
        else
            QVERIFY2(near(columnLine, border, 40), qPrintable(columnLine.name()));
        // The line below the header stays in both modes.
        QVERIFY(near(pixel(header.left() + 200, header.bottom()), border, 40));
    }

    // --- failures ------------------------------------------------------------------------------

    void unreadableLogoFailsWithTheReadersText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no image") << QByteArray("not an image at all");
        // A PNG signature takes 8 bytes and the header chunk 25, so 60 bytes are enough to
        // recognise the format but not to decode the picture. The failure therefore comes at a
        // later stage than in the first row.
        QTest::newRow("cut short") << logoPng().left(60);
    }
    void unreadableLogoFailsWithTheReadersText()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // errorString() describes the last failure, so the read has to come first.
        QVERIFY(reader.read().isNull());
        // Taking the text from the reader at run time avoids fixing Qt's wording in the test.
        const QString expected = reader.errorString();

        InvoicePdfInput in = input(invoice(1));
        in.logoBytes = bytes;
        QString error;
        QVERIFY(bytesOf(in, &error).isEmpty());
        QCOMPARE(error, expected);
    }

    void rowTallerThanAPageFailsAtOnce()
    {
        Invoice inv = invoice(2);
        QStringList lines;
        for (int i = 0; i < 120; ++i)
            lines.append(QStringLiteral("Zeile %1").arg(i));
        // One description of 120 lines makes a single row that no page can hold. Position 3 sorts
        // it after the two ordinary items, hence "Table row 3" in the message.
        inv.items.append(item(3, QStringLiteral("Lang"), 1, 1, lines.join(QLatin1Char('\n'))));
        QElapsedTimer timer;
        timer.start();
        QString error;
        QVERIFY(bytesOf(input(inv), &error).isEmpty());
        // Guards against a layout that keeps moving the row to a new page without ever fitting it;
        // the error has to come promptly.
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY2(error.startsWith(QStringLiteral("Table row 3 ")), qPrintable(error));
    }
};

// Painting, fonts and page rendering need a GUI application object, which this macro creates when
// Qt GUI is in use. The moc include below it is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TstInvoicePdf)
#include "tst_invoice_pdf.moc"
