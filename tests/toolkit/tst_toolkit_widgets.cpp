/*
 * Puts toolkit overlays and helpers (toasts, icons, a busy veil, hosted dialogs, a page stack,
 * wheel handling) on real shown widgets, mostly acting on them through mouse, key and wheel events
 * and reading back what changed. Two fixtures supply the page beneath: a window whose button
 * counts the clicks that reach it, and a scrolling form with controls that react to the wheel.
 * Overlays are opened through an anchor widget and then looked up by type or object name in the
 * window. Much of what is closed goes away only once the event loop has run, so checks for its
 * absence poll or flush deferred deletions first.
 */
#include "tests/support/paint_counter.h"
#include "tests/toolkit/loop_waits.h"
#include "toolkit/busy_veil.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/page_stack.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "toolkit/wheel_guard.h"

#include <QCoro/QCoroTask>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <optional>

using namespace palvero;
using namespace std::chrono_literals;

namespace {

// A shown window with a button and a field beneath whatever opens over it.
struct Window {
    // When the window is not exposed in time, QVERIFY marks the test as failed and returns from
    // this constructor alone: the caller carries on with a Window whose click counter is not
    // connected.
    Window()
    {
        widget.resize(640, 480);
        auto *layout = new QVBoxLayout(&widget);
        button = new QPushButton(QStringLiteral("Beneath"), &widget);
        field = new QLineEdit(&widget);
        layout->addWidget(button);
        layout->addWidget(field);
        layout->addStretch();
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The lambda holds the address of this Window, so the object has to stay where it was
        // built. The connection ends with the button, which `widget` deletes.
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    }

    // Clicks where a user would: the window system picks the widget on top.
    void clickAt(const QPoint &pos) { QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, pos); }
    // The button is a direct child of `widget`, so its geometry is already in the window
    // coordinates that clickAt() takes.
    void clickButton() { clickAt(button->geometry().center()); }

    // Held by value, so the button, the field and whatever else is parented to it go when the
    // Window does; the two pointers below are not to be deleted.
    QWidget widget;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    // Goes up only for clicks that get through to the button, so an overlay that swallows one
    // leaves it as it was.
    int buttonClicks = 0;
};

// A dialog that holds its value from the start, so only how it ends decides what is read.
class ValueDialog final : public QDialog {
public:
    // There is no content to take a size from. Kept this small, the centred dialog also leaves the
    // button at the top of the window free for the click beside it.
    ValueDialog() { setMinimumSize(200, 100); }
    std::optional<QString> value() const { return QStringLiteral("chosen"); }
};

// A form taller than its scroll area, with a drop-down, a spin box and a date field halfway down.
struct ScrollingForm {
    ScrollingForm()
    {
        window.resize(400, 300);
        auto *outer = new QVBoxLayout(&window);
        auto *area = new QScrollArea(&window);
        outer->addWidget(area);
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        // With 120 pixels above the controls and 1200 below them, the form is far taller than the
        // 300 pixel window, so the bar has room for two notches down.
        layout->addSpacing(120);
        combo = new QComboBox(form);
        combo->addItems({QStringLiteral("Büro"), QStringLiteral("Lager"), QStringLiteral("Baustelle")});
        // Index 1 of 0 to 2 leaves an entry after it. With the last one chosen, a notch down could
        // not change a focused drop-down.
        combo->setCurrentIndex(1);
        spin = new QSpinBox(form);
        // A notch down steps the value down, which the default of 0 would not allow, as that is
        // also the default minimum.
        spin->setValue(5);
        date = new QDateEdit(QDate(2026, 3, 29), form);
        field = new QLineEdit(form);
        for (QWidget *widget : {static_cast<QWidget *>(combo), static_cast<QWidget *>(spin),
                                static_cast<QWidget *>(date), static_cast<QWidget *>(field)})
            layout->addWidget(widget);
        layout->addSpacing(1200);
        // The area takes ownership of the form and gives it the size its layout asks for at this
        // moment, so the controls and spacings have to be in place before.
        area->setWidget(form);
        scrollBar = area->verticalScrollBar();
        window.show();
        window.activateWindow();
        // hasFocus() is true only inside the active window, so waiting for exposure alone would
        // not do here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keeps the focus off the three value controls, so that a case which wants one of them
        // focused has to ask for it.
        field->setFocus();
    }

    // Reads the shown text, so that three unrelated kinds of control compare as strings. Whatever
    // is neither the drop-down nor the spin box is answered with the date.
    QString valueOf(QWidget *control) const
    {
        if (control == combo)
            return combo->currentText();
        if (control == spin)
            return spin->text();
        return date->text();
    }

    QWidget window;
    QComboBox *combo = nullptr;
    QSpinBox *spin = nullptr;
    QDateEdit *date = nullptr;
    QLineEdit *field = nullptr;
    QScrollBar *scrollBar = nullptr;
};

/// One notch down over the middle of `control`: either as the window system hands it in (to the
/// widget under the pointer, which the toolkit focuses by its policy and passes on from), or
/// sent straight to the control.
void wheelDown(QWidget *control, bool fromWindowSystem)
{
    QPoint pos = control->rect().center();
    QWidget *target = control;
    if (fromWindowSystem) {
        // A spin box or date field has a line edit over its middle, and that is what lies under
        // the pointer, so the position is mapped into it. The drop-down has no such child and
        // stays the target itself.
        if (QWidget *under = control->childAt(pos)) {
            pos = under->mapFrom(control, pos);
            target = under;
        }
    }
    // Angles count in eighths of a degree, so 120 is the usual notch of 15 degrees, and the minus
    // sign turns the wheel down.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    if (fromWindowSystem) {
        // sendEvent() would clear the mark; notify() is where the window system's events enter.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);
    } else {
        QApplication::sendEvent(target, &event);
    }
}

// Runs up to the co_await when called and finishes once the dialog has ended. `result` and
// `windowGone` refer to the caller's variables, which must outlive the wait; until then `result`
// stays empty, which tells the caller that nothing has resumed yet.
QCoro::Task<> awaitDialog(QWidget *anchor, QWidget *window, std::optional<int> &result, bool &windowGone)
{
    // Set up before the suspension, while `window` is surely alive. Afterwards only the guard may
    // be asked, since the plain pointer may dangle by then.
    QPointer<QWidget> guard(window);
    result = co_await DialogHost::openAndWait(anchor, new QDialog);
    windowGone = guard.isNull();
}

} // namespace

// Qt Test runs the private slots as tests. One ending in _data is called first to fill the table
// for its namesake, which then runs once per row, so the column names and types must agree with
// the QFETCH lines. The class has no fields: each test builds the widgets it needs.
class TestToolkitWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toastShowsAndRemovesItselfAfterItsDuration()
    {
        Window window;
        showSnack(window.field, QStringLiteral("Saved"), 80ms);
        auto *toast = window.widget.findChild<Toast *>(QStringLiteral("toast"));
        QVERIFY(toast && toast->isVisible());
        QCOMPARE(toast->text(), QStringLiteral("Saved"));
        // The message was asked for on the field, yet the toast is placed by the whole window:
        // inside its rect, with the lower edge past 240 of the 480 pixels.
        QVERIFY(window.widget.rect().contains(toast->geometry()));
        QVERIFY(toast->geometry().bottom() > window.widget.height() / 2);

        // A second message replaces the first instead of piling up.
        Toast *again = showSnack(&window.widget, QStringLiteral("Again"), 80ms);
        // Before the second one's time runs out, which the loop might reach first on a busy machine.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A toast that waits for its deletion is still a child of the window, so without the flush
        // above this list could hold two.
        QCOMPARE(window.widget.findChildren<Toast *>(), QList<Toast *>{again});
        QCOMPARE(again->text(), QStringLiteral("Again"));
        // The toast is due to go after 80 ms; the 2000 are only the limit for a slow machine, as
        // the macro stops waiting once the condition holds.
        QTRY_VERIFY_WITH_TIMEOUT(!window.widget.findChild<Toast *>(), 2000);

        // Clicks go through to the page.
        showSnack(&window.widget, QStringLiteral("Over the button"), 10s);
        // The toast stands low in the window and the button at its top, so it is moved over the
        // button first. Its 10 s keep it from expiring before the click.
        window.widget.findChild<Toast *>()->move(window.button->geometry().topLeft());
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);
    }

    void errorToastStandsOnTheErrorColour()
    {
        Window window;
        Toast *toast = showErrorSnack(window.field, QStringLiteral("HTTP 409: closed"), 10s);
        QCOMPARE(toast->tone(), ToastTone::error);
        // The neutral toast takes the place of the error one, so the old pointer is not used after
        // this. The next line opens a fresh error toast for the pixel check.
        QCOMPARE(showSnack(window.field, QStringLiteral("Saved"), 10s)->tone(), ToastTone::neutral);
        toast = showErrorSnack(window.field, QStringLiteral("HTTP 409: closed"), 10s);
        const ThemeColors colors = themeColorsOf(toast);
        // Renders the toast itself into an image, so nothing else on the screen can colour the
        // pixel read below.
        const QImage face = toast->grab().toImage();
        // A pixel of the fill, beside the rounded corner and away from the text.
        QCOMPARE(face.pixelColor(face.width() - 6, face.height() / 2).rgb(), colors.error.rgb());
    }

    // Each icon draws inside its square, in the colour asked for; the check of the filled circle
    // is cut out of it.
    void lineIconsDrawInsideTheirSquare_data()
    {
        QTest::addColumn<int>("icon");
        // Walks the enum by its numbers, so the range from `add` to `expandLess` must have no
        // gaps, and an icon placed outside it would not be tested.
        for (int icon = int(LineIcon::add); icon <= int(LineIcon::expandLess); ++icon)
            QTest::newRow(QByteArray::number(icon).constData()) << icon;
    }
    void lineIconsDrawInsideTheirSquare()
    {
        QFETCH(int, icon);
        const QColor colour(200, 30, 40);
        // The image leaves 4 pixels free around the square of 40. As it starts fully transparent,
        // a pixel with any alpha is one the icon has drawn.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintLineIcon(painter, LineIcon(icon), QRectF(4, 4, 40, 40), colour);
        painter.end();
        int inked = 0;
        bool outside = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0)
                    continue;
                ++inked;
                // The square from 4 to 44 fills the pixels 4 to 43. Pixels 3 and 44 are let
                // through as one pixel of soft edge on each side; ink at 2 or 45 counts as
                // outside.
                outside = outside || x < 3 || y < 3 || x > 44 || y > 44;
                // Partly covered edge pixels are left out: stored premultiplied, their colour
                // comes back rounded and would not match exactly.
                if (pixel.alpha() == 255)
                    QCOMPARE(pixel.rgb(), colour.rgb());
            }
        QVERIFY2(inked > 40, "the icon draws something");
        QVERIFY(!outside);
        // On a grid of 24 units the corner falls at 4 + 10.5 * 40 / 24 = 21.5 across and 4 + 15.5
        // * 40 / 24 = 29.8 down, hence pixel 21, 29.
        if (LineIcon(icon) == LineIcon::checkCircle)
            QCOMPARE(image.pixelColor(21, 29).alpha(), 0); // the check's corner, at 10.5, 15.5
    }

    // Rows of a list ask for the same icon over and over: alike requests share one pixmap, and a
    // request that differs in kind, colour or size gets its own, drawn as asked.
    void lineIconsShareTheirPixmapOnlyWhenAlike_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("shared");
        // Each row is held against the same first request: `add` in 200, 30, 40 at size 18. The
        // rows after this one change just one of the three.
        QTest::newRow("alike") << int(LineIcon::add) << QColor(200, 30, 40) << 18 << true;
        QTest::newRow("other colour") << int(LineIcon::add) << QColor(20, 130, 40) << 18 << false;
        QTest::newRow("other size") << int(LineIcon::add) << QColor(200, 30, 40) << 24 << false;
        QTest::newRow("other kind") << int(LineIcon::close) << QColor(200, 30, 40) << 18 << false;
    }
    void lineIconsShareTheirPixmapOnlyWhenAlike()
    {
        QFETCH(int, icon);
        QFETCH(QColor, colour);
        QFETCH(int, size);
        QFETCH(bool, shared);
        const QPixmap first = lineIcon(LineIcon::add, QColor(200, 30, 40), 18).pixmap(QSize(18, 18), 2.0);
        const QPixmap second = lineIcon(LineIcon(icon), colour, size).pixmap(QSize(size, size), 2.0);
        // Separately drawn pixmaps have different cache keys even when they look alike, so equal
        // keys show that the first one was used again.
        QCOMPARE(first.cacheKey() == second.cacheKey(), shared);
        // size() counts device pixels: 18 at a ratio of 2.0 has to give 36 by 36, and 24 gives 48
        // by 48.
        QCOMPARE(second.size(), QSize(2 * size, 2 * size));
        const QImage image = second.toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(pixel.rgb(), colour.rgb());
                }
            }
        // Without a least number of opaque pixels, an empty pixmap would pass the colour check in
        // the loop unseen.
        QVERIFY2(opaque > 20, "the icon draws in its colour");
    }

    void spinnerAnimatesOnlyWhileShown()
    {
        Window window;
        auto *spinner = new Spinner(&window.widget);
        // A child added to a window that is already shown stays hidden until show(), so nothing
        // may run yet.
        QVERIFY(!spinner->isAnimating());
        spinner->show();
        QVERIFY(spinner->isAnimating());
        spinner->hide();
        QVERIFY(!spinner->isAnimating());
    }

    void busyVeilKeepsInputFromTheWidgetBeneath()
    {
        Window window;
        // Declared after `window` and so destroyed before it, which takes the veil out of the
        // widget's children. The other way round, the widget would try to delete an object on the
        // stack.
        BusyVeil veil(&window.widget, QStringLiteral("Loading"));
        QVERIFY(!veil.isBusy());
        // The idle veil lets this click through. The count of 1 is then the mark the blocked click
        // below must not move.
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);

        veil.setBusy(true);
        QCOMPARE(veil.geometry(), window.widget.rect());
        QVERIFY(veil.findChild<Spinner *>(QStringLiteral("spinner"))->isAnimating());
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);
        // Asks for the focus in code rather than by a click, since keys typed into a focused field
        // would get past a veil that stops only the mouse.
        window.field->setFocus();
        QVERIFY(!window.field->hasFocus());

        window.widget.resize(800, 600);
        QTRY_COMPARE(veil.geometry(), window.widget.rect());

        veil.setBusy(false);
        window.clickButton();
        QCOMPARE(window.buttonClicks, 2);
    }

    // An open dialog that nothing changes paints nothing after its first frame; full screen, it
    // also stops a spinner it covers, which runs on once uncovered.
    void idleDialogHostPaintsNothing_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("panel") << false;
        QTest::newRow("full screen") << true;
    }
    void idleDialogHostPaintsNothing()
    {
        QFETCH(bool, fullScreen);
        Window window;
        auto *spinner = new Spinner(&window.widget);
        // A running spinner paints by itself, so the panel row keeps it hidden. The full-screen
        // row shows it, to be stopped once the dialog covers it.
        spinner->setVisible(fullScreen);
        auto *dialog = new ConfirmDialog(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("Yes"),
                                         QStringLiteral("No"));
        DialogHost *host = fullScreen ? DialogHost::openFullScreen(&window.widget, dialog)
                                      : DialogHost::open(&window.widget, dialog);
        QVERIFY(test::waitForFirstFrame(&window.widget));
        // Opening the dialog has to paint, so counting begins only after the first frame and must
        // then stay at 0 for the second that follows.
        test::PaintCounter paints(&window.widget);
        QVERIFY(test::outlast(1000ms));
        QVERIFY2(paints.count() == 0, qPrintable(paints.painted()));
        QVERIFY(!spinner->isAnimating());

        QPointer<DialogHost> gone(host);
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY(!gone);
        // The row's flag is also the expected state: uncovered again, the visible spinner has to
        // run on, while the one hidden in the panel row stays still.
        QTRY_COMPARE(spinner->isAnimating(), fullScreen);
    }

    // A dialog whose size is set above its layout's hint is centred at that size, inside the
    // window's margins.
    void dialogHostCentresADialogOfSetSize()
    {
        Window window;
        auto *dialog = new QDialog;
        (new QVBoxLayout(dialog))->addWidget(new QPushButton(QStringLiteral("Small"), dialog));
        // In the window of 640 by 480 this leaves 40 pixels at either side and 90 above and below.
        dialog->setFixedSize(560, 300);
        DialogHost::open(&window.widget, dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(560, 300));
        // QRect::center() rounds down, on both sides alike: the window gives 319, 239, and so does
        // a dialog placed at 40, 90.
        QCOMPARE(dialog->geometry().center(), window.widget.rect().center());
        dialog->reject();
    }

    void dialogHostEatsClicksAndClosesOnlyWhenDismissible_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }

    void dialogHostEatsClicksAndClosesOnlyWhenDismissible()
    {
        QFETCH(bool, dismissible);
        Window window;
        auto *dialog = new QDialog;
        dialog->setMinimumSize(200, 100);
        auto *inside = new QPushButton(QStringLiteral("Inside"), dialog);
        // Held in a QPointer because the host is deleted after the dialog has ended, and the test
        // waits for just that.
        QPointer<DialogHost> host = DialogHost::open(window.field, dialog, dismissible);
        QSignalSpy finished(dialog, &QDialog::finished);
        QCOMPARE(host->geometry(), window.widget.rect());
        QVERIFY(dialog->isVisible());
        QVERIFY(host->geometry().contains(dialog->geometry()));
        // The click further down relies on this: were the dialog over the button's centre, it
        // would take the click and nothing would be learned about the area around it.
        QVERIFY(!dialog->geometry().contains(window.button->geometry().center()));

        // Focus cannot be moved to the page beneath.
        window.field->setFocus();
        QVERIFY(inside->hasFocus());

        // A click on the dialog itself closes nothing.
        window.clickAt(dialog->geometry().center() + QPoint(0, 30));
        QCOMPARE(finished.size(), 0);

        // The same click in both rows. It must not reach the button in either, and only a
        // dismissible host turns it into a rejection.
        window.clickButton();
        QCOMPARE(window.buttonClicks, 0);
        QCOMPARE(finished.size(), dismissible ? 1 : 0);
        if (dismissible) {
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
            QTRY_VERIFY(host.isNull());
        } else {
            // The button does not use Escape, so the key travels up to the dialog, where QDialog
            // would take it for a rejection. A host that is not dismissible must hold that back
            // too, while accept() still closes.
            QTest::keyClick(inside, Qt::Key_Escape);
            QCOMPARE(finished.size(), 0);
            QVERIFY(host && dialog->isVisible());
            dialog->accept();
            QTRY_VERIFY(host.isNull());
        }
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);
    }

    void confirmDialogAnswersWhatTheUserChose_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("confirmed");
        // The first two actions are object names by which the test finds the button to click; the
        // other three name a gesture it carries out.
        QTest::newRow("confirm") << "confirmButton" << true;
        QTest::newRow("cancel") << "cancelButton" << false;
        QTest::newRow("click beside") << "beside" << false;
        QTest::newRow("escape") << "escape" << false;
        QTest::newRow("enter") << "enter" << true;
    }

    void confirmDialogAnswersWhatTheUserChose()
    {
        QFETCH(QString, action);
        QFETCH(bool, confirmed);
        Window window;
        // A QCoro task starts at once and returns to its caller at the first real wait, so the
        // dialog is already open on the next line. The answer is collected only after the user's
        // part has been played.
        QCoro::Task<bool> answer = ConfirmDialog::ask(window.button, QStringLiteral("Delete entry?"),
                                                      QStringLiteral("This cannot be undone."),
                                                      QStringLiteral("Delete"), QStringLiteral("Cancel"));
        auto *dialog = window.widget.findChild<ConfirmDialog *>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmDialogMessage"))->text(),
                 QStringLiteral("This cannot be undone."));
        if (action == u"beside") {
            window.clickAt(QPoint(2, 2));
        } else if (action == u"escape") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (action == u"enter") {
            // The key goes to whatever has the focus, as typing would, so the row passes only if
            // the opened dialog has taken the focus and Return there means yes.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            auto *button = dialog->findChild<QPushButton *>(action);
            // The button's rect is in its own coordinates and clickAt() wants those of the window.
            window.clickAt(button->mapTo(&window.widget, button->rect().center()));
        }
        // Runs an event loop until the task is done, so the answer may also arrive some time after
        // the click or key.
        QCOMPARE(QCoro::waitFor(answer), confirmed);
        QTRY_VERIFY(!window.widget.findChild<DialogHost *>());
    }

    void dialogValueIsReadOnlyWhenAccepted_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("read");
        QTest::newRow("accepted") << "accept" << true;
        QTest::newRow("rejected") << "reject" << false;
        QTest::newRow("click beside it") << "beside" << false;
    }

    void dialogValueIsReadOnlyWhenAccepted()
    {
        QFETCH(QString, ending);
        QFETCH(bool, read);
        Window window;
        auto *dialog = new ValueDialog;
        // The getter is handed over uncalled. As it would answer "chosen" at any time, an empty
        // result can only come from the way the dialog ended.
        QCoro::Task<std::optional<QString>> value = openDialogForValue(window.field, dialog, &ValueDialog::value);
        if (ending == u"accept")
            dialog->accept();
        else if (ending == u"reject")
            dialog->reject();
        else
            window.clickButton();
        const std::optional<QString> expected = read ? std::optional(QStringLiteral("chosen")) : std::nullopt;
        QCOMPARE(QCoro::waitFor(value), expected);
        QTRY_VERIFY(!window.widget.findChild<DialogHost *>());
    }

    void dialogTakenDownWithItsWindowEndsItsAwaiter()
    {
        // On the heap, so that the test can destroy the window at a chosen moment while the
        // coroutine still waits.
        auto window = std::make_unique<Window>();
        std::optional<int> result;
        bool windowGoneOnResume = false;
        QCoro::Task<> awaiting = awaitDialog(window->field, &window->widget, result, windowGoneOnResume);
        QVERIFY(window->widget.findChild<DialogHost *>());
        window.reset();
        QVERIFY(!result); // never inside the destruction, where the window's guards still read alive
        // Delivers nothing but deferred deletions, and that has to be enough to resume the
        // awaiter, with Rejected as its result and the window's guard already cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(result, std::optional<int>(QDialog::Rejected));
        QVERIFY(windowGoneOnResume);
    }

    void progressDialogCannotBeDismissed()
    {
        Window window;
        ProgressDialog *dialog = ProgressDialog::showOver(&window.widget, QStringLiteral("Installing"));
        QSignalSpy finished(dialog, &QDialog::finished);
        QPointer<DialogHost> host = window.widget.findChild<DialogHost *>(QStringLiteral("dialogHost"));
        QVERIFY(host && !host->isBarrierDismissible());

        QTest::keyClick(dialog, Qt::Key_Escape);
        window.clickAt(QPoint(2, 2));
        // After Escape and a click in the corner, the two direct calls: code that rejects or
        // closes the dialog has to be refused like the user.
        dialog->reject();
        dialog->close();
        QCOMPARE(finished.size(), 0);
        QVERIFY(dialog->isVisible());

        dialog->setMessage(QStringLiteral("Almost done"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progressDialogMessage"))->text(),
                 QStringLiteral("Almost done"));
        // Of the calls tried here, this is the one that ends the dialog; the spy's count goes from
        // 0 to 1.
        dialog->finish();
        QCOMPARE(finished.size(), 1);
        QTRY_VERIFY(host.isNull());
    }

    void pageStackTakesItsSizesFromTheShownPageAlone()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new PageStack(&window);
        layout->addWidget(stack);
        auto *small = new QWidget;
        small->setMinimumSize(100, 50);
        auto *large = new QWidget;
        large->setMinimumSize(600, 400);
        // Of the three pages only this one has a height that depends on its width, so it shows
        // whether the stack passes that on for the current page alone.
        auto *wrapped = new QLabel(QStringLiteral("A long text that wraps onto several lines when it is narrow"));
        wrapped->setWordWrap(true);
        stack->addWidget(small);
        stack->addWidget(large);
        stack->addWidget(wrapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A hidden page neither holds the stack to its minimum nor lends it a height for a width.
        QCOMPARE(stack->currentWidget(), small);
        QCOMPARE(stack->minimumSizeHint(), QSize(100, 50));
        // -1 is Qt's answer for a widget whose height does not depend on its width.
        QVERIFY(!stack->layout()->hasHeightForWidth() && stack->heightForWidth(120) == -1);
        stack->setCurrentWidget(large);
        QCOMPARE(stack->minimumSizeHint(), QSize(600, 400));
        // The window's own layout passes the stack's minimum on, so turning to a page raises the
        // least width of the whole window, and leaving it, as the last check shows, lowers it
        // again.
        QVERIFY(window.minimumSize().width() >= 600);
        stack->setCurrentWidget(wrapped);
        QVERIFY(wrapped->isVisible() && !large->isVisible() && !small->isVisible());
        QVERIFY(stack->heightForWidth(120) > stack->heightForWidth(600));
        // The heights are equal to the pixel, so the stack adds no margin of its own around the
        // page.
        QCOMPARE(stack->heightForWidth(120), wrapped->heightForWidth(120));
        QVERIFY(window.minimumSize().width() < 600);
    }

    void withoutMnemonicDoublesEveryAmpersand_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no ampersand") << QStringLiteral("ACME GmbH") << QStringLiteral("ACME GmbH");
        QTest::newRow("between words") << QStringLiteral("Müller & Söhne") << QStringLiteral("Müller && Söhne");
        QTest::newRow("before a letter") << QStringLiteral("R&D") << QStringLiteral("R&&D");
        QTest::newRow("at the end") << QStringLiteral("Bau&") << QStringLiteral("Bau&&");
        // The input counts as plain text, even when it looks escaped: two ampersands become four.
        // So the function must be applied once only to a given text.
        QTest::newRow("already doubled") << QStringLiteral("A && B") << QStringLiteral("A &&&& B");
        QTest::newRow("several") << QStringLiteral("&a&b") << QStringLiteral("&&a&&b");
    }

    void withoutMnemonicDoublesEveryAmpersand()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(withoutMnemonic(text), escaped);
        QPushButton button(withoutMnemonic(text));
        QCOMPARE(button.text(), escaped);
        // No shortcut comes of it, and the button shows the text as typed.
        QVERIFY(QKeySequence::mnemonic(button.text()).isEmpty());
        const QFontMetrics metrics(button.font());
        // With TextShowMnemonic a doubled ampersand is measured as a single one, and with flags 0
        // the text is taken as it stands. "R&&D" under the first must therefore be as large as
        // "R&D" under the second.
        QCOMPARE(metrics.size(Qt::TextShowMnemonic, button.text()), metrics.size(0, text));
    }

    void wheelOverAValueControlScrollsTheFormUnlessFocused_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("fromWindowSystem");
        // The order is that of the `controls` array in the test, which the column's number
        // indexes. With two states of focus and two ways in, this makes 3 * 2 * 2 = 12 rows.
        const char *names[] = {"drop-down", "spin box", "date field"};
        for (int control = 0; control < 3; ++control) {
            for (bool focused : {false, true}) {
                for (bool fromWindowSystem : {true, false}) {
                    QTest::addRow("%s, %s, %s", names[control], focused ? "focused" : "not focused",
                                  fromWindowSystem ? "from the window system" : "sent to it")
                        << control << focused << fromWindowSystem;
                }
            }
        }
    }

    void wheelOverAValueControlScrollsTheFormUnlessFocused()
    {
        QFETCH(int, control);
        QFETCH(bool, focused);
        QFETCH(bool, fromWindowSystem);
        QApplication *app = qApp;
        WheelGuard::install(*app);
        WheelGuard::install(*app); // once only
        // The guard is a child of the application and outlives this call, so from the second row
        // on both installs meet the one already there.
        QCOMPARE(app->findChildren<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        ScrollingForm form;
        QWidget *controls[] = {form.combo, form.spin, form.date};
        QWidget *target = controls[control];
        if (focused) {
            target->setFocus();
            QVERIFY(target->hasFocus());
        }
        const QString before = form.valueOf(target);
        QCOMPARE(form.scrollBar->value(), 0);

        wheelDown(target, fromWindowSystem);
        // The notch goes to one place only: with focus the value changes and the form stays at 0,
        // without it the value stays and the form scrolls.
        if (focused) {
            QVERIFY(form.valueOf(target) != before);
            QCOMPARE(form.scrollBar->value(), 0);
        } else {
            QCOMPARE(form.valueOf(target), before);
            QVERIFY(form.scrollBar->value() > 0);
            // The wheel gave it no focus either, so the next notch scrolls on.
            QVERIFY(!target->hasFocus());
            const int scrolled = form.scrollBar->value();
            wheelDown(target, fromWindowSystem);
            QCOMPARE(form.valueOf(target), before);
            QVERIFY(form.scrollBar->value() > scrolled);
        }
    }

    void sectionTitleShowsAnAmpersandAsTyped()
    {
        CollapsibleSection section(QStringLiteral("Banking & Cash"));
        // Rendered without the shortcut mark, "&" would underline the blank after it instead.
        QCOMPARE(section.header()->text(), QStringLiteral("Banking && Cash"));
        // The title comes back as it was set; read off the header, it would have both ampersands.
        QCOMPARE(section.title(), QStringLiteral("Banking & Cash"));
        section.setTitle(QStringLiteral("R&D"));
        QCOMPARE(section.header()->text(), QStringLiteral("R&&D"));
        QCOMPARE(section.title(), QStringLiteral("R&D"));
    }
};

// Creates the QApplication that widgets need before the first test runs. The .moc include after it
// is there because a Q_OBJECT class is defined in a source and not in a header.
QTEST_MAIN(TestToolkitWidgets)
#include "tst_toolkit_widgets.moc"
