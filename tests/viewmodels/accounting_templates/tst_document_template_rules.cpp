/*
 * Checks the pure rules behind the template page with plain values, without a backend, session or
 * view model. Table-driven tests pair a _data slot, which fills the rows, with a slot of the same
 * name that Qt Test runs once for each row. Covered are colour parsing and formatting, the
 * palette, choice lists, search, names for copies, the sample invoice, and the sizes and zoom of
 * the preview. Dates are passed in, so no result depends on the day of the run.
 */
#include "viewmodels/accounting/templates/document_template_rules.h"

#include <QtTest/QTest>

using namespace palvero;
using mervane_shared::DocumentTemplate;

namespace {

// The id equals the name, and the optional texts stay unset, so a test sets just the fields its
// rule looks at.
DocumentTemplate named(const QString &name, bool isDefault = false, bool active = true)
{
    DocumentTemplate entry;
    entry.id = name;
    entry.name = name;
    entry.isDefault = isDefault;
    entry.active = active;
    return entry;
}

} // namespace

class TestDocumentTemplateRules final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexColoursParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<uint>("argb");
        QTest::newRow("lower with hash") << "#1e88e5" << true << 0xFF1E88E5u;
        QTest::newRow("upper without hash") << "1E88E5" << true << 0xFF1E88E5u;
        QTest::newRow("blanks around") << "  #1E88E5 " << true << 0xFF1E88E5u;
        // Each digit is doubled, a to AA, b to BB and c to CC, and the missing alpha becomes FF.
        QTest::newRow("three digits doubled") << "#abc" << true << 0xFFAABBCCu;
        // With eight digits the first pair is the alpha: 80 is half transparent, followed by
        // FF0000 for red.
        QTest::newRow("eight digits alpha first") << "80FF0000" << true << 0x80FF0000u;
        QTest::newRow("five digits") << "#12345" << false << 0u;
        QTest::newRow("lone hash") << "#" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
        QTest::newRow("not hex") << "#12345G" << false << 0u;
        // Many number parsers accept a leading plus; here it must make the text invalid.
        QTest::newRow("sign is no digit") << "+1E88E5" << false << 0u;
    }
    void hexColoursParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(uint, argb);
        const std::optional<QColor> colour = _tryParseHexColor(text);
        QCOMPARE(colour.has_value(), parses);
        // Rows that must not parse carry 0 as a filler. A wrong has_value has already ended the
        // test above, so the dereference is reached only with a colour present.
        if (parses)
            QCOMPARE(argb32Of(*colour), quint32(argb));
    }

    void hexTextDropsAlphaAndIsUpperCase()
    {
        // The alpha 80 is left out of the text, and the lower-case input digits come back in upper
        // case.
        QCOMPARE(_colorToHexRgb(QColor::fromRgba(0x801e88e5u)), QStringLiteral("#1E88E5"));
        // Each channel is padded to two digits: 10 becomes 0A, not A.
        QCOMPARE(_colorToHexRgb(QColor(0, 0, 10)), QStringLiteral("#00000A"));
    }

    void paletteHoldsTheHuesShadesBlackAndWhite()
    {
        const QList<QColor> &colours = templatePaletteColours();
        // 18 hues with 10 shades each make 180 entries, then black and white. A shade sits at hue
        // * 10 + shade, so hue 5, shade 6 is index 56, and the last shade of the last hue is 17 *
        // 10 + 9 = 179.
        QCOMPARE(colours.size(), 182);
        QCOMPARE(_colorToHexRgb(colours.at(0)), QStringLiteral("#FFEBEE"));
        QCOMPARE(_colorToHexRgb(colours.at(5)), QStringLiteral("#F44336"));
        QCOMPARE(_colorToHexRgb(colours.at(9)), QStringLiteral("#B71C1C"));
        QCOMPARE(_colorToHexRgb(colours.at(5 * 10 + 6)), QStringLiteral("#1E88E5")); // blue 600
        QCOMPARE(_colorToHexRgb(colours.at(179)), QStringLiteral("#263238"));          // blue grey 900
        QCOMPARE(_colorToHexRgb(colours.at(180)), QStringLiteral("#000000"));
        QCOMPARE(_colorToHexRgb(colours.at(181)), QStringLiteral("#FFFFFF"));
        for (const QColor &colour : colours)
            QCOMPARE(colour.alpha(), 255);
    }

    void unknownValuesBecomeACustomChoice()
    {
        // The value is trimmed before the lookup. "quote" is not among the five known types, so it
        // is appended as a sixth choice and the form can still show it; "offer" is known and adds
        // nothing.
        const QList<TemplateFieldChoice> types = docTypeChoices(QStringLiteral(" quote "));
        QCOMPARE(types.size(), 6);
        QCOMPARE(types.last(), (TemplateFieldChoice{QStringLiteral("quote"), QStringLiteral("Custom: quote")}));
        QCOMPARE(docTypeChoices(QStringLiteral("offer")).size(), 5);
        QCOMPARE(docTypeChoices(QString()).first().label, QStringLiteral("Any (all document types)"));
        QCOMPARE(languageChoices(QStringLiteral("fr-FR")).last().label, QStringLiteral("Custom: fr-FR"));
        // A known language adds no entry, so the list keeps its four.
        QCOMPARE(languageChoices(QStringLiteral("en-GB")).size(), 4);
    }

    void searchMatchesTheKeyButNotIntroOrOutro_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // A blank query returns the whole list in its order, including the inactive Gamma.
        QTest::newRow("blank finds all") << "  " << QStringList{"Alpha", "Beta", "Gamma"};
        QTest::newRow("inactive") << "INACTIVE" << QStringList{"Gamma"};
        QTest::newRow("default") << "default" << QStringList{"Alpha"};
        QTest::newRow("intro only") << "einleitung" << QStringList{};
        QTest::newRow("outro only") << "schluss" << QStringList{};
        // "beta" comes from the name and "invoice" from the title, so one query may draw on
        // several fields of a template.
        QTest::newRow("across two parts") << "beta invoice" << QStringList{"Beta"};
        QTest::newRow("language") << "en-gb" << QStringList{"Beta"};
    }
    void searchMatchesTheKeyButNotIntroOrOutro()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        DocumentTemplate alpha = named(QStringLiteral("Alpha"), true);
        // These two words occur nowhere else in the list, so a hit for "einleitung" or "schluss"
        // could come only from the intro or outro.
        alpha.introText = QStringLiteral("Einleitung");
        alpha.outroText = QStringLiteral("Schluss");
        DocumentTemplate beta = named(QStringLiteral("Beta"));
        beta.title = QStringLiteral("Invoice");
        beta.language = QStringLiteral("en-GB");
        const DocumentTemplate gamma = named(QStringLiteral("Gamma"), false, false);
        QStringList names;
        for (const DocumentTemplate &entry : filterTemplatesForSearch({alpha, beta, gamma}, query))
            names.append(entry.name);
        QCOMPARE(names, found);
    }

    void duplicateNamesCountUpExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "Offer" << QStringList{"Offer"} << "Copy of Offer";
        // Numbering starts at 2, because the plain "Copy of Offer" counts as the first copy.
        QTest::newRow("second copy") << "Offer" << QStringList{"Offer", "Copy of Offer"} << "Copy of Offer (2)";
        // The source name is trimmed first; then the plain name and (2) are both taken, which
        // leaves (3).
        QTest::newRow("third copy") << " Offer " << QStringList{"Copy of Offer", "Copy of Offer (2)"}
                                    << "Copy of Offer (3)";
        // Names are compared with case, so "copy of offer" does not block "Copy of Offer".
        QTest::newRow("case counts") << "Offer" << QStringList{"copy of offer"} << "Copy of Offer";
        // A blank name has nothing to copy, so "Template" stands in for it.
        QTest::newRow("blank name") << "  " << QStringList{} << "Copy of Template";
    }
    void duplicateNamesCountUpExactly()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QList<DocumentTemplate> list;
        for (const QString &each : taken)
            list.append(named(each));
        QCOMPARE(makeDuplicateName(name, list), expected);
    }

    void sampleFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expectedLanguage");
        QTest::addColumn<bool>("german");
        QTest::newRow("en-GB") << "en-GB" << "en-GB" << false;
        // Austrian German also gets the German texts, and the sample carries the trimmed code.
        QTest::newRow("de-AT") << " de-AT " << "de-AT" << true;
        // Without a language the sample falls back to de-DE.
        QTest::newRow("blank") << "  " << "de-DE" << true;
    }
    void sampleFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expectedLanguage);
        QFETCH(bool, german);
        // The title stays unset here, which lets the sample take it from the language; a title
        // that is set but empty is kept as it is, as the next test shows.
        DocumentTemplate draft = named(QStringLiteral("T"));
        draft.language = language;
        const mervane_shared::Invoice sample = _sampleInvoiceForTemplate(draft, QDate(2026, 10, 20));
        QCOMPARE(sample.language, expectedLanguage);
        QCOMPARE(*sample.title, german ? QStringLiteral("Rechnung") : QStringLiteral("Invoice"));
        QCOMPARE(sample.items.first().name, german ? QStringLiteral("Beratung") : QStringLiteral("Consulting"));
        QVERIFY(sample.buyerName->startsWith(german ? QStringLiteral("Musterkunde GmbH\n") : QStringLiteral("Sample Customer LLC\n")));
        QVERIFY(samplePaymentText(sample.language)
                    .startsWith(german ? QStringLiteral("Zahlung per Überweisung") : QStringLiteral("Payment by bank")));
    }

    void sampleNumbersDatesAndTotals()
    {
        DocumentTemplate draft = named(QStringLiteral("T"));
        draft.title = QString();
        draft.introText = QStringLiteral("Intro");
        draft.footerText = QStringLiteral("Footer");
        draft.outroText = QStringLiteral("Outro");
        // Unlike the empty title, a subject of blanks is dropped, and the sample has none.
        draft.subject = QStringLiteral("   ");
        // Across the change back from summer time on 25 October 2026.
        const mervane_shared::Invoice sample = _sampleInvoiceForTemplate(draft, QDate(2026, 10, 20));
        QCOMPARE(*sample.number, QStringLiteral("INV-2026-0001"));
        QCOMPARE(*sample.issuedDate, QDate(2026, 10, 20));
        // Due 14 calendar days after issue. Adding 14 times 24 hours to local midnight would end
        // at 23:00 on 2 November, since the clock change makes one of those days 25 hours long.
        QCOMPARE(*sample.dueDate, QDate(2026, 11, 3));
        QCOMPARE(*sample.title, QString()); // an empty title stays empty
        QCOMPARE(*sample.headerText, QStringLiteral("Intro"));
        QCOMPARE(*sample.footerText, QStringLiteral("Footer"));
        QVERIFY(!sample.subject);
        // The tax is 19 percent of the net: 2200 * 0.19 = 418, and both add up to 2618.
        QCOMPARE(sample.totalNet, 2200.0);
        QCOMPARE(sample.totalTax, 418.0);
        QCOMPARE(sample.totalGross, 2618.0);
        QCOMPARE(sample.items.size(), 3);
    }

    void previewGeometryAndZoom()
    {
        // The page takes the panel width less 24, but at least 320: 300 - 24 = 276 is raised to
        // 320, and the content is then 320 + 24 = 344, wider than its panel.
        const PreviewGeometry narrow = previewGeometry(300, 600, 1.0);
        QCOMPARE(narrow.panelWidth, 300.0);
        QCOMPARE(narrow.basePageWidth, 320.0);
        QCOMPARE(narrow.contentWidth, 344.0);
        // The panel stops at 760 by 980 however much room there is, which leaves 760 - 24 = 736
        // for the page.
        const PreviewGeometry wide = previewGeometry(1000, 2000, 1.0);
        QCOMPARE(wide.panelWidth, 760.0);
        QCOMPARE(wide.panelHeight, 980.0);
        QCOMPARE(wide.pageWidth, 736.0);
        QCOMPARE(wide.contentWidth, 760.0);
        // A negative delta zooms in. At the upper limit 3.0 nothing changes, so no new zoom is
        // returned; the same holds for zooming out at 0.6.
        QVERIFY(!zoomAfterWheel(3.0, -100));
        QVERIFY(!zoomAfterWheel(0.6, 100));
        // The factor is exp(-delta / 1200): for 100 that is exp(-0.0833), about 0.92, and for 1200
        // it is 1/e. From 1.0 the latter gives 0.368, which is raised to 0.6.
        QVERIFY(qAbs(*zoomAfterWheel(1.0, 100) - 0.920044) < 1e-5);
        QVERIFY(qAbs(*zoomAfterWheel(2.0, 1200) - 2 / M_E) < 1e-9);
        QCOMPARE(*zoomAfterWheel(1.0, 1200), 0.6); // clamped
        // exp(-1 / 1200) moves the zoom by about 0.0008.
        QVERIFY(!zoomAfterWheel(1.0, 1)); // below the 0.001 threshold
        QCOMPARE(percentText(1.0), QStringLiteral("100%"));
        QCOMPARE(percentText(0.6), QStringLiteral("60%"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentTemplateRules)
#include "tst_document_template_rules.moc"
