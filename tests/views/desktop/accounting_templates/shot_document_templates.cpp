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
#include "views/desktop/accounting/templates/template_preview_pane.h"
#include "views/desktop/shared/pdf_preview_view.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace palvero;
using namespace palvero::test;

namespace {

// One picture to take: `name` starts the file name, `width` sizes the page, `failing` makes the
// list request answer 500 so that the error card shows, and `after`, where given, acts on the
// loaded page before the picture is grabbed.
struct Shot {
    const char *name;
    int width;
    bool failing;
    std::function<void(DesktopDocumentTemplatesContent &, SessionLog &)> after;
    /// `after` opens a dialog over the page.
    bool dialog = false;
};

/// Waits until the list is in and the preview shows its pages (or the error card is up) and,
/// where one is due, a dialog is open.
void settle(DesktopDocumentTemplatesContent &page, bool failing, bool dialog)
{
    // The condition is polled for up to 20 s while events run. A timeout only prints a note, so
    // the picture is still taken of whatever is on screen.
    const bool settled = QTest::qWaitFor(
        [&page, failing, dialog] {
            const PdfPreviewView *preview = page.previewPane().view();
            // With a failing list there is no template to select and no page to count, so this
            // part is skipped and busy() decides.
            const bool shown = failing || (page.viewModel().selected() && !preview->isBuilding() && preview->pageCount() > 0);
            const QList<QDialog *> dialogs = page.window()->findChildren<QDialog *>();
            const bool opened = std::any_of(dialogs.begin(), dialogs.end(), [](QDialog *open) { return open->isVisible(); });
            return !page.viewModel().busy() && shown && (!dialog || opened);
        },
        20000);
    if (!settled)
        std::fprintf(stderr, "the page did not settle\n");
    QCoreApplication::sendPostedEvents();
}

// Four templates that differ in what the list and the editor must draw: a default one with texts,
// a colour and a watermark, an English one, an offer and an inactive one. The order matters, as
// the leave dialog shot opens index 1, "en".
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
    // Set before QApplication is made, since the platform plugin is chosen in its constructor. A
    // value from the environment wins, so the shots can also be taken on a real screen.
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
         },
         true},
        {"leave-dialog", 1280, false,
         [](DesktopDocumentTemplatesContent &page, SessionLog &log) {
             // The edit leaves the draft with unsaved changes, which is what makes opening another
             // template ask first.
             page.viewModel().setField(DocumentTemplatesViewModel::Field::title, QStringLiteral("Rechnung (neu)"));
             // Not awaited: the task stays pending while the dialog waits for an answer, and the
             // second settle() must run in that time.
             fireAndForget(page.viewModel().openTemplate(page.viewModel().templates().at(1)), log,
                           QStringLiteral("Open template"));
         },
         true},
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
            // Each shot gets its own fixture, controller and page, so an edit or an open dialog
            // doesn't carry over into the next. They are destroyed in reverse order, the page
            // before the controller and the context it refers to.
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
            // The first wait comes before `after`, which needs the loaded list and editor; no
            // dialog is due yet. The second one lets the changes made by `after` take effect.
            settle(page, shot.failing, false);
            if (shot.after)
                shot.after(page, fixture.engine.context->log());
            settle(page, shot.failing, shot.dialog);
            // Gives, for example, page-1280-dark.png.
            const QString path = QDir(out).filePath(
                QStringLiteral("%1-%2.png").arg(QString::fromLatin1(shot.name), dark ? QStringLiteral("dark") : QStringLiteral("light")));
            // A failed save doesn't stop the other shots; it turns the exit code to 1 at the end.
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
