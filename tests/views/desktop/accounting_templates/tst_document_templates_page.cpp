/*
 * Drives the document template page through real widgets and checks what it shows, asks and
 * builds. Each test gets a fresh fixture and controller from init(); page() then sets the seed
 * list as the backend's answer, builds the page and waits until a template is selected. Backend
 * answers, the clock and the answers to dialogs come from the fixture, so tests step the clock by
 * hand and read which questions were asked. A few tests build a dialog, a preview view or a PDF on
 * their own instead. PDF checks go through pdfText(), which reads the bytes back as plain text.
 */
#include "tests/viewmodels/accounting_templates/templates_fixture.h"
#include "utils/pdf/invoice_pdf.h"
#include "viewmodels/accounting/document_templates_controller.h"
#include "viewmodels/accounting/templates/document_template_rules.h"
#include "views/desktop/accounting/templates/color_palette_dialog.h"
#include "views/desktop/accounting/templates/desktop_document_templates_content.h"
#include "views/desktop/accounting/templates/template_editor_pane.h"
#include "views/desktop/accounting/templates/template_list_pane.h"
#include "views/desktop/accounting/templates/template_preview_pane.h"
#include "views/desktop/accounting/templates/template_slider.h"
#include "views/desktop/shared/pdf_preview_view.h"

#include <QtCore/QBuffer>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfSelection>
#include <QtTest/QSignalSpy>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextDocument>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

using namespace palvero;
using namespace palvero::test;
using Field = DocumentTemplatesViewModel::Field;


namespace {

// The first entry is the default and the one page() ends up on. "q" sits at index 1, which several
// tests open by position, and has a type the editor doesn't list. "old" is inactive.
Json seedList()
{
    return templateList({templateJson("std", "Standard Rechnung",
                                      {{"is_default", true}, {"language", "de-DE"}, {"intro_text", "Einleitungstext"}}),
                         templateJson("q", "Quote", {{"doc_type", "quote"}}),
                         templateJson("old", "Rechnung alt", {{"active", false}})});
}

// Joins the text of all pages. The document reads from a device, so the load is waited for with
// events running; if it isn't ready within 5 s the result is an empty string.
QString pdfText(const QByteArray &bytes)
{
    QPdfDocument document;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    if (!QTest::qWaitFor([&] { return document.status() == QPdfDocument::Status::Ready; }, 5000))
        return QString();
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text();
    return text;
}

} // namespace

class TestDocumentTemplatesPage final : public QObject {
    Q_OBJECT
private:
    // Holds the backend, clock, context and scripted dialogs that the page uses, so it is created
    // first and destroyed last.
    std::unique_ptr<TemplatesFixture> _f;
    std::unique_ptr<DocumentTemplatesController> _controller;

    // Builds and shows a page of the given size with the seed list loaded. The caller owns it, and
    // as a local it is gone before cleanup() takes away the controller and fixture it refers to.
    std::unique_ptr<DesktopDocumentTemplatesContent> page(int width = 1280, int height = 900)
    {
        // The answer has to be in place before the page is made, as the page loads its list by
        // itself.
        _f->answerList(seedList(), true);
        auto made = std::make_unique<DesktopDocumentTemplatesContent>(*_f->engine.context, true, *_controller);
        // Questions and colour picks go to the fixture's `ui`, which records them and gives the
        // prepared answer instead of opening a dialog.
        made->setUi(&_f->ui);
        made->resize(width, height);
        made->show();
        // A timeout only warns here, since a helper that returns a value can't use QVERIFY; the
        // calling test goes on and its own checks decide.
        if (!QTest::qWaitFor([&] { return made->viewModel().selected() && !made->viewModel().busy(); }, 5000))
            qWarning("the page did not load");
        return made;
    }

private Q_SLOTS:
    void init()
    {
        _f = std::make_unique<TemplatesFixture>();
        _controller = std::make_unique<DocumentTemplatesController>();
    }
    void cleanup()
    {
        _controller.reset();
        _f.reset();
    }

    void panesBreakAt1100_data()
    {
        // The two rows lie on either side of the break: a page 1099 + 32 = 1131 wide must stack
        // its panes, one of 1132 must not.
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1099 stacks") << 1099 << false;
        QTest::newRow("1100 side by side") << 1100 << true;
    }
    void panesBreakAt1100()
    {
        QFETCH(int, available);
        QFETCH(bool, sideBySide);
        // 16 on each side of the panes.
        auto content = page(available + 32, 1100);
        QTRY_COMPARE(content->sideBySide(), sideBySide);
        if (sideBySide) {
            QCOMPARE(content->listPane().width(), 280);
            QCOMPARE(content->editorPane().width(), 460);
            // The preview starts at x = 764: list and editor plus 24 for the gaps. Positions are
            // relative to the parent widget, so the outer 16 isn't in the sum.
            QCOMPARE(content->previewPane().x(), 280 + 460 + 24);
        } else {
            QCOMPARE(content->listPane().height(), 260);
            QCOMPARE(content->editorPane().height(), 520);
            QCOMPARE(content->previewPane().y(), 260 + 520 + 24);
        }
    }

    void searchFiltersTheRows_data()
    {
        QTest::addColumn<bool>("showInactive");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("inactive") << true << "inactive" << QStringList{"old"};
        QTest::newRow("default") << false << "default" << QStringList{"std"};
        // The word stands only in the intro text of "std", which the search leaves out, so no row
        // is expected.
        QTest::newRow("intro only") << false << "einleitungstext" << QStringList{};
        // Expects all three seeded rows, "old" included even with showInactive off: the pane
        // doesn't filter by activity itself but lists what the answer held.
        QTest::newRow("blank") << false << "" << QStringList{"std", "q", "old"};
    }
    void searchFiltersTheRows()
    {
        QFETCH(bool, showInactive);
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        auto content = page();
        if (showInactive)
            TemplatesFixture::run(content->viewModel().setShowInactive(true));
        content->listPane().searchField()->setText(query);
        QCOMPARE(content->listPane().rowIds(), rows);
        auto *clear = content->findChild<QAction *>(QStringLiteral("templatesSearchClear"));
        QCOMPARE(clear->isVisible(), !query.isEmpty());
        if (query.isEmpty())
            return;
        // The clear button sits inside the field's end and empties it.
        QToolButton *button = nullptr;
        // A line edit makes a tool button for each action placed in it, so the right one is found
        // by the action it triggers.
        for (QToolButton *candidate : content->listPane().searchField()->findChildren<QToolButton *>()) {
            if (candidate->defaultAction() == clear)
                button = candidate;
        }
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("Clear"));
        QVERIFY(button->x() > content->listPane().searchField()->width() / 2);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(content->listPane().searchField()->text(), QString());
        QVERIFY(!clear->isVisible());
    }

    void newDropsEditsWithoutAskingAndShowsTheUnsavedRow()
    {
        auto content = page();
        auto *title = qobject_cast<QLineEdit *>(content->editorPane().fieldWidget(Field::title));
        // Real key presses emit textEdited, so the view model takes the text as a user's edit and
        // the template becomes dirty.
        QTest::keyClicks(title, QStringLiteral("Entwurf"));
        QVERIFY(content->viewModel().dirty());
        QTest::mouseClick(content->findChild<QToolButton *>(QStringLiteral("templatesNewButton")), Qt::LeftButton);
        QVERIFY(_f->ui.choiceQuestions.isEmpty());
        // A template that isn't saved has no id, so its row reports an empty one, and it stands
        // first.
        QCOMPARE(content->listPane().rowIds().first(), QString());
        auto *unsaved = content->findChild<QWidget *>(QStringLiteral("unsavedTemplateListRow"));
        QCOMPARE(unsaved->findChild<QLabel *>(QStringLiteral("templateRowTitle"))->text(), QStringLiteral("New template"));
        // A new draft starts clean; the dot comes with the first change.
        QVERIFY(!unsaved->findChild<QWidget *>(QStringLiteral("templateRowDirtyDot")));
        QCOMPARE(title->text(), QString());

        auto *name = qobject_cast<QLineEdit *>(content->editorPane().fieldWidget(Field::name));
        name->selectAll();
        // Emptying the name is that first change, and with no name left the row falls back to "New
        // template (unsaved)".
        QTest::keyClick(name, Qt::Key_Delete);
        _f->clock->advanceMs(150); // the marks appear when the preview's wait ends
        unsaved = content->findChild<QWidget *>(QStringLiteral("unsavedTemplateListRow"));
        QCOMPARE(unsaved->findChild<QLabel *>(QStringLiteral("templateRowTitle"))->text(),
                 QStringLiteral("New template (unsaved)"));
        QWidget *dot = unsaved->findChild<QWidget *>(QStringLiteral("templateRowDirtyDot"));
        QVERIFY(dot);
        QCOMPARE(dot->size(), QSize(10, 10));
    }

    void leaveDialogSaveCarriesASaveIconAndCancelStays()
    {
        // page() isn't used because it would route the question to the fixture's scripted `ui`;
        // here the actual dialog has to open.
        _f->answerList(seedList(), true);
        DesktopDocumentTemplatesContent content(*_f->engine.context, true, *_controller); // its own dialogs
        content.resize(1280, 900);
        content.show();
        QTRY_VERIFY(content.viewModel().selected() && !content.viewModel().busy());
        content.viewModel().setField(Field::title, QStringLiteral("Geändert"));
        // The task is kept, not awaited: it stops at the question, and waiting for it now would
        // block before anything could click the button.
        std::optional<QCoro::Task<>> opening = content.viewModel().openTemplate(content.viewModel().templates().at(1));
        QPushButton *save = nullptr;
        // Assigns on every retry until the dialog has put its button up; the extra parentheses
        // mark the assignment as intended. Index 2 is Save and 0 is Cancel; 1 is Discard, as used
        // in rowClicksAskOnlyWhenLeavingForAnotherRow().
        QTRY_VERIFY((save = content.window()->findChild<QPushButton *>(QStringLiteral("choiceButton_2"))));
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QVERIFY(!save->icon().isNull());
        auto *cancel = content.window()->findChild<QPushButton *>(QStringLiteral("choiceButton_0"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(cancel->icon().isNull());
        QTest::mouseClick(cancel, Qt::LeftButton);
        // With the question answered the task can end. Cancel must leave both the selection and
        // the edit as they were.
        QCoro::waitFor(*std::move(opening));
        QCOMPARE(*content.viewModel().selected()->id, QStringLiteral("std"));
        QCOMPARE(content.viewModel().field(Field::title), QStringLiteral("Geändert"));
    }

    void rowClicksAskOnlyWhenLeavingForAnotherRow()
    {
        auto content = page();
        content->viewModel().setField(Field::title, QStringLiteral("Geändert"));
        const auto row = [&](const char *id) {
            return content->findChild<QWidget *>(QStringLiteral("templateRow_") + QLatin1String(id));
        };
        // This is the row of the template already open: nothing is left, so nothing is asked
        // although the draft is dirty.
        QTest::mouseClick(row("std"), Qt::LeftButton);
        QVERIFY(_f->ui.choiceQuestions.isEmpty());
        _f->ui.chooseAnswers = {1}; // Discard
        QTest::mouseClick(row("q"), Qt::LeftButton);
        QTRY_COMPARE(*content->viewModel().selected()->id, QStringLiteral("q"));
        QCOMPARE(_f->ui.choiceQuestions.size(), 1);
        QVERIFY(!content->viewModel().dirty());
        QVERIFY(row("q")->property("selected").toBool());
    }

    void controlsCarryDrawnIcons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        for (const char *name : {"templatesRefreshButton", "templatesNewButton", "templateDuplicateButton",
                                 "templateDefaultButton", "templateDeleteButton"})
            QTest::newRow(name) << name << QString();
        QTest::newRow("save") << "templateSaveButton" << "Save";
        QTest::newRow("upload") << "templateUploadButton" << "Upload";
    }
    void controlsCarryDrawnIcons()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        auto content = page();
        auto *found = content->findChild<QAbstractButton *>(button);
        QVERIFY(found);
        QVERIFY(!found->icon().isNull());
        QCOMPARE(found->text(), text);
        QTRY_COMPARE(found->width(), found->sizeHint().width()); // never stretched across its row
    }

    void defaultStarAndLogoPlaceholderAreDrawn()
    {
        auto content = page();
        auto *star = content->findChild<QToolButton *>(QStringLiteral("templateDefaultButton"));
        QCOMPARE(star->toolTip(), QStringLiteral("Default template"));
        QVERIFY(!star->isEnabled());
        // Both pictures are taken in Normal mode. The star is disabled for the default template,
        // and a greyed-out version would differ from the other for that reason alone.
        const QImage filled = star->icon().pixmap(22, 22, QIcon::Normal).toImage();
        TemplatesFixture::run(content->viewModel().openTemplate(content->viewModel().templates().at(1)));
        QCOMPARE(star->toolTip(), QStringLiteral("Set as default"));
        QVERIFY(star->isEnabled());
        QVERIFY(star->icon().pixmap(22, 22, QIcon::Normal).toImage() != filled);

        // No template has a logo: the box shows the image placeholder icon.
        auto *box = content->findChild<QLabel *>(QStringLiteral("templateLogoBox"));
        QVERIFY(box->property("logoPlaceholder").toBool());
        QVERIFY(!box->pixmap().isNull());
        QVERIFY(box->text().isEmpty());
    }

    void multiLineFieldsGrowToThreeLines()
    {
        auto content = page();
        auto *header = qobject_cast<QPlainTextEdit *>(content->editorPane().fieldWidget(Field::headerText));
        // An empty field must be as high as one with a single line, which the last step checks by
        // coming back to this height.
        header->setPlainText(QString());
        QTRY_VERIFY(header->height() > 0);
        const int one = header->height();
        header->setPlainText(QStringLiteral("a\nb\nc"));
        QTRY_VERIFY(header->height() > one);
        const int three = header->height();
        header->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
        // The field fits itself as the text's layout reports its new size.
        QTRY_COMPARE(int(header->document()->documentLayout()->documentSize().height()), 5);
        // The layout of a QPlainTextEdit gives its size in lines rather than pixels, hence the 5
        // above. By now the new size has been reported, so an unchanged height means the cap at
        // three lines holds.
        QCOMPARE(header->height(), three);
        header->setPlainText(QStringLiteral("a"));
        QTRY_COMPARE(header->height(), one);
    }

    void unknownDocTypeShowsACustomChoice()
    {
        auto content = page();
        TemplatesFixture::run(content->viewModel().openTemplate(content->viewModel().templates().at(1)));
        QComboBox *docType = content->editorPane().docTypeChoice();
        // The count of 6 includes the custom entry, which is there because "quote" isn't among the
        // known types.
        QCOMPARE(docType->count(), 6);
        QCOMPARE(docType->currentText(), QStringLiteral("Custom: quote"));
        QVERIFY(content->findChild<QWidget *>(QStringLiteral("templateRow_q"))
                    ->findChild<QLabel *>(QStringLiteral("templateRowSubtitle"))
                    ->text() == QStringLiteral("quote"));
    }

    void paletteWritesBlue600AndReselectsItsDot()
    {
        auto content = page();
        // Index 56 is blue 600, #1E88E5; the same number comes back in the dot's name,
        // paletteDot_56.
        const QColor blue600 = templatePaletteColours().at(56);
        _f->ui.colourAnswer = blue600;
        QTest::mouseClick(content->editorPane().swatch(Field::primaryColor), Qt::LeftButton);
        auto *field = qobject_cast<QLineEdit *>(content->editorPane().fieldWidget(Field::primaryColor));
        QTRY_COMPARE(field->text(), QStringLiteral("#1E88E5"));
        QCOMPARE(field->cursorPosition(), 7);
        QCOMPARE(content->viewModel().field(Field::primaryColor), QStringLiteral("#1E88E5"));
        QVERIFY(content->viewModel().dirty());

        // Opened again from that swatch: the blue 600 dot is the selected one.
        ColorPaletteDialog dialog(content->editorPane().swatch(Field::primaryColor)->colour());
        QList<PaletteColorDot *> selected;
        for (PaletteColorDot *dot : dialog.findChildren<PaletteColorDot *>()) {
            if (dot->isSelected())
                selected.append(dot);
        }
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first()->objectName(), QStringLiteral("paletteDot_56"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("paletteCurrentText"))->text(), QStringLiteral("#1E88E5"));
        // Clicking a dot accepts the dialog at once, even when it is the colour already chosen.
        QTest::mouseClick(selected.first(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Compared as ARGB numbers, since QColor's == also compares the colour spec and could tell
        // two equal-looking colours apart.
        QCOMPARE(argb32Of(*dialog.picked()), argb32Of(blue600));

        ColorPaletteDialog none(std::nullopt);
        QCOMPARE(none.findChild<QLabel *>(QStringLiteral("paletteCurrentText"))->text(), QStringLiteral("No color selected"));
    }

    void previewRebuildsOnce150msAfterTheLastKey()
    {
        auto content = page();
        TemplatePreviewPane &preview = content->previewPane();
        const int builds = preview.builds();
        auto *title = qobject_cast<QLineEdit *>(content->editorPane().fieldWidget(Field::title));
        for (const char *text : {"R", "Re", "Rec"}) {
            title->setText(QString::fromLatin1(text));
            // setText() doesn't emit textEdited, the signal for a user's typing, so it is sent by
            // hand.
            Q_EMIT title->textEdited(title->text());
            _f->clock->advanceMs(100);
        }
        // The keys fell at 0, 100 and 200 ms and the clock is now at 300. Each key restarted the
        // wait, so only 100 of the 150 ms have passed since the last one; 50 more bring the single
        // build.
        QCOMPARE(preview.builds(), builds);
        _f->clock->advanceMs(50);
        QCOMPARE(preview.builds(), builds + 1);
        QTRY_VERIFY(preview.view()->pageCount() > 0);
    }

    void panRowOnlyWhileThePageIsWider_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("panRow");
        QTest::newRow("300") << 300 << true;
        QTest::newRow("1000") << 1000 << false;
    }
    void panRowOnlyWhileThePageIsWider()
    {
        QFETCH(int, width);
        QFETCH(bool, panRow);
        auto content = page();
        TemplatePreviewPane &preview = content->previewPane();
        // Taken out of the page, the pane is a window of its own and can have any width; inside,
        // the page's layout would set it.
        preview.setParent(nullptr);
        preview.resize(width, 900);
        preview.show();
        QTRY_VERIFY(preview.view()->pageCount() > 0);
        QTRY_COMPARE(preview.panRow()->isVisible(), panRow);
        if (panRow)
            QCOMPARE(preview.hMaxExtent(), 44.0);
        else
            QCOMPARE(preview.view()->maxPageWidth(), 736.0);
        // Given back to the page, which then deletes it as its child when `content` goes.
        preview.setParent(content.get());
    }

    void ctrlWheelZoomsBothWaysAndStopsAtItsLimits()
    {
        auto content = page();
        TemplatePreviewPane &preview = content->previewPane();
        QTRY_VERIFY(preview.view()->pageCount() > 0);
        QWidget *pages = preview.view()->pageList()->viewport();
        // One notch is 120 in angleDelta, the usual unit of a mouse wheel; positive is away from
        // the user.
        const auto wheel = [pages](int notches, Qt::KeyboardModifiers modifiers) {
            const QPointF at(pages->width() / 2.0, pages->height() / 2.0);
            QWheelEvent event(at, pages->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(pages, &event);
        };

        QTest::keyPress(content.get(), Qt::Key_Control);
        QVERIFY(preview.ctrlPressed());
        // A repeating Ctrl arrives as release and press marked auto-repeat: still held.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(content.get(), &repeat);
        QVERIFY(preview.ctrlPressed());

        wheel(1, Qt::ControlModifier); // up: 100 px upwards zooms in by e^(1/12)
        // exp(100 / 1200) is about 1.0869, compared as 1087 so that rounding in the last digits
        // doesn't matter.
        QCOMPARE(qRound(preview.zoom() * 1000), qRound(std::exp(100.0 / 1200) * 1000));
        wheel(-1, Qt::ControlModifier); // down: back
        QCOMPARE(qRound(preview.zoom() * 1000), 1000);

        // From 1.0, 14 notches pass the limit, as e^(14/12) is about 3.21, and the rest must
        // change nothing.
        for (int i = 0; i < 20; ++i)
            wheel(1, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 3.0);
        // Counting renders shows that a step at the limit does no work, which the zoom value alone
        // couldn't tell.
        const int atMax = preview.view()->renderCount();
        wheel(1, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 3.0);
        QCOMPARE(preview.view()->renderCount(), atMax);
        // From 3.0 down to 0.6 takes 20 notches, as 3 * e^(-20/12) is about 0.57, so 40 are more
        // than enough.
        for (int i = 0; i < 40; ++i)
            wheel(-1, Qt::ControlModifier);
        QCOMPARE(preview.zoom(), 0.6);
        const int atMin = preview.view()->renderCount();
        wheel(-1, Qt::ControlModifier);
        QCOMPARE(preview.view()->renderCount(), atMin);
        wheel(1, Qt::ControlModifier);
        QVERIFY(preview.zoom() > 0.6);
        QCOMPARE(preview.view()->renderCount(), atMin + 1);

        // Without Ctrl the wheel scrolls the page list and never zooms.
        QTest::keyRelease(content.get(), Qt::Key_Control);
        QVERIFY(!preview.ctrlPressed());
        preview.setZoom(2.0); // a page taller than the pane
        QTRY_VERIFY(preview.view()->pageList()->verticalScrollBar()->maximum() > 0);
        QScrollBar *vertical = preview.view()->pageList()->verticalScrollBar();
        vertical->setValue(0);
        wheel(-1, Qt::NoModifier);
        QCOMPARE(preview.zoom(), 2.0);
        QVERIFY(vertical->value() > 0);
        const int scrolled = vertical->value();
        wheel(1, Qt::NoModifier);
        QVERIFY(vertical->value() < scrolled);

        // Over the zoom slider the wheel zooms only with Ctrl, as anywhere on the panel.
        auto *slider = content->findChild<QSlider *>(QStringLiteral("templatePreviewZoomSlider"));
        const auto wheelOnSlider = [slider](int notches, Qt::KeyboardModifiers modifiers) {
            const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
            QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(slider, &event);
        };
        wheelOnSlider(1, Qt::NoModifier);
        QCOMPARE(preview.zoom(), 2.0);
        QTest::keyPress(content.get(), Qt::Key_Control);
        wheelOnSlider(1, Qt::ControlModifier);
        QVERIFY(preview.zoom() > 2.0);
        QTest::keyRelease(content.get(), Qt::Key_Control);
    }

    void slidersFollowADragBothWaysWithTheirValueLabel_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::newRow("watermark size") << "templateWatermarkScaleSlider";
        QTest::newRow("preview zoom") << "templatePreviewZoomSlider";
        QTest::newRow("preview pan") << "templatePreviewPanSlider";
    }
    void slidersFollowADragBothWaysWithTheirValueLabel()
    {
        QFETCH(QString, slider);
        auto content = page();
        content->viewModel().setWatermarkEnabled(true);
        content->viewModel().setWatermarkScale(1.0);
        TemplatePreviewPane &preview = content->previewPane();
        const bool pan = slider == QLatin1String("templatePreviewPanSlider");
        if (pan)
            preview.setZoom(3.0); // wider than the pane: the pan row shows
        auto *found = content->findChild<TemplateSlider *>(slider);
        QTRY_VERIFY(found->isVisible() && found->width() > 100);
        const auto value = [&] {
            if (pan)
                return preview.hOffset();
            return slider.startsWith(QLatin1String("templateWatermark")) ? content->viewModel().watermarkScale()
                                                                         : preview.zoom();
        };
        // The label shows pan as a share of its range, since hOffset() is a distance; the other
        // two values are factors already and are passed as they are.
        const auto label = [&] { return pan ? percentText(preview.hOffset() / preview.hMaxExtent()) : percentText(value()); };
        // Reports the left button as held, without which a slider doesn't take the move as a drag.
        const auto move = [found](QPoint to) {
            QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(found->mapToGlobal(to)), Qt::NoButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(found, &event);
        };
        const double start = value();
        const QPoint grip = found->handleRect().center();
        QTest::mousePress(found, Qt::LeftButton, Qt::NoModifier, grip);
        QVERIFY(found->isSliderDown());
        QCOMPARE(found->shownValueLabel(), label());
        move(grip + QPoint(found->width() / 4, 0));
        const double right = value();
        QVERIFY(right > start);
        QCOMPARE(found->shownValueLabel(), label());
        // Measured from the grip again, so this is halfway back: the value falls but stays above
        // the start.
        move(grip + QPoint(found->width() / 8, 0));
        QVERIFY(value() < right);
        QTest::mouseRelease(found, Qt::LeftButton, Qt::NoModifier, grip + QPoint(found->width() / 8, 0));
        QVERIFY(found->shownValueLabel().isEmpty());
        QVERIFY(value() < right && value() > start);
    }

    void builderFailureIsShown()
    {
        PdfPreviewView view(_f->engine.context->log());
        QSignalSpy failed(&view, &PdfPreviewView::buildFailed);
        view.setDocument([](PdfPageFormat) -> QCoro::Task<QByteArray> {
            throw std::runtime_error("The logo could not be read");
            // Not reached, but it makes the lambda a coroutine: the exception then ends up in the
            // returned task instead of leaving the call itself.
            co_return QByteArray();
        });
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(view.errorText(), QStringLiteral("The logo could not be read"));
        QVERIFY(!view.isBuilding());
    }

    void sampleReadsBackFromThePdf_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QStringList>("expected");
        // Without a title of its own the draft gets the word for its language. This row also looks
        // for the intro text set in the test below.
        QTest::newRow("en-GB") << "en-GB" << std::optional<QString>() << QStringList{"Sample Customer LLC", "Invoice", "INV-2026-0001", "Payment by bank transfer (sample)", "Intro for the header"};
        QTest::newRow("de-AT") << "de-AT" << std::optional<QString>() << QStringList{"Musterkunde GmbH", "Rechnung", "Zahlung per Überweisung (Beispiel)"};
        // With no language the sample comes out in German, and the given title is printed.
        QTest::newRow("blank") << "" << std::optional<QString>(QStringLiteral("Angebot")) << QStringList{"Musterkunde GmbH", "Angebot", "Nr."};
    }
    void sampleReadsBackFromThePdf()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QString>, title);
        QFETCH(QStringList, expected);
        mervane_shared::DocumentTemplate draft;
        draft.name = QStringLiteral("T");
        draft.language = language;
        draft.title = title;
        draft.introText = QStringLiteral("Intro for the header");
        const mervane_shared::Invoice sample = _sampleInvoiceForTemplate(draft, QDate(2026, 10, 20));
        // The build is a task, so waitFor() runs the event loop until it ends. The payment text
        // follows the sample's language, not the draft's, which may be blank.
        const QByteArray bytes = *QCoro::waitFor(caught(buildInvoicePdfBytes(sample, _f->first, {}, PdfPageFormat::a4(),
                                                                              samplePaymentText(sample.language), draft)));
        const QString text = pdfText(bytes);
        for (const QString &part : expected)
            QVERIFY2(text.contains(part), qPrintable(part));
    }

    void emptyTitleStaysEmptyInThePdf()
    {
        mervane_shared::DocumentTemplate draft;
        draft.name = QStringLiteral("T");
        draft.language = QStringLiteral("en-US");
        // Set but empty, which isn't the same as no title: an unset one falls back to the
        // language's word, "Invoice" in English, as sampleReadsBackFromThePdf() shows.
        draft.title = QString();
        const mervane_shared::Invoice sample = _sampleInvoiceForTemplate(draft, QDate(2026, 10, 20));
        const QByteArray bytes = *QCoro::waitFor(caught(buildInvoicePdfBytes(sample, std::nullopt, {}, PdfPageFormat::a4(),
                                                                              samplePaymentText(sample.language), draft)));
        // Searches the whole text with case, so an invoice number such as INV-2026-0001 doesn't
        // count as a match.
        QVERIFY(!pdfText(bytes).contains(QStringLiteral("Invoice")));
    }
};

// Makes main() with a QApplication, which the widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestDocumentTemplatesPage)
#include "tst_document_templates_page.moc"
