#include "tests/support/paint_counter.h"
#include "toolkit/busy_veil.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/page_stack.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/spinner.h"
#include "toolkit/toast.h"

#include <QCoro/QCoroTask>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <optional>

using namespace palvero;
using namespace std::chrono_literals;

namespace {

// A shown window with a button and a field beneath whatever opens over it.
struct Window {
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
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    }

    // Clicks where a user would: the window system picks the widget on top.
    void clickAt(const QPoint &pos) { QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, pos); }
    void clickButton() { clickAt(button->geometry().center()); }

    QWidget widget;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    int buttonClicks = 0;
};

// A dialog that holds its value from the start, so only how it ends decides what is read.
class ValueDialog final : public QDialog {
public:
    ValueDialog() { setMinimumSize(200, 100); }
    std::optional<QString> value() const { return QStringLiteral("chosen"); }
};

} // namespace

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
        QVERIFY(window.widget.rect().contains(toast->geometry()));
        QVERIFY(toast->geometry().bottom() > window.widget.height() / 2);

        // A second message replaces the first instead of piling up.
        showSnack(&window.widget, QStringLiteral("Again"), 80ms);
        QTRY_COMPARE(window.widget.findChildren<Toast *>().size(), 1);
        QCOMPARE(window.widget.findChild<Toast *>()->text(), QStringLiteral("Again"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.widget.findChild<Toast *>(), 2000);

        // Clicks go through to the page.
        showSnack(&window.widget, QStringLiteral("Over the button"), 10s);
        window.widget.findChild<Toast *>()->move(window.button->geometry().topLeft());
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);
    }

    void spinnerAnimatesOnlyWhileShown()
    {
        Window window;
        auto *spinner = new Spinner(&window.widget);
        QVERIFY(!spinner->isAnimating());
        spinner->show();
        QVERIFY(spinner->isAnimating());
        spinner->hide();
        QVERIFY(!spinner->isAnimating());
    }

    void busyVeilKeepsInputFromTheWidgetBeneath()
    {
        Window window;
        BusyVeil veil(&window.widget, QStringLiteral("Loading"));
        QVERIFY(!veil.isBusy());
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);

        veil.setBusy(true);
        QCOMPARE(veil.geometry(), window.widget.rect());
        QVERIFY(veil.findChild<Spinner *>(QStringLiteral("spinner"))->isAnimating());
        window.clickButton();
        QCOMPARE(window.buttonClicks, 1);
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
        spinner->setVisible(fullScreen);
        auto *dialog = new ConfirmDialog(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("Yes"),
                                         QStringLiteral("No"));
        DialogHost *host = fullScreen ? DialogHost::openFullScreen(&window.widget, dialog)
                                      : DialogHost::open(&window.widget, dialog);
        QTest::qWait(100); // the first frame
        test::PaintCounter paints(&window.widget);
        QTest::qWait(1000);
        QVERIFY2(paints.count() == 0, qPrintable(paints.painted()));
        QVERIFY(!spinner->isAnimating());

        QPointer<DialogHost> gone(host);
        dialog->done(QDialog::Accepted);
        QTRY_VERIFY(!gone);
        QTRY_COMPARE(spinner->isAnimating(), fullScreen);
    }

    // A dialog whose size is set above its layout's hint is centred at that size, inside the
    // window's margins.
    void dialogHostCentresADialogOfSetSize()
    {
        Window window;
        auto *dialog = new QDialog;
        (new QVBoxLayout(dialog))->addWidget(new QPushButton(QStringLiteral("Small"), dialog));
        dialog->setFixedSize(560, 300);
        DialogHost::open(&window.widget, dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(560, 300));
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
        QPointer<DialogHost> host = DialogHost::open(window.field, dialog, dismissible);
        QSignalSpy finished(dialog, &QDialog::finished);
        QCOMPARE(host->geometry(), window.widget.rect());
        QVERIFY(dialog->isVisible());
        QVERIFY(host->geometry().contains(dialog->geometry()));
        QVERIFY(!dialog->geometry().contains(window.button->geometry().center()));

        // Focus cannot be moved to the page beneath.
        window.field->setFocus();
        QVERIFY(inside->hasFocus());

        // A click on the dialog itself closes nothing.
        window.clickAt(dialog->geometry().center() + QPoint(0, 30));
        QCOMPARE(finished.size(), 0);

        window.clickButton();
        QCOMPARE(window.buttonClicks, 0);
        QCOMPARE(finished.size(), dismissible ? 1 : 0);
        if (dismissible) {
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
            QTRY_VERIFY(host.isNull());
        } else {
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
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            auto *button = dialog->findChild<QPushButton *>(action);
            window.clickAt(button->mapTo(&window.widget, button->rect().center()));
        }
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

    void progressDialogCannotBeDismissed()
    {
        Window window;
        ProgressDialog *dialog = ProgressDialog::showOver(&window.widget, QStringLiteral("Installing"));
        QSignalSpy finished(dialog, &QDialog::finished);
        QPointer<DialogHost> host = window.widget.findChild<DialogHost *>(QStringLiteral("dialogHost"));
        QVERIFY(host && !host->isBarrierDismissible());

        QTest::keyClick(dialog, Qt::Key_Escape);
        window.clickAt(QPoint(2, 2));
        dialog->reject();
        dialog->close();
        QCOMPARE(finished.size(), 0);
        QVERIFY(dialog->isVisible());

        dialog->setMessage(QStringLiteral("Almost done"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progressDialogMessage"))->text(),
                 QStringLiteral("Almost done"));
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
        QVERIFY(!stack->layout()->hasHeightForWidth() && stack->heightForWidth(120) == -1);
        stack->setCurrentWidget(large);
        QCOMPARE(stack->minimumSizeHint(), QSize(600, 400));
        QVERIFY(window.minimumSize().width() >= 600);
        stack->setCurrentWidget(wrapped);
        QVERIFY(wrapped->isVisible() && !large->isVisible() && !small->isVisible());
        QVERIFY(stack->heightForWidth(120) > stack->heightForWidth(600));
        QCOMPARE(stack->heightForWidth(120), wrapped->heightForWidth(120));
        QVERIFY(window.minimumSize().width() < 600);
    }

    void sectionTitleShowsAnAmpersandAsTyped()
    {
        CollapsibleSection section(QStringLiteral("Banking & Cash"));
        // Rendered without the shortcut mark, "&" would underline the blank after it instead.
        QCOMPARE(section.header()->text(), QStringLiteral("Banking && Cash"));
        QCOMPARE(section.title(), QStringLiteral("Banking & Cash"));
        section.setTitle(QStringLiteral("R&D"));
        QCOMPARE(section.header()->text(), QStringLiteral("R&&D"));
        QCOMPARE(section.title(), QStringLiteral("R&D"));
    }
};

QTEST_MAIN(TestToolkitWidgets)
#include "tst_toolkit_widgets.moc"
