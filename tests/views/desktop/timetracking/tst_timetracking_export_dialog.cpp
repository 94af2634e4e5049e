/*
 * Drives the time tracking export dialog the way a user would, from the export button on a real
 * screen to the written CSV file, with a scripted backend, a fixed clock and a fake file picker
 * underneath. A test first calls open() with the role of user u1, which fills the session and
 * builds the screen, and then openDialog(), or it constructs the user selection dialog directly.
 * Widgets are found by object name, and what happens later in the event loop is awaited with the
 * QTRY macros. The fixture members are rebuilt around each test, except the file picker, which
 * lives as long as the test object.
 */
#include "database/app_database.h"
#include "database/database_provider.h"
#include "global/engine_context.h"
#include "global/session_state.h"
#include "tests/shell/shell_test_engine.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/task_helpers.h"
#include "toolkit/clock.h"
#include "toolkit/toast.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"
#include "views/desktop/timetracking/desktop_time_tracking_screen.h"
#include "views/desktop/timetracking/timetracking_export_dialog.h"
#include "views/desktop/timetracking/timetracking_scope.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace tst_timetracking_export_dialog {

using namespace palvero;
using mervane_shared::Company;
using mervane_shared::CompanyRole;

namespace {

// Returns the first visible T below root, or null. isVisible() is also false while an ancestor is
// hidden, so a dialog that was closed but not yet deleted does not count as shown.
template <typename T>
T *shown(QWidget *root)
{
    for (T *widget : root->findChildren<T *>()) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class TstTimetrackingExportDialog final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Everything below hangs on this engine, so each test starts with its own backend, session
        // and database provider.
        _engine = std::make_unique<test::ShellTestEngine>();
        _engine->registrar.registerPlugin(engine::FileDialogs::pluginName(), &_files);
        // Routes without a reply of their own answer 200 with an empty object, so a test scripts
        // just the calls whose content it checks.
        _engine->backend.setDefaultReply(test::reply(200, Json::object()).repeated());
        // The fixed day sets the month that exportWritesTheChosenFile expects: 4 March 2026 gives
        // the range 2026-03-01 to 2026-03-31 in the suggested file name.
        _engine->context->setClock(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 0))));
        QVERIFY(QCoro::waitFor(test::finished(_engine->context->databaseProvider().switchToUser("u1"))));
    }
    // The order matters: the widgets hold references into the engine's context and go first, then
    // the database is closed while its provider still exists, and the engine goes last.
    void cleanup()
    {
        _window.reset();
        if (const auto database = _engine->context->databaseProvider().current())
            QVERIFY(QCoro::waitFor(test::finished(database->close())));
        _engine.reset();
    }

    void ownerChoosesTheScopeAndTheFormatDecidesTheControls()
    {
        open(CompanyRole::owner);
        TimetrackingExportDialog *dialog = openDialog();
        QVERIFY(shown<QComboBox>(dialog));
        QVERIFY(dialog->findChild<QComboBox *>(QStringLiteral("exportCsvSeparator"))->isVisible());
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("exportSheetPerProject"))->isVisible());
        auto *format = dialog->findChild<QComboBox *>(QStringLiteral("exportFormat"));
        // Selects the format by its data, so the test does not depend on the order or the labels
        // of the entries.
        format->setCurrentIndex(format->findData(QStringLiteral("xlsx")));
        QVERIFY(!dialog->findChild<QComboBox *>(QStringLiteral("exportCsvSeparator"))->isVisible());
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("exportSheetPerProject"))->isVisible());

        auto *selected = dialog->findChild<QRadioButton *>(QStringLiteral("exportScopeSelectedUser"));
        auto *choose = dialog->findChild<QRadioButton *>(QStringLiteral("exportScopeChooseUser"));
        QVERIFY(selected->isVisible() && selected->isChecked());
        auto *chosen = dialog->findChild<QPushButton *>(QStringLiteral("exportChooseUsers"));
        QVERIFY(!chosen->isVisible());
        choose->click();
        QVERIFY(choose->isChecked() && !selected->isChecked());
        QVERIFY(chosen->isVisible());
        QCOMPARE(chosen->text(), QStringLiteral("1 User ausgewählt"));

        // The selection writes the screen's ids; the dialog takes them over.
        chosen->click();
        TimetrackingExportUserSelectionDialog *selection = nullptr;
        // The selection dialog is looked up from the window, not from the export dialog, and may
        // need a few turns of the event loop to appear.
        QTRY_VERIFY((selection = shown<TimetrackingExportUserSelectionDialog>(_window.get())));
        selection->findChild<QPushButton *>(QStringLiteral("exportSelectAll"))->click();
        selection->findChild<QPushButton *>(QStringLiteral("exportSelectionApply"))->click();
        QTRY_COMPARE(chosen->text(), QStringLiteral("3 User ausgewählt"));
        QCOMPARE(screen()->viewModel().exportSelectedUserIds(), (QSet<QString>{"u1", "u2", "u3"}));

        dialog->findChild<QPushButton *>(QStringLiteral("exportCancel"))->click();
        QTRY_VERIFY(!shown<TimetrackingExportDialog>(_window.get()));
        // The dialog had switched to xlsx, yet after cancelling the view model still says csv:
        // format changes stay in the dialog's working copy. The user ids checked above had reached
        // the view model before the cancel.
        QCOMPARE(screen()->viewModel().exportSettings().choices.format, QStringLiteral("csv"));
    }

    void plainMemberSeesNoScopes()
    {
        open(CompanyRole::user);
        TimetrackingExportDialog *dialog = openDialog();
        // findChild also finds hidden widgets, so null means the scope rows were not built for
        // this role, not merely hidden.
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("exportScopeRows")));
        QCOMPARE(dialog->working().userScope, TimetrackingExportUserScope::selectedUser);
    }

    void userSelectionSearchesAndSelects()
    {
        open(CompanyRole::owner);
        // Built without the export dialog. The third argument is empty, and the selection still
        // starts with the own id u1.
        auto *dialog = new TimetrackingExportUserSelectionDialog(
            members(CompanyRole::owner), QStringLiteral("u1"), {}, _window.get());
        dialog->show();
        auto *apply = dialog->findChild<QPushButton *>(QStringLiteral("exportSelectionApply"));
        QCOMPARE(dialog->selection(), QSet<QString>{"u1"});
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("exportSelectionCount"))->text(), QStringLiteral("1 ausgewählt"));
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("exportUserSearch"));
        search->setText(QStringLiteral("beispiel.de"));
        // "beispiel.de" occurs in Erika's e-mail address but not in her name, so this match proves
        // that the search covers addresses. The wait allows for the list being filtered after the
        // text changes.
        QTRY_COMPARE(visibleUsers(dialog), QStringList{"Erika Beispiel"});
        // "Alle" also takes the members the search hides.
        dialog->findChild<QPushButton *>(QStringLiteral("exportSelectAll"))->click();
        QCOMPARE(dialog->selection(), (QSet<QString>{"u1", "u2", "u3"}));
        search->setText(QStringLiteral("niemand"));
        QTRY_VERIFY(dialog->findChild<QLabel *>(QStringLiteral("exportUserNoMatch")));
        search->clear();
        // Also fixes the order of the rows, and that u3, who has neither name nor address, is
        // listed by id.
        QTRY_COMPARE(visibleUsers(dialog), (QStringList{"Erika Beispiel", "Max Muster", "u3"}));
        // Unticks the boxes by clicking, as a user would, to reach the empty selection, for which
        // the apply button has to be disabled.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            if (box->isVisible() && box->isChecked())
                box->click();
        }
        QVERIFY(dialog->selection().isEmpty());
        QVERIFY(!apply->isEnabled());
        dialog->findChild<QPushButton *>(QStringLiteral("exportSelectOnlyMe"))->click();
        QCOMPARE(dialog->selection(), QSet<QString>{"u1"});
        QVERIFY(apply->isEnabled());
    }

    void exportWritesTheChosenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        _files.setSavePath(path);
        // Set before open(), so the entry is there for any load the screen or the export makes.
        // Its description starts with "=", which a spreadsheet would take for a formula.
        _engine->backend.on("GET", "/api/timetracking/list",
                            test::reply(200, Json{{"entries", Json::array({Json{{"id", "E1"},
                                                                                {"start", "2026-03-02T08:00:00"},
                                                                                {"end", "2026-03-02T12:00:00"},
                                                                                {"company_project", "Büro"},
                                                                                {"description", "=1+1"}}})}})
                                .repeated());
        open(CompanyRole::owner);
        TimetrackingExportDialog *dialog = openDialog();
        dialog->findChild<QPushButton *>(QStringLiteral("exportConfirm"))->click();
        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(_files.saveRequests().size(), 1);
        QCOMPARE(_files.saveRequests().first().suggestedName, QStringLiteral("timetracking_2026-03-01_2026-03-31.csv"));
        QCOMPARE(_files.saveRequests().first().acceptedTypeGroups.first().label, QStringLiteral("CSV"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(1), QStringLiteral("Max Muster;Büro;;2026-03-02 08:00;2026-03-02 12:00;04:00;ja;'=1+1"));
        QTRY_COMPARE(toastText(), QStringLiteral("Export gespeichert: ") + path);
    }

private:
    // myRole goes to u1 alone; the other two are plain users. u3 has no name and no address, to
    // cover the fallback to the id.
    QList<mervane_shared::User> members(CompanyRole myRole) const
    {
        return {test::person("u1", "Max", "Muster", QStringLiteral("max@muster.de"), myRole),
                test::person("u2", "Erika", "Beispiel", QStringLiteral("erika@beispiel.de"), CompanyRole::user),
                test::person("u3", "", "", std::nullopt, CompanyRole::user)};
    }
    // The session has to hold companies, selection and user before the scope is built on the same
    // context. The running request at the end shows that the screen has started loading.
    void open(CompanyRole myRole)
    {
        SessionState &session = _engine->context->session();
        Company company = test::company(QStringLiteral("c1"), QStringLiteral("Muster Bau"), true, myRole);
        company.member = members(myRole);
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Max", "Muster"));
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 800);
        auto *scope = new TimetrackingScope(*_engine->context,
                                            TimetrackingScope::ScreenInputs{true, QStringLiteral("bookings"), std::nullopt},
                                            _window.get());
        scope->resize(1280, 800);
        _window->show();
        QTRY_VERIFY(requestCount("/api/timetracking/running") >= 1);
    }
    // Waits with qWaitFor because the bare return inside QTRY_VERIFY does not fit a function that
    // returns a pointer. Gives null if no dialog shows within 20 seconds.
    TimetrackingExportDialog *openDialog()
    {
        QTest::mouseClick(_window->findChild<QPushButton *>(QStringLiteral("timetrackingExportButton")), Qt::LeftButton);
        TimetrackingExportDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shown<TimetrackingExportDialog>(_window.get())) != nullptr; }, 20000))
            return nullptr;
        return dialog;
    }
    static QStringList visibleUsers(QWidget *dialog)
    {
        QStringList names;
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            // The name prefix keeps other check boxes of the dialog out of the list.
            if (box->objectName().startsWith(u"exportUser_") && box->isVisible())
                names << box->text();
        }
        return names;
    }
    DesktopTimeTrackingScreen *screen() const { return _window->findChild<DesktopTimeTrackingScreen *>(); }
    // Empty while there is no toast, so a QTRY_COMPARE can keep polling until one appears.
    QString toastText() const
    {
        auto *toast = _window->findChild<Toast *>();
        return toast ? toast->text() : QString();
    }
    int requestCount(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : _engine->backend.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    std::unique_ptr<test::ShellTestEngine> _engine;
    // Registered by address with each new engine and not reset between tests, so recorded save
    // requests add up. The count of 1 in exportWritesTheChosenFile holds because no other test
    // confirms an export.
    test::FakeFileDialogs _files;
    std::unique_ptr<QWidget> _window;
};

} // namespace tst_timetracking_export_dialog

QTEST_MAIN(tst_timetracking_export_dialog::TstTimetrackingExportDialog)
#include "tst_timetracking_export_dialog.moc"
