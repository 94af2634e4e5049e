// Renders the document template page (1280 and 1000 wide), its editor scrolled to the logo row,
// its palette, the leave dialog and the error card in both themes to PNG files, to be checked by
// eye:
//   shot_document_templates <output dir>

#include "global/app_settings.h"
#include "tests/viewmodels/accounting_templates/templates_fixture.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"
#include "views/common/application_theme.h"
#include "views/desktop/accounting/templates/desktop_document_templates_content.h"
#include "views/desktop/accounting/templates/color_palette_dialog.h"
#include "views/desktop/accounting/templates/template_editor_pane.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cstdio>
#include <functional>

using namespace palvero;
using namespace palvero::test;

namespace {

struct Shot {
    const char *name;
    int width;
    bool failing;
    std::function<void(DesktopDocumentTemplatesContent &, SessionLog &)> after;
};

Json shotList()
{
    return templateList(
        {templateJson("std", "Standard Rechnung",
                      {{"is_default", true}, {"doc_type", "invoice"}, {"language", "de-DE"}, {"title", "Rechnung"},
                       {"subject", "Ihre Rechnung"}, {"header_text", "Vielen Dank für Ihren Auftrag."},
                       {"footer_text", "Zahlbar ohne Abzug innerhalb der Zahlungsfrist."},
                       {"style_json", {{"primary_color", "#1E88E5"}, {"watermark_enabled", true}}}}),
         templateJson("en", "Standard Invoice", {{"doc_type", "invoice"}, {"language", "en-US"}}),
         templateJson("of", "Angebot", {{"doc_type", "offer"}, {"language", "de-DE"}}),
         templateJson("old", "Rechnung alt", {{"doc_type", "invoice"}, {"active", false}})});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("template-shots");
    QDir().mkpath(out);
    const QList<Shot> shots = {
        {"page-1280", 1280, false, {}},
        {"page-1000", 1000, false, {}},
        {"palette", 1280, false,
         [](DesktopDocumentTemplatesContent &page, SessionLog &) {
             auto *swatch = page.editorPane().swatch(DocumentTemplatesViewModel::Field::primaryColor);
             swatch->click();
         }},
        {"leave-dialog", 1280, false,
         [](DesktopDocumentTemplatesContent &page, SessionLog &log) {
             page.viewModel().setField(DocumentTemplatesViewModel::Field::title, QStringLiteral("Rechnung (neu)"));
             fireAndForget(page.viewModel().openTemplate(page.viewModel().templates().at(1)), log,
                           QStringLiteral("Open template"));
         }},
        {"editor-end", 1280, false,
         [](DesktopDocumentTemplatesContent &page, SessionLog &) {
             auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("templateEditorScroll"));
             scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
         }},
        {"error-card", 1280, true, {}},
    };
    int failures = 0;
    for (const bool dark : {false, true}) {
        for (const Shot &shot : shots) {
            TemplatesFixture fixture;
            AppSettings &settings = fixture.engine.context->settings();
            settings.isDarkModeNotifier.setValue(dark);
            installThemeOnApplication(fixture.engine.context->theme());
            if (shot.failing)
                fixture.backend().on("GET", "/api/accounting/document-templates/list",
                                     reply(500, Json{{"error", "Datenbank nicht erreichbar"}}));
            else
                fixture.answerList(shotList(), true);
            DocumentTemplatesController controller;
            DesktopDocumentTemplatesContent page(*fixture.engine.context, true, controller);
            page.resize(shot.width, 900);
            page.show();
            QTest::qWait(1500);
            if (shot.after)
                shot.after(page, fixture.engine.context->log());
            QTest::qWait(700);
            const QString path = QDir(out).filePath(
                QStringLiteral("%1-%2.png").arg(QString::fromLatin1(shot.name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
            if (!page.grab().save(path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(path));
        }
    }
    return failures ? 1 : 0;
}
