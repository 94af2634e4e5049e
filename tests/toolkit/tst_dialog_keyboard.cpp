/*
 * Checks keyboard use of dialogs embedded in a window by DialogHost, and of a BusyVeil laid over
 * part of it: where the focus starts, how Tab, Enter and Escape act, and where the focus goes
 * afterwards. The tests build an active Screen, open a dialog or cover the list, send keys to the
 * focused widget and compare its object name. Expected orders follow the grid cells of the
 * widgets. Focus changes that may need the event loop are awaited with QTRY_COMPARE; the others
 * must be done when the call returns.
 */
#include "toolkit/busy_veil.h"
#include "toolkit/dialog_host.h"

#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using namespace palvero;

namespace {

// An active window: the button that opens dialogs, a search field, and a list area that a
// veil may cover.
struct Screen {
    // The window has to be active, as Qt reports a focus widget only then and press() aims at that
    // widget. The opener is focused last, so a dialog opened next has a known place to give the
    // focus back to.
    Screen()
    {
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        opener = new QPushButton(QStringLiteral("Open"), &window);
        opener->setObjectName(QStringLiteral("opener"));
        search = new QLineEdit(&window);
        search->setObjectName(QStringLiteral("search"));
        // The row sits inside the list, so a veil over the list covers it, while the opener and
        // the search field lie outside.
        list = new QWidget(&window);
        list->setMinimumHeight(200);
        row = new QLineEdit(list);
        row->setObjectName(QStringLiteral("row"));
        (new QVBoxLayout(list))->addWidget(row);
        layout->addWidget(opener);
        layout->addWidget(search);
        layout->addWidget(list);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        opener->setFocus();
        QVERIFY(opener->hasFocus());
    }

    QWidget window;
    QPushButton *opener = nullptr;
    QLineEdit *search = nullptr;
    QWidget *list = nullptr;
    QLineEdit *row = nullptr;
};

// The defaults make the full form with OK enabled and as the default. Test rows name the fields
// they change, and C++ wants those in the order declared here, so moving a field can break a row
// such as {.inputs = false, .okDefault = false}.
struct Form {
    bool inputs = true;
    bool chooseCount = false;
    bool nameEnabled = true;
    bool okDefault = true;
    bool okEnabled = true;
};

// Name / (disabled) kind count / (hidden) notes / Cancel OK, created bottom-up so that the
// order the widgets were made in is not the order they are read in.
class FormDialog final : public QDialog {
public:
    // The four input pointers stay null when form.inputs is false, so only tests that keep the
    // inputs may use them.
    explicit FormDialog(const Form &form)
    {
        setObjectName(QStringLiteral("form"));
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ok"));
        // Push buttons in a QDialog are auto-default, so Cancel and OK both are; okDefault only
        // decides whether OK is the explicit default as well.
        ok->setDefault(form.okDefault);
        ok->setEnabled(form.okEnabled);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto *grid = new QGridLayout(this);
        if (form.inputs) {
            notes = new QPlainTextEdit(this);
            notes->setObjectName(QStringLiteral("notes"));
            auto *hidden = new QLineEdit(this);
            hidden->setObjectName(QStringLiteral("hidden"));
            // An explicit hide() lasts when the dialog is shown, so this field holds a cell before
            // the notes but can take no focus.
            hidden->hide();
            count = new QSpinBox(this);
            count->setObjectName(QStringLiteral("count"));
            kind = new QComboBox(this);
            kind->setObjectName(QStringLiteral("kind"));
            kind->addItems({QStringLiteral("A"), QStringLiteral("B")});
            auto *off = new QLineEdit(this);
            off->setObjectName(QStringLiteral("off"));
            off->setEnabled(false);
            name = new QLineEdit(this);
            name->setObjectName(QStringLiteral("name"));
            name->setEnabled(form.nameEnabled);
            grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
            grid->addWidget(name, 0, 1, 1, 2);
            grid->addWidget(off, 1, 0);
            grid->addWidget(kind, 1, 1);
            grid->addWidget(count, 1, 2);
            grid->addWidget(hidden, 2, 0);
            grid->addWidget(notes, 2, 1, 1, 2);
            // Asked for before the dialog is shown: Qt remembers the widget for its window, and
            // opening has to prefer it to the first field.
            if (form.chooseCount)
                count->setFocus();
        } else {
            grid->addWidget(new QLabel(QStringLiteral("Sure?"), this), 0, 0, 1, 3);
        }
        grid->addWidget(cancel, 3, 1);
        grid->addWidget(ok, 3, 2);
    }

    QLineEdit *name = nullptr;
    QComboBox *kind = nullptr;
    QSpinBox *count = nullptr;
    QPlainTextEdit *notes = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;
};

// Tells a missing focus, "(none)", from a focused widget without an object name, which gives an
// empty string.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// Looks up the target anew for each key, so repeated Tabs walk on from where the last one led.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

Q_DECLARE_METATYPE(Form)

class TestDialogKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOnTheFieldItShouldStartIn_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("focused");
        QTest::newRow("first input field") << Form{} << "name";
        QTest::newRow("the field the dialog chose") << Form{.chooseCount = true} << "count";
        // After the disabled name comes the equally disabled field in row 1, column 0, so the
        // choice falls on the kind, two cells on.
        QTest::newRow("first input disabled") << Form{.nameEnabled = false} << "kind";
        QTest::newRow("no input: the default button") << Form{.inputs = false} << "ok";
        // Cancel and OK are both auto-default here; OK wins as the last in reading order, though
        // it was created first.
        QTest::newRow("no input, no default: the last auto-default button")
            << Form{.inputs = false, .okDefault = false} << "ok";
        // A disabled OK cannot take the focus even as the default, which leaves Cancel as the only
        // enabled button.
        QTest::newRow("no input, default disabled: the first button")
            << Form{.inputs = false, .okEnabled = false} << "cancel";
    }
    void opensOnTheFieldItShouldStartIn()
    {
        QFETCH(Form, form);
        QFETCH(QString, focused);
        Screen screen;
        auto *dialog = new FormDialog(form);
        DialogHost::open(screen.opener, dialog);
        QTRY_COMPARE(focusName(), focused);
        dialog->reject();
    }

    void typedLettersGoToTheFieldAndEnterConfirms()
    {
        Screen screen;
        auto *dialog = new FormDialog(Form{});
        QSignalSpy accepted(dialog, &QDialog::accepted);
        DialogHost::open(screen.opener, dialog);
        // The letters are sent straight after open() with no wait, so the name field must have the
        // focus by the time open() returns.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Halle"));
        QCOMPARE(dialog->name->text(), QStringLiteral("Halle"));
        press(Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
        QTRY_COMPARE(focusName(), QStringLiteral("opener"));
    }

    void tabFollowsReadingOrderAndWrapsAround()
    {
        Screen screen;
        auto *dialog = new FormDialog(Form{});
        DialogHost::open(screen.opener, dialog);
        QTRY_COMPARE(focusName(), QStringLiteral("name"));
        const QStringList order{"name", "kind", "count", "notes", "cancel", "ok"};
        // With six stops i runs from 1 to 6, and i % 6 gives 1 to 5 and then 0: the last Tab,
        // pressed on OK, must lead back to the name.
        for (qsizetype i = 1; i <= order.size(); ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(focusName(), order.at(i % order.size()));
        }
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focusName(), order.at(i));
        }
        // Shift+Tab can also arrive as Key_Backtab, which must step back as well, here from the
        // name to OK.
        press(Qt::Key_Backtab);
        QCOMPARE(focusName(), QStringLiteral("ok"));
        // A field that becomes enabled joins in its place.
        dialog->findChild<QLineEdit *>(QStringLiteral("off"))->setEnabled(true);
        // The field stands between the name and the kind, so the ring cannot be fixed once and for
        // all when the dialog opens.
        dialog->name->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("off"));
        dialog->reject();
    }

    // Fields in a scroll area are stops of their own; the area around them is none.
    void tabGoesThroughTheFieldsOfAScrollArea()
    {
        Screen screen;
        auto *dialog = new QDialog;
        auto *layout = new QVBoxLayout(dialog);
        auto *area = new QScrollArea(dialog);
        // A scroll area accepts the focus by default; the name makes an unwanted stop on it show
        // up in the comparison.
        area->setObjectName(QStringLiteral("area"));
        auto *fields = new QWidget;
        auto *column = new QVBoxLayout(fields);
        for (const char *name : {"first", "second"}) {
            auto *field = new QLineEdit(fields);
            field->setObjectName(QLatin1String(name));
            column->addWidget(field);
        }
        area->setWidget(fields);
        area->setWidgetResizable(true);
        layout->addWidget(area);
        auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setObjectName(QStringLiteral("ok"));
        layout->addWidget(ok);
        DialogHost::open(screen.opener, dialog);
        QTRY_COMPARE(focusName(), QStringLiteral("first"));
        const QStringList order{"first", "second", "ok"};
        for (qsizetype i = 1; i <= order.size(); ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(focusName(), order.at(i % order.size()));
        }
        // The last Tab wrapped to the first field, so one step back must cross the start of the
        // ring and land on OK, outside the area.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("ok"));
        dialog->reject();
    }

    // A scroll area is read as one block where it stands: its fields in their own order however
    // far Tab has scrolled it, then what lies below it; Shift+Tab walks the same ring back.
    void tabKeepsTheOrderOfAFormWhileItsAreaScrolls()
    {
        Screen screen;
        auto *dialog = new QDialog;
        auto *layout = new QVBoxLayout(dialog);
        auto *title = new QLineEdit(dialog);
        title->setObjectName(QStringLiteral("title"));
        layout->addWidget(title);
        auto *area = new QScrollArea(dialog);
        // Too low for eight line edits, so moving through them makes the area scroll. The first
        // fields may then lie above the title in dialog coordinates, and an order taken from those
        // coordinates alone would go wrong.
        area->setFixedHeight(90);
        auto *fields = new QWidget;
        auto *column = new QVBoxLayout(fields);
        QStringList order{QStringLiteral("title")};
        for (int i = 0; i < 8; ++i) {
            auto *field = new QLineEdit(fields);
            field->setObjectName(QStringLiteral("field%1").arg(i));
            column->addWidget(field);
            order << field->objectName();
        }
        area->setWidget(fields);
        area->setWidgetResizable(true);
        layout->addWidget(area);
        auto *buttons = new QHBoxLayout;
        for (const char *name : {"cancel", "ok"}) {
            auto *button = new QPushButton(QLatin1String(name), dialog);
            button->setObjectName(QLatin1String(name));
            buttons->addWidget(button);
            order << button->objectName();
        }
        layout->addLayout(buttons);
        DialogHost::open(screen.opener, dialog);
        QTRY_COMPARE(focusName(), QStringLiteral("title"));
        for (qsizetype i = 1; i <= order.size(); ++i) {
            press(Qt::Key_Tab);
            QCOMPARE(focusName(), order.at(i % order.size()));
        }
        // Enters the area from Cancel at field7 and leaves it from field0 to the title, so it
        // scrolls the other way.
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focusName(), order.at(i));
        }
        dialog->reject();
    }

    // A multi-line text breaks its line on Enter and passes Tab on, as every field of a form does.
    void aMultiLineTextTakesEnterAndPassesTab()
    {
        Screen screen;
        auto *dialog = new FormDialog(Form{});
        QSignalSpy finished(dialog, &QDialog::finished);
        DialogHost::open(screen.opener, dialog);
        // Without the focus here, press() would send Enter to the name field, where it confirms
        // the dialog.
        dialog->notes->setFocus();
        QTest::keyClicks(dialog->notes, QStringLiteral("a"));
        press(Qt::Key_Return);
        QTest::keyClicks(dialog->notes, QStringLiteral("b"));
        QCOMPARE(dialog->notes->toPlainText(), QStringLiteral("a\nb"));
        QCOMPARE(finished.size(), 0);
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("cancel"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("notes"));
        QCOMPARE(dialog->notes->toPlainText(), QStringLiteral("a\nb"));
        dialog->reject();
    }

    void enterInAFieldRunsTheEnabledDefault_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<bool>("passCancel");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("default button") << Form{} << false << true;
        // With the default disabled Enter does nothing: it must not fall to Cancel, which is
        // enabled.
        QTest::newRow("default button disabled") << Form{.okEnabled = false} << false << false;
        QTest::newRow("no default: the last auto-default button") << Form{.okDefault = false} << false << true;
        // Passing over an auto-default button makes it a default of an embedded dialog for good.
        QTest::newRow("no default, after tabbing over Cancel") << Form{.okDefault = false} << true << true;
        QTest::newRow("after tabbing over Cancel") << Form{} << true << true;
    }
    void enterInAFieldRunsTheEnabledDefault()
    {
        QFETCH(Form, form);
        QFETCH(bool, passCancel);
        QFETCH(bool, accepted);
        Screen screen;
        auto *dialog = new FormDialog(form);
        QSignalSpy finished(dialog, &QDialog::finished);
        DialogHost::open(screen.opener, dialog);
        QTRY_COMPARE(focusName(), QStringLiteral("name"));
        // Four Tabs lead from the name over kind, count and notes to Cancel, as the disabled and
        // the hidden field are no stops; four steps back return to the name.
        if (passCancel) {
            for (int i = 0; i < 4; ++i)
                press(Qt::Key_Tab);
            QCOMPARE(focusName(), QStringLiteral("cancel"));
            for (int i = 0; i < 4; ++i)
                press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(focusName(), QStringLiteral("name"));
        }
        press(Qt::Key_Return);
        // Neither button may have been clicked, as Cancel would finish the dialog too. It is still
        // open, so the test closes it.
        if (!accepted) {
            QCOMPARE(finished.size(), 0);
            QVERIFY(dialog->isVisible());
            QCOMPARE(focusName(), QStringLiteral("name"));
            dialog->reject();
            return;
        }
        QCOMPARE(finished.size(), 1);
        // Cancel also finishes the dialog, so only the result code shows that Enter pressed OK.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    }

    void escapeClosesOnlyADismissibleDialog_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }
    void escapeClosesOnlyADismissibleDialog()
    {
        QFETCH(bool, dismissible);
        Screen screen;
        auto *dialog = new FormDialog(Form{});
        QSignalSpy finished(dialog, &QDialog::finished);
        // The guarded pointer turns null when the host is deleted, which lets the test see that
        // the host has gone and not just that the dialog has closed.
        QPointer<DialogHost> host = DialogHost::open(screen.opener, dialog, dismissible);
        QTRY_COMPARE(focusName(), QStringLiteral("name"));
        press(Qt::Key_Escape);
        if (dismissible) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
            QTRY_VERIFY(!host);
            QTRY_COMPARE(focusName(), QStringLiteral("opener"));
        } else {
            QCOMPARE(finished.size(), 0);
            QVERIFY(dialog->isVisible());
            QCOMPARE(focusName(), QStringLiteral("name"));
            dialog->accept();
            QTRY_COMPARE(focusName(), QStringLiteral("opener"));
        }
    }

    void aVeilBesideTheFocusLeavesItAlone()
    {
        Screen screen;
        BusyVeil veil(screen.list);
        screen.search->setFocus();
        veil.setBusy(true);
        QCOMPARE(focusName(), QStringLiteral("search"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("wer"));
        veil.setBusy(false);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("k"));
        // Letters typed during and after the busy spell form one word, so neither covering nor
        // uncovering the list moved the cursor or selected the text.
        QCOMPARE(screen.search->text(), QStringLiteral("werk"));
        QCOMPARE(focusName(), QStringLiteral("search"));
    }

    void aVeilOverTheFocusTakesItAndGivesItBack_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }
    void aVeilOverTheFocusTakesItAndGivesItBack()
    {
        QFETCH(bool, destroyed);
        Screen screen;
        auto veil = std::make_unique<BusyVeil>(screen.list);
        screen.row->setFocus();
        veil->setBusy(true);
        QCOMPARE(QApplication::focusWidget(), veil.get());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(screen.row->text(), QString());
        if (destroyed)
            veil.reset();
        else
            veil->setBusy(false);
        QTRY_COMPARE(focusName(), QStringLiteral("row"));
        // It stays where the user takes it next.
        screen.search->setFocus();
        // A second busy spell while the focus is elsewhere must not bring back the row remembered
        // from the first. In the destroyed case there is no veil left to try.
        if (veil) {
            veil->setBusy(true);
            veil->setBusy(false);
        }
        QCOMPARE(focusName(), QStringLiteral("search"));
    }

    void aDialogOverAVeilReturnsTheFocusOnceTheVeilIsGone()
    {
        Screen screen;
        BusyVeil veil(screen.list);
        screen.row->setFocus();
        auto *dialog = new FormDialog(Form{});
        DialogHost::open(screen.row, dialog);
        QTRY_COMPARE(focusName(), QStringLiteral("name"));
        // The dialog saves; the list beneath reloads meanwhile.
        veil.setBusy(true);
        // The dialog is not part of the list, so a veil coming up beneath it must not take the
        // focus from the name field.
        QCOMPARE(focusName(), QStringLiteral("name"));
        press(Qt::Key_Return);
        // The focus is due back at the row, but the veil covers it, so the veil holds it instead
        // and must pass it on by the time setBusy(false) returns.
        QTRY_COMPARE(QApplication::focusWidget(), &veil);
        veil.setBusy(false);
        QCOMPARE(focusName(), QStringLiteral("row"));
    }
};

QTEST_MAIN(TestDialogKeyboard)
#include "tst_dialog_keyboard.moc"
