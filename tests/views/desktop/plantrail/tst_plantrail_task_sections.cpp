/*
 * Tests the attachments and subtasks sections of a task on their own, without the task page around
 * them. openFiles() and openSubtasks() serve the stored content, build the section for task t1 and
 * connect the model's change signal to its sync(), the path by which loaded data reaches the rows.
 * Attachment tests then follow a click through scripted file dialogs, downloads and previews to
 * the recorded request or toast. Subtask tests check the delayed renames, the reordering and the
 * change to another task. Both sections use the fixture's model and engine, so they are destroyed
 * before it.
 */
#include "tests/views/desktop/plantrail/plantrail_page_fixture.h"
#include "global/app_settings.h"
#include "toolkit/elided_label.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "views/common/application_theme.h"
#include "views/desktop/plantrail/plantrail_attachment_preview.h"
#include "views/desktop/plantrail/plantrail_attachments_section.h"
#include "views/desktop/plantrail/plantrail_subtasks_section.h"
#include "views/desktop/plantrail/plantrail_task_page.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace tst_plantrail_task_sections {

using namespace palvero;
using namespace palvero::test;
using namespace std::chrono_literals;

namespace {

// A null string stands for no toast, so polling it against a text also waits for the toast to
// appear.
QString toastText()
{
    const Toast *toast = findAnywhere<Toast>();
    return toast ? toast->text() : QString();
}

// Builds one subtask as the server sends it. The task is t1 throughout, the one both open helpers
// show.
Json subtask(const char *id, const char *name, bool done, int position)
{
    return {{"id", id}, {"task_id", "t1"}, {"name", name}, {"is_done", done}, {"position", position}};
}

// Whether the label's picture is drawn in `color`.
bool drawnIn(const QLabel *label, const QColor &color)
{
    return imageDrawnIn(label->pixmap().toImage(), color);
}

// A small valid PNG. The upload test writes it to disk and later compares the upload with a second
// call, so the result must be the same each time.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-page PDF, made in memory so that the preview has a real document to open.
QByteArray pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The block ends the painter first and then the writer, before the bytes are returned. The
        // end of a PDF is written only when painting finishes, so returning from inside the block
        // would give a broken document.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(200, 200, QStringLiteral("Plan"));
    }
    return bytes;
}

} // namespace

// Each test opens one of the two sections; the other pointer stays null, and cleanup() resets both
// without asking which was used.
class TstPlantrailTaskSections final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        _fixture = std::make_unique<PlantrailPageFixture>();
        _content = TaskContent();
    }
    void cleanup()
    {
        // A subtasks section sends its pending renames when it is destroyed, so the model and
        // engine in the fixture must still exist at this point.
        _subtasks.reset();
        _files.reset();
        _fixture.reset();
    }

    // --- attachments ---------------------------------------------------------------------

    void rowsShowIconsSizesAndOnlyThisTasksFiles()
    {
        // The two entries differ on purpose: filename against file_name, a size given as text
        // against a plain 0, with and without a date. The first shows "2.0 KB · gestern" (2048 /
        // 1024), the second no details at all.
        _content.attachments = maps({
            {{"id", "a1"}, {"filename", "Scan.PDF"}, {"size_bytes", "2048"}, {"created_at", "gestern"}},
            {{"id", "a2"}, {"file_name", "notes.txt"}, {"size_bytes", 0}},
        });
        openFiles();
        QTRY_COMPARE(_files->findChildren<QWidget *>(QStringLiteral("attachmentRow")).size(), 2);
        const auto metas = _files->findChildren<QLabel *>(QStringLiteral("attachmentMeta"));
        QCOMPARE(metas.at(0)->text(), QStringLiteral("2.0 KB · gestern"));
        QVERIFY(metas.at(1)->text().isEmpty() || !metas.at(1)->isVisible());
        const auto previews = _files->findChildren<QToolButton *>(QStringLiteral("attachmentPreview"));
        // Only kinds that can be displayed offer a preview. "Scan.PDF" counts as a PDF in spite of
        // its capitals, while notes.txt is a plain file and its button is disabled.
        QVERIFY(previews.at(0)->isEnabled());
        QVERIFY(!previews.at(1)->isEnabled());
        const auto rows = _files->findChildren<QWidget *>(QStringLiteral("attachmentRow"));
        QCOMPARE(rows.at(0)->property("kind").toString(), QStringLiteral("pdf"));
        QCOMPARE(rows.at(1)->property("kind").toString(), QStringLiteral("file"));
        const ThemeColors colors = themeColorsOf(_files.get());
        const auto icons = _files->findChildren<QLabel *>(QStringLiteral("attachmentIcon"));
        QVERIFY(drawnIn(icons.at(0), colors.error));
        QVERIFY(drawnIn(icons.at(1), colors.onSurfaceVariant));

        // The view model turns to another task: none of its files show here.
        _fixture->engine.backend.on("GET", api("plantrail/tasks/attachments/list"),
                                    reply(200, Json{{"attachments", maps({{{"id", "x"}}})}}));
        // Loads through the model, not the section, so the shared attachment list now belongs to
        // t2 while the section still stands for t1. It has to show its empty state instead of the
        // foreign file.
        QCoro::waitFor(_fixture->model().loadTaskAttachments(QStringLiteral("t2"), true));
        QTRY_VERIFY(_files->findChildren<QWidget *>(QStringLiteral("attachmentRow")).isEmpty());
        QVERIFY(_files->findChild<QLabel *>(QStringLiteral("attachmentsEmpty"))->isVisible());
    }

    // The icons are pictures drawn in a theme colour, so a new style sheet alone would not change
    // them; they have to be drawn again.
    void aThemeSwitchRedrawsTheIcons()
    {
        installThemeOnApplication(_fixture->engine.context->theme());
        _content.attachments = maps({{{"id", "a1"}, {"filename", "Plan.pdf"}}});
        openFiles();
        QTRY_VERIFY(_files->findChild<QLabel *>(QStringLiteral("attachmentIcon")));
        const QColor light = themeColorsOf(_files.get()).error;
        // The label is looked up again for each check, so the test holds whether the section
        // redraws the row or replaces it.
        QVERIFY(drawnIn(_files->findChild<QLabel *>(QStringLiteral("attachmentIcon")), light));
        _fixture->engine.context->settings().isDarkModeNotifier.setValue(true);
        const QColor dark = themeColorsOf(_files.get()).error;
        // If both themes shared this colour, the next check would pass without any redraw.
        QVERIFY(dark != light);
        QTRY_VERIFY(drawnIn(_files->findChild<QLabel *>(QStringLiteral("attachmentIcon")), dark));
        // The style sheet sits on the application, which outlives the fixture, so it is taken off
        // again for the tests that follow.
        _fixture->engine.context->settings().isDarkModeNotifier.setValue(false);
        qApp->setStyleSheet(QString());
    }

    // The name is far too long for a section 320 pixels wide. The shown text is cut and ends in an
    // ellipsis, while the full name stays available from the label.
    void imagesAreDrawnInThePrimaryColourAndLongNamesEndInAnEllipsis()
    {
        const QString name = QStringLiteral("Baustelle Nord, Ansicht von der Straße aus gesehen, "
                                            "Aufnahme vom Dienstag nach dem Regen.jpeg");
        _content.attachments = maps({{{"id", "a1"}, {"filename", name.toStdString()}}});
        openFiles();
        _files->resize(320, 200);
        QTRY_COMPARE(_files->findChildren<QWidget *>(QStringLiteral("attachmentRow")).size(), 1);
        const auto *icon = _files->findChild<QLabel *>(QStringLiteral("attachmentIcon"));
        QVERIFY(drawnIn(icon, themeColorsOf(_files.get()).primary));
        const auto *label = _files->findChild<ElidedLabel *>(QStringLiteral("attachmentName"));
        QVERIFY(label);
        QCOMPARE(label->fullText(), name);
        // Polled, because the text is cut only once the layout has given the label its width.
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(label->text().size() < name.size());
    }

    // Clicks upload three times: dialog cancelled, empty file chosen, real file chosen. The single
    // upload counted at the end covers all three, as the first two would have raised the number.
    void uploadsOnlyAChosenFileWithContent()
    {
        openFiles();
        auto *upload = _files->findChild<QToolButton *>(QStringLiteral("attachmentsUpload"));
        QTRY_VERIFY(upload->isEnabled());
        // No path stands for a dialog the user cancelled.
        _fixture->dialogs.setOpenPath(std::nullopt);
        upload->click();
        QTRY_COMPARE(_fixture->dialogs.openRequests().size(), 1);
        // An empty list of type groups means the dialog does not limit which files can be chosen.
        QVERIFY(_fixture->dialogs.openRequests().first().acceptedTypeGroups.isEmpty());

        // Must live until the upload is done, since the directory and its files are deleted when
        // this object goes out of scope.
        QTemporaryDir dir;
        QFile empty(dir.filePath(QStringLiteral("leer.png")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        _fixture->dialogs.setOpenPath(empty.fileName());
        upload->click();
        QTRY_COMPARE(_fixture->dialogs.openRequests().size(), 2);
        // The button comes back after the empty file too; without this wait the next click could
        // fall on a disabled button and be lost.
        QTRY_VERIFY(upload->isEnabled());

        QFile plan(dir.filePath(QStringLiteral("Plan.png")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write(pngBytes());
        plan.close();
        _fixture->engine.backend.on("POST", api("plantrail/tasks/attachments/upload"),
                                    reply(200, Json{{"attachment", {{"id", "n1"}}}}));
        _fixture->dialogs.setOpenPath(plan.fileName());
        upload->click();
        QTRY_COMPARE(toastText(), QStringLiteral("Datei hochgeladen."));
        const QList<Json> uploads = _fixture->bodiesTo("plantrail/tasks/attachments/upload");
        QCOMPARE(uploads.size(), 1);
        // The request carries the bare file name without its directory, the type as image/png, and
        // the content as Base64, decoded here to compare it byte by byte.
        QCOMPARE(uploads.first()["filename"], Json("Plan.png"));
        QCOMPARE(uploads.first()["content_type"], Json("image/png"));
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(
                     uploads.first()["bytes_base64"].get<std::string>())),
                 pngBytes());
    }

    // The shown column is the object name of the widget expected in the dialog. A message is given
    // just for the row whose bytes are no image although the name ends in .jpg.
    void previewShowsWhatTheBytesHold_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("png") << "Skizze.png" << pngBytes() << "previewImage" << "";
        QTest::newRow("pdf") << "Plan.pdf" << pdfBytes() << "previewPdf" << "";
        QTest::newRow("broken image") << "kaputt.jpg" << QByteArray("no image") << "previewMessage"
                                      << "Bild konnte nicht angezeigt werden.";
    }
    void previewShowsWhatTheBytesHold()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        _content.attachments = maps({{{"id", "a1"}, {"filename", fileName.toStdString()}}});
        openFiles();
        _fixture->engine.backend.on("GET", api("plantrail/tasks/attachments/a1/download"),
                                    replyRaw(200, bytes));
        QTRY_VERIFY(_files->findChild<QToolButton *>(QStringLiteral("attachmentPreview")));
        _files->findChild<QToolButton *>(QStringLiteral("attachmentPreview"))->click();
        PlantrailAttachmentPreview *preview = nullptr;
        // Assigns on each poll until the dialog exists; the inner parentheses mark the assignment
        // as intended.
        QTRY_VERIFY((preview = findAnywhere<PlantrailAttachmentPreview>()));
        // The dialog may not grow beyond 980 by 760, whatever the size of the picture or page.
        QVERIFY(preview->maximumWidth() <= 980 && preview->maximumHeight() <= 760);
        QTRY_VERIFY(preview->findChild<QWidget *>(shown));
        if (!message.isEmpty())
            QCOMPARE(preview->findChild<QLabel *>(shown)->text(), message);
        preview->close();
        // Deleted at once, so that the search in the next row cannot come upon this dialog.
        delete preview;
    }

    // Runs for both kinds of content, since the widget showing it has the focus when Escape is
    // pressed and must let the key through to the dialog.
    void previewClosesOnEscapeAndShowsItsCloseButtonInTheTextColour_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("image") << "Skizze.png" << pngBytes() << "previewImage";
        QTest::newRow("pdf") << "Plan.pdf" << pdfBytes() << "previewPdf";
    }
    void previewClosesOnEscapeAndShowsItsCloseButtonInTheTextColour()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        _content.attachments = maps({{{"id", "a1"}, {"filename", fileName.toStdString()}}});
        openFiles();
        _fixture->engine.backend.on("GET", api("plantrail/tasks/attachments/a1/download"),
                                    replyRaw(200, bytes));
        QTRY_VERIFY(_files->findChild<QToolButton *>(QStringLiteral("attachmentPreview")));
        _files->findChild<QToolButton *>(QStringLiteral("attachmentPreview"))->click();
        // Becomes null if the dialog deletes itself on closing; a plain pointer would dangle in
        // the last check.
        QPointer<PlantrailAttachmentPreview> preview;
        QTRY_VERIFY((preview = findAnywhere<PlantrailAttachmentPreview>()));
        QTRY_VERIFY(preview->findChild<QWidget *>(shown));

        auto *close = preview->findChild<QToolButton *>(QStringLiteral("previewClose"));
        QCOMPARE(close->toolTip(), QStringLiteral("Schließen"));
        // The colour check reads a label's picture, so the button's icon is put on a label that is
        // never shown.
        QLabel probe;
        probe.setPixmap(close->icon().pixmap(close->iconSize()));
        QVERIFY(drawnIn(&probe, themeColorsOf(preview).onSurface));

        // Escape from wherever the focus sits in the dialog, also after a click into the image.
        QWidget *image = preview->findChild<QWidget *>(shown);
        image->setFocus();
        // Set up before the key press, because a spy records only what is emitted after it was
        // created.
        QSignalSpy finished(preview.data(), &QDialog::finished);
        // If no widget of the application has the focus, as can happen when its window is not
        // active, the key goes straight to the content widget.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : image,
                        Qt::Key_Escape);
        QTRY_COMPARE(finished.size(), 1);
        // Closed counts either way, whether the dialog is gone or merely hidden.
        QTRY_VERIFY(!preview || !preview->isVisible());
    }

    // The expected group is written as label, colon and extensions. "archive.tar.gz" gives
    // "GZ:gz", as only the part behind the last dot counts; "README" gives no group, and a blank
    // name is replaced by "download.bin".
    void downloadOffersTheTypeGroupOfItsName_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("group");
        QTest::newRow("last extension") << QByteArray("attachment; filename=archive.tar.gz")
                                        << "archive.tar.gz" << "GZ:gz";
        QTest::newRow("no dot") << QByteArray("attachment; filename=README") << "README" << "";
        QTest::newRow("blank name") << QByteArray("attachment; filename=\"   \"") << "download.bin"
                                    << "BIN:bin";
    }
    void downloadOffersTheTypeGroupOfItsName()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(QString, suggested);
        QFETCH(QString, group);
        // The row's own name is "x" and appears in no expected value, which shows that the
        // suggested name is taken from the Content-Disposition header.
        _content.attachments = maps({{{"id", "a1"}, {"filename", "x"}}});
        openFiles();
        _fixture->engine.backend.on(
            "GET", api("plantrail/tasks/attachments/a1/download"),
            replyRaw(200, "bytes", {{"Content-Disposition", disposition}}));
        // The save dialog is cancelled, so nothing is written to disk and the test ends on the
        // toast for that case.
        _fixture->dialogs.setSavePath(std::nullopt);
        QTRY_VERIFY(_files->findChild<QToolButton *>(QStringLiteral("attachmentDownload")));
        _files->findChild<QToolButton *>(QStringLiteral("attachmentDownload"))->click();
        // The dialog opens after the download, because the name it suggests comes with the answer.
        QTRY_COMPARE(_fixture->dialogs.saveRequests().size(), 1);
        const engine::SaveFileRequest request = _fixture->dialogs.saveRequests().first();
        QCOMPARE(request.suggestedName, suggested);
        // Flattens the groups into one text that can be compared with the column, using a comma
        // between extensions and a semicolon between groups.
        QStringList groups;
        for (const engine::FileTypeGroup &type : request.acceptedTypeGroups)
            groups.append(type.label + QLatin1Char(':') + type.extensions.join(u','));
        QCOMPARE(groups.join(u';'), group);
        QTRY_COMPARE(toastText(), QStringLiteral("Speichern abgebrochen."));
    }

    // A refused delete shows its error inside the dialog, which stays open, and the same button
    // can then be used again.
    void failedRemovalKeepsTheDialogForAnotherTry()
    {
        _content.attachments = maps({{{"id", "a1"}, {"filename", "Plan.pdf"}}});
        openFiles();
        // Two answers are queued for the same route: the first click meets the 500, the second the
        // 200.
        _fixture->engine.backend.on("POST", api("plantrail/tasks/attachments/delete"),
                                    reply(500, Json{{"error", "S3 down"}}));
        _fixture->engine.backend.on("POST", api("plantrail/tasks/attachments/delete"),
                                    reply(200, Json{{"deleted", true}}));
        QTRY_VERIFY(_files->findChild<QToolButton *>(QStringLiteral("attachmentRemove")));
        _files->findChild<QToolButton *>(QStringLiteral("attachmentRemove"))->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findAnywhere<QDialog>(QStringLiteral("plantrailRemoveAttachmentDialog"))));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("removeConfirm"));
        confirm->click();
        QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("removeError"))->text(),
                     QStringLiteral("Entfernen fehlgeschlagen."));
        QVERIFY(dialog->isVisible());
        // The button is locked while the request runs, and a click on it would then have no
        // effect.
        QTRY_VERIFY(confirm->isEnabled());
        confirm->click();
        QTRY_COMPARE(toastText(), QStringLiteral("Datei entfernt."));
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/attachments/delete").size(), 2);
        // The retry must name the same attachment as the first try.
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/attachments/delete").last(),
                 Json({{"attachment_id", "a1"}}));
    }

    // --- subtasks ------------------------------------------------------------------------

    void countAndStruckThroughRows()
    {
        // Starts without subtasks, where the empty hint is visible and the count is hidden, then
        // changes what the server holds and refreshes. One of three is done, hence "1 / 3", and
        // just that row is struck through.
        openSubtasks(350ms);
        QTRY_VERIFY(label("subtasksEmpty")->isVisible());
        QVERIFY(!label("subtasksCount")->isVisible());

        _content.subtasks = maps({subtask("s1", "Bohren", true, 0), subtask("s2", "Fräsen", false, 1),
                                  subtask("s3", "Schleifen", false, 2)});
        // Content changed after opening reaches the section only when it is served again and then
        // loaded, here by the refresh button.
        _fixture->serve(_content);
        _subtasks->findChild<QToolButton *>(QStringLiteral("subtasksRefresh"))->click();
        QTRY_COMPARE(label("subtasksCount")->text(), QStringLiteral("1 / 3"));
        QVERIFY(!label("subtasksEmpty")->isVisible());
        QVERIFY(title("s1")->font().strikeOut());
        QVERIFY(!title("s2")->font().strikeOut());
    }

    // Follows one field through three edits with a pause of 60 ms. Typing sends once after the
    // pause, with the final text. Enter sends at once and leaves the pending rename in place, so
    // that edit makes two requests. An emptied field sends none.
    void renameWaitsForThePauseAndEnterSendsAtOnce()
    {
        _content.subtasks = maps({subtask("s1", "Bohren", false, 0)});
        openSubtasks(60ms);
        QTRY_VERIFY(title("s1"));
        // The answers must be ready before the first key is typed, because the rename goes out by
        // itself.
        replyToUpdates();
        QLineEdit *field = title("s1");
        field->setFocus();
        // Everything is selected, so typing replaces the old name instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Bohren 8mm"));
        QCOMPARE(updates().size(), 0);
        QTRY_COMPARE(updates().size(), 1);
        QCOMPARE(updates().first()["name"], Json("Bohren 8mm"));

        QTest::keyClicks(field, QStringLiteral(" tief"));
        QTest::keyClick(field, Qt::Key_Return);
        // Not compared with exactly 2, as the pending rename may already have followed.
        QTRY_VERIFY(updates().size() >= 2);
        QCOMPARE(updates().at(1)["name"], Json("Bohren 8mm tief"));
        QTRY_COMPARE(updates().size(), 3); // the pending debounced one still goes out

        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_Return);
        // Past the pause, and whatever it sent answered: a blank name sends nothing.
        QVERIFY(passTimersOf(60ms));
        QTRY_COMPARE(_fixture->engine.callsUnderWay(), 0);
        QCOMPARE(updates().size(), 3);
    }

    // One pending rename per row: editing a second row inside the pause, or leaving, loses none.
    void pendingRenamesOfEveryRowAreSent()
    {
        _content.subtasks = maps({subtask("s1", "Bohren", false, 0), subtask("s2", "Fräsen", false, 1)});
        // With ten seconds of delay no timer runs out during the test, so whatever is sent comes
        // from closing the section.
        openSubtasks(10s);
        QTRY_VERIFY(title("s2"));
        replyToUpdates();
        title("s1")->setFocus();
        QTest::keyClicks(title("s1"), QStringLiteral(" A"));
        title("s2")->setFocus();
        QTest::keyClicks(title("s2"), QStringLiteral(" B"));
        QCOMPARE(updates().size(), 0);
        // Destroying the section sends both waiting renames at once. They still reach the backend,
        // because the fixture lives on.
        _subtasks.reset();
        QTRY_COMPARE(updates().size(), 2);
        QStringList sent;
        for (const Json &body : updates())
            sent.append(QString::fromStdString(body["subtask_id"].get<std::string>() + "=" +
                                               body["name"].get<std::string>()));
        // The order in which the two rows are sent is not part of the rule, so both are sorted
        // before the comparison.
        sent.sort();
        QCOMPARE(sent, QStringList({"s1=Bohren A", "s2=Fräsen B"}));
    }

    // A reload brings a different name for the row being edited. The field has the focus and an
    // unsent change, so the typed text wins over the server's; the long delay keeps the rename
    // from going out in between.
    void focusedFieldKeepsWhatIsTyped()
    {
        _content.subtasks = maps({subtask("s1", "Bohren", false, 0)});
        openSubtasks(10s);
        QTRY_VERIFY(title("s1"));
        title("s1")->setFocus();
        QTest::keyClicks(title("s1"), QStringLiteral("!"));
        _content.subtasks = maps({subtask("s1", "Vom Server", false, 0)});
        _fixture->serve(_content);
        QCoro::waitFor(_fixture->model().loadTaskSubtasks(QStringLiteral("t1"), true));
        QCOMPARE(title("s1")->text(), QStringLiteral("Bohren!"));
    }

    // Checks three stages: the new order is shown before any answer, the request carries all ids
    // in that order, and after the refusal a fresh load restores the old one.
    void reorderShowsAtOnceAndRollsBackWhenRefused()
    {
        _content.subtasks = maps({subtask("s1", "Eins", false, 0), subtask("s2", "Zwei", false, 1),
                                  subtask("s3", "Drei", false, 2)});
        openSubtasks(350ms);
        QTRY_VERIFY(title("s3"));
        // Held back so that the new order can be checked while the answer is still open; release()
        // then lets the failure through.
        auto held = _fixture->engine.backend.on("POST", api("plantrail/tasks/subtasks/reorder"),
                                                reply(500, Json{{"error", "nope"}}).held());
        // The target is a gap counted with the moved row still in the list, so 3 is the place
        // behind the last of three rows, and s1, s2, s3 becomes s2, s3, s1.
        _subtasks->reorder(0, 3);
        QCOMPARE(shownOrder(), QStringList({"s2", "s3", "s1"}));
        QTRY_VERIFY(held.isWaiting());
        QCOMPARE(_fixture->bodiesTo("plantrail/tasks/subtasks/reorder").first()["ids"],
                 Json::array({"s2", "s3", "s1"}));
        // Counted before the release, so that the one additional load can be put down to the
        // refusal.
        const int loads = int(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size());
        held.release();
        QTRY_COMPARE(toastText(), QStringLiteral("Reorder fehlgeschlagen."));
        QTRY_COMPARE(int(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size()),
                     loads + 1);
        QTRY_COMPARE(shownOrder(), QStringList({"s1", "s2", "s3"}));
    }

    // Setting the task already shown loads nothing, while a different id loads once. The second
    // half checks that an error stays visible even when the failed load was for a task other than
    // the one shown.
    void anotherTaskIsLoadedAfreshAndItsErrorShown()
    {
        _content.subtasks = maps({subtask("s1", "Eins", false, 0)});
        openSubtasks(350ms);
        QTRY_VERIFY(title("s1"));
        const int loads = int(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size());
        _subtasks->setTaskId(QStringLiteral("t1"));
        _subtasks->setTaskId(QStringLiteral("t2"));
        // One load for two calls: the call with t1 changed nothing, and the check that follows
        // shows the load was for t2.
        QTRY_COMPARE(int(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size()),
                     loads + 1);
        QCOMPARE(queryValue(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").last(),
                            "task_id"),
                 QByteArray("t2"));

        // The slot holds another task's failed load: this section shows its error all the same.
        _fixture->engine.backend.clear();
        _subtasks->setTaskId(QStringLiteral("t1"));
        QTRY_VERIFY(_fixture->engine.requestsTo("GET", "plantrail/tasks/subtasks/list").size() == 1 &&
                    !_fixture->model().isTaskSubtasksLoading());
        _fixture->engine.backend.on("GET", api("plantrail/tasks/subtasks/list"), reply(200).dropped());
        // Fails a load of t3 directly in the model while the section stands on t1.
        QCoro::waitFor(_fixture->model().loadTaskSubtasks(QStringLiteral("t3"), true));
        QTRY_VERIFY(label("subtasksError")->isVisible());
        QVERIFY(label("subtasksEmpty")->isVisible());
        // A failed load does not stop the user from adding a subtask.
        QVERIFY(_subtasks->findChild<QLineEdit *>(QStringLiteral("subtasksNewTitle"))->isEnabled());
    }

private:
    // Opens the attachments section for t1. The details are loaded first and waited for, so the
    // model already holds the task when the section is built.
    void openFiles()
    {
        _fixture->serve(_content);
        QCoro::waitFor(_fixture->model().loadTaskDetails(QStringLiteral("t1")));
        _files = std::make_unique<PlantrailAttachmentsSection>(
            *_fixture->engine.context, _fixture->model(), QStringLiteral("t1"));
        // No page is around to pass changes on, so the section is connected directly; without
        // this, loaded files would not reach its rows.
        connect(&_fixture->model(), &ChangeNotifier::changed, _files.get(),
                &PlantrailAttachmentsSection::sync);
        _files->resize(700, 400);
        _files->show();
        // The section's own first load, after its first frame.
        QCoreApplication::processEvents();
    }
    // Opens the subtasks section for t1 with the given rename delay. It returns without waiting
    // for the list, so tests poll for a row or label before using it.
    void openSubtasks(std::chrono::milliseconds renameDelay)
    {
        _fixture->serve(_content);
        _subtasks = std::make_unique<PlantrailSubtasksSection>(
            *_fixture->engine.context, _fixture->model(), QStringLiteral("t1"), false, nullptr,
            renameDelay);
        connect(&_fixture->model(), &ChangeNotifier::changed, _subtasks.get(),
                &PlantrailSubtasksSection::sync);
        _subtasks->resize(600, 400);
        _subtasks->show();
    }
    // Answers any number of renames, each time with the name "x". That differs from whatever was
    // typed, so a field that took over the answer would send a wrong name next.
    void replyToUpdates()
    {
        _fixture->engine.backend.on("POST", api("plantrail/tasks/subtasks/update"),
                                    reply(200, Json{{"subtask", subtask("s1", "x", false, 0)}})
                                        .repeated());
    }
    // Bodies of the renames sent so far, in the order they arrived at the backend.
    QList<Json> updates() const { return _fixture->bodiesTo("plantrail/tasks/subtasks/update"); }
    QLabel *label(const char *name) const
    {
        return _subtasks->findChild<QLabel *>(QLatin1String(name));
    }
    // Null until the row exists, so polling title("s1") waits for the list to load.
    QLineEdit *title(const char *id) const
    {
        auto *row = _subtasks->findChild<QWidget *>(QStringLiteral("subtaskRow_") + QLatin1String(id));
        return row ? row->findChild<QLineEdit *>(QStringLiteral("subtaskTitle")) : nullptr;
    }
    // Ids of the visible rows from top to bottom, as the user sees them. Widget creation order
    // would not do, because it need not change when rows are moved.
    QStringList shownOrder() const
    {
        // Applies pending layout changes at once. The reorder test asks for the order straight
        // after the call, before the event loop could have moved the rows.
        if (auto *list = _subtasks->findChild<QWidget *>(QStringLiteral("subtasksList")))
            list->layout()->activate();
        QList<QWidget *> rows;
        for (QWidget *row : _subtasks->findChildren<QWidget *>())
            if (row->objectName().startsWith(u"subtaskRow_") && row->isVisible())
                rows.append(row);
        std::sort(rows.begin(), rows.end(),
                  [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QStringList ids;
        for (QWidget *row : rows)
            ids.append(row->objectName().mid(11));
        return ids;
    }

    // Declared first and therefore destroyed last, after the sections that refer to its model.
    std::unique_ptr<PlantrailPageFixture> _fixture;
    TaskContent _content;
    std::unique_ptr<PlantrailAttachmentsSection> _files;
    std::unique_ptr<PlantrailSubtasksSection> _subtasks;
};

} // namespace tst_plantrail_task_sections

// Creates the QApplication and runs the slots. The generated moc code below needs the class to be
// declared above it, so it stays at the end.
QTEST_MAIN(tst_plantrail_task_sections::TstPlantrailTaskSections)
#include "tst_plantrail_task_sections.moc"
