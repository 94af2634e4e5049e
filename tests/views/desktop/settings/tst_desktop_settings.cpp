// The app settings screen in the running root: sections by route, rail and drawer, widths, the
// controls writing only changes, the autostart switch, the Controls section with its
// recording dialog, and the close-to-tray hint over the root.

#include "app_modules.h"
#include "global/app_settings.h"
#include "global/app_theme.h"
#include "global/engine_context.h"
#include "global/main_app_providers.h"
#include "global/session_state.h"
#include "routes/app_router.h"
#include "services/desktop/keybindings_service.h"
#include "services/desktop/tray_service.h"
#include "services/timetracking/quick_punch_window_manager.h"
#include "tests/shell/shell_test_engine.h"
#include "toolkit/dialog_host.h"
#include "toolkit/toggle_switch.h"
#include "utils/windows_shared_preferences_store.h"
#include "viewmodels/settings/settings_view_model.h"
#include "views/desktop/settings/desktop_settings_scope.h"
#include "views/desktop/settings/desktop_settings_screen.h"
#include "views/desktop/settings/palvero_hotkey_recorder.h"
#include "views/my_app.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

using namespace palvero;

/// A key and the modifiers held with it.
using Presses = QList<std::pair<int, int>>;
// Lets the list be a test data column and be fetched again with QFETCH. The alias is needed
// because a macro would split std::pair<int, int> at its comma.
Q_DECLARE_METATYPE(Presses)

class TstDesktopSettings final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds a whole signed-in application for each test row, so settings, key bindings and routes
    // changed by one test do not reach the next.
    void init()
    {
        _config = std::make_unique<QTemporaryDir>();
        // Set before the engine exists, so that configuration, including the autostart entry,
        // lands in the temporary directory and not in the user's own.
        qputenv("XDG_CONFIG_HOME", _config->path().toLocal8Bit());
        _engine = std::make_unique<test::ShellTestEngine>();
        EngineContext &context = *_engine->context;
        registerAppModules(context.moduleRegistry());
        // The preferences are installed before the settings are initialised; both are run to
        // completion so the services below start from loaded values.
        QCoro::waitFor(context.preferences().installIfNeeded());
        QCoro::waitFor(context.settings().init());
        // The three services have the context as their parent, so they go away with the engine.
        // The providers take references to them and are therefore created last.
        auto *quickPunch = new QuickPunchWindowManager(context, &context);
        _keybindings = new KeybindingsService(context, &context);
        _tray = new TrayService(context, _keybindings, QString(), &context);
        context.setMainAppProviders(
            std::make_unique<MainAppProviders>(context, *quickPunch, *_keybindings, *_tray, StartupFlags{}));
        _app = std::make_unique<MyApp>(context, StartupFlags{}, nullptr, std::chrono::milliseconds(1));
        // At 1200 pixels the settings show the rail with labels, which tests rely on when they
        // click rail entries without resizing.
        _app->resize(1200, 800);
        _app->show();
        signIn();
    }
    void cleanup()
    {
        // The application goes before the engine, because it works on the engine's context.
        _app.reset();
        _engine.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Blanks around the category and its case are ignored, and "sprache" is another name for
    // section 1. "behaviour" is not known, unlike "behavior", and falls back to section 0 just as
    // "xyz" does.
    void sectionFollowsTheRoute_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("index");
        QTest::newRow("Display in blanks") << "%20Display%20" << 0;
        QTest::newRow("behavior") << "behavior" << 1;
        QTest::newRow("sprache") << "sprache" << 1;
        QTest::newRow("the British form") << "behaviour" << 0;
        QTest::newRow("controls") << "CONTROLS" << 2;
        QTest::newRow("anything else") << "xyz" << 0;
    }
    void sectionFollowsTheRoute()
    {
        QFETCH(QString, category);
        QFETCH(int, index);
        router().go(QStringLiteral("/settings/") + category);
        QTRY_VERIFY(screen());
        QTRY_COMPARE(vm().selectedIndex(), index);
        // Listed in the order of the section index, so exactly one of the three may be visible:
        // the one whose position equals the expected index.
        const char *sections[] = {"settingsSectionAppearance", "settingsSectionLanguage", "settingsSectionControls"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(screen()->findChild<QWidget *>(sections[i])->isVisible(), i == index);
        // The location keeps its category until a section is picked.
        QCOMPARE(router().router().location(), QStringLiteral("/settings/") + category);
    }

    void railReplacesTheLocationAndKeepsThePage()
    {
        router().go(QStringLiteral("/settings/display"));
        QTRY_VERIFY(screen());
        // Kept to compare addresses at the end: picking sections must change the page in place and
        // not build a new one.
        DesktopSettingsScreen *first = screen();
        QStringList locations;
        connect(&router().router(), &Router::locationChanged, this, [&](const QString &l) { locations << l; });
        clickTool(QStringLiteral("settingsRailDestination:appearance"));
        // "display" and "appearance" both lead to section 0, yet the path differs, so this click
        // does change the location, once.
        QCOMPARE(locations, QStringList{"/settings/appearance"});
        clickTool(QStringLiteral("settingsRailDestination:appearance"));
        QCOMPARE(locations.size(), 1); // the current path already: the router is not touched
        clickTool(QStringLiteral("settingsRailDestination:controls"));
        QCOMPARE(router().router().location(), QStringLiteral("/settings/controls"));
        QCOMPARE(vm().selectedIndex(), 2);
        QCOMPARE(screen(), first);
    }

    void drawerBelow720()
    {
        router().go(QStringLiteral("/settings/language"));
        QTRY_VERIFY(screen());
        // 700 is below the limit of 720, so the rail gives way to the drawer button.
        _app->resize(700, 700);
        QVERIFY(!screen()->findChild<QWidget *>(QStringLiteral("settingsRail"))->isVisible());
        clickTool(QStringLiteral("settingsDrawerButton"));
        QWidget *drawer = screen()->findChild<QWidget *>(QStringLiteral("settingsDrawer"));
        QVERIFY(drawer->isVisible());
        // The drawer marks the section that came from the route before anything is picked in it.
        QTRY_VERIFY(screen()->findChild<QToolButton *>(QStringLiteral("settingsDrawerEntry:language"))->isChecked());
        clickTool(QStringLiteral("settingsDrawerEntry:controls"));
        QCOMPARE(router().router().location(), QStringLiteral("/settings/controls"));
        // Picking an entry both changes the location and closes the drawer.
        QVERIFY(!drawer->isVisible());
        QCOMPARE(vm().selectedIndex(), 2);
    }

    // Both limits belong to the wider layout: the rail starts at exactly 720 and its labels at
    // exactly 900, so the rows sit on either side of each.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("labels");
        QTest::newRow("719") << 719 << false << false;
        QTest::newRow("720") << 720 << true << false;
        QTest::newRow("899") << 899 << true << false;
        QTest::newRow("900") << 900 << true << true;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(bool, labels);
        router().go(QStringLiteral("/settings/appearance"));
        QTRY_VERIFY(screen());
        _app->resize(width, 700);
        // The screen takes the full width of the window, which is what allows the limits to be
        // tested by resizing the application.
        QCOMPARE(screen()->width(), width);
        QCOMPARE(screen()->findChild<QWidget *>(QStringLiteral("settingsRail"))->isVisible(), rail);
        QCOMPARE(screen()->findChild<QWidget *>(QStringLiteral("settingsDrawerButton"))->isVisible(), !rail);
        auto *destination = screen()->findChild<QToolButton *>(QStringLiteral("settingsRailDestination:language"));
        QCOMPARE(destination->toolButtonStyle(), labels ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }

    void darkModeRestylesTheOpenScreenUnderOneBackArrow()
    {
        router().go(QStringLiteral("/"));
        // Pushed on top of the start page, so there is somewhere to go back to and a back arrow is
        // due.
        router().push(QStringLiteral("/settings/appearance"));
        QTRY_VERIFY(screen());
        DesktopSettingsScreen *shown = screen();
        const QColor light = shown->palette().color(QPalette::Window);
        QTest::mouseClick(shown->findChild<ToggleSwitch *>(QStringLiteral("darkModeSwitch")), Qt::LeftButton);
        QTRY_VERIFY(_engine->context->theme().isDark());
        // Still on the settings, already in the dark theme.
        QCOMPARE(screen(), shown);
        QTRY_VERIFY(shown->palette().color(QPalette::Window) != light);
        QVERIFY(shown->findChild<ToggleSwitch *>(QStringLiteral("darkModeSwitch"))->isChecked());
        QStringList arrows;
        // Searches the whole application for visible buttons with "back" in their name, whatever
        // the case. The comparison fails both when the screen adds an arrow of its own and when
        // the shell's is missing.
        for (QToolButton *button : _app->findChildren<QToolButton *>())
            if (button->isVisible() && button->objectName().contains(QLatin1String("Back"), Qt::CaseInsensitive))
                arrows << button->objectName();
        QCOMPARE(arrows, QStringList{QStringLiteral("shellBackArrow")});
    }

    void dropDownsWriteOnlyAChange()
    {
        router().go(QStringLiteral("/settings/language"));
        QTRY_VERIFY(screen());
        auto *startView = screen()->findChild<QComboBox *>(QStringLiteral("startViewDropDown"));
        QCOMPARE(startView->currentText(), QStringLiteral("Dashboard"));
        // prefsFile waits for pending writes before it reads, so comparing the bytes before and
        // after would reveal even a write that was started late.
        const QByteArray before = prefsFile();
        // The row already selected is picked again, which emits activated in the real control too;
        // the file must stay as it is.
        Q_EMIT startView->activated(0);
        QCOMPARE(prefsFile(), before);
        startView->setCurrentIndex(2);
        Q_EMIT startView->activated(2);
        QTRY_COMPARE(_engine->context->settings().startView(), QStringLiteral("Timetracker"));
        auto *language = screen()->findChild<QComboBox *>(QStringLiteral("languageDropDown"));
        // Row 0 is Deutsch, which is also the language the screen ends up showing.
        Q_EMIT language->activated(0);
        QTRY_COMPARE(vm().localeCode(), QStringLiteral("de"));
        QCOMPARE(language->currentText(), QStringLiteral("Deutsch"));
    }

    void autostartSwitchStoresOnlyAfterTheEntryChanged()
    {
        router().go(QStringLiteral("/settings/language"));
        QTRY_VERIFY(screen());
        auto *toggle = screen()->findChild<ToggleSwitch *>(QStringLiteral("autoStartSwitch"));
        QWidget *note = screen()->findChild<QWidget *>(QStringLiteral("autoStartNote"));
        QVERIFY(!note->isVisible());
        // A file where the autostart folder should be.
        QFile blocker(_config->filePath(QStringLiteral("autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(_app->findChild<QDialog *>(QStringLiteral("autoStartFailureDialog")));
        auto *dialog = _app->findChild<QDialog *>(QStringLiteral("autoStartFailureDialog"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("autoStartFailureText"))->text().startsWith(
            QStringLiteral("Autostart konnte nicht geändert werden: Failed to enable autostart: ")));
        // After the failure the switch is back to off and the setting was not stored, so both
        // still agree with the missing entry.
        QVERIFY(!toggle->isChecked());
        QVERIFY(!_engine->context->settings().autoStart());
        // The failure dialog has to be gone before the switch can be clicked again.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("autoStartFailureOk")), Qt::LeftButton);
        QTRY_VERIFY(!_app->findChild<QDialog *>(QStringLiteral("autoStartFailureDialog")));

        // With the obstacle removed, the same click now succeeds: the entry is written, the
        // setting stored and the note shown.
        QVERIFY(QFile::remove(blocker.fileName()));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(_engine->context->settings().autoStart());
        QVERIFY(toggle->isChecked());
        QVERIFY(note->isVisible());
        QVERIFY(QFile::exists(_config->filePath(QStringLiteral("autostart/palvero-hub.desktop"))));
    }

    void controlsShowTheGroupsAndTheirBindings()
    {
        router().go(QStringLiteral("/settings/controls"));
        QTRY_VERIFY(screen());
        QCOMPARE(label(QStringLiteral("controlsGeneralHeading")), QStringLiteral("General"));
        QCOMPARE(label(QStringLiteral("hotKeyTitle:general.focus_main")), QStringLiteral("Hauptfenster in den Vordergrund holen"));
        QCOMPARE(label(QStringLiteral("hotKeyLabel:general.focus_main")), QStringLiteral("Alt + C"));
        QCOMPARE(label(QStringLiteral("controlsPluginsHeading")), QStringLiteral("Plugins"));
        QCOMPARE(label(QStringLiteral("controlsActivityHeading")), QStringLiteral("Activity"));
        QCOMPARE(label(QStringLiteral("hotKeyLabel:general.quick_punch")), QStringLiteral("Alt + B"));
        // The "empty" labels belong to groups without entries, so neither may exist here.
        QVERIFY(!screen()->findChild<QLabel *>(QStringLiteral("controlsGeneralEmpty")));
        QVERIFY(!screen()->findChild<QLabel *>(QStringLiteral("controlsPluginsEmpty")));

        // A binding of an older stored form with a physical key.
        QCoro::waitFor(_keybindings->setHotKey(
            QStringLiteral("general.quick_punch"),
            {QString(), engine::HotKeyKeyKind::physical, 0x70005, {engine::HotKeyModifier::control}, {}}));
        // A physical key code without a name is shown as its hexadecimal number, so such a binding
        // still has a readable label.
        QCOMPARE(label(QStringLiteral("hotKeyLabel:general.quick_punch")), QStringLiteral("Ctrl + Key(0x70005)"));
        QTest::mouseClick(screen()->findChild<QPushButton *>(QStringLiteral("hotKeyReset:general.quick_punch")),
                          Qt::LeftButton);
        // Reset brings back this action's default, whatever was stored before.
        QTRY_COMPARE(label(QStringLiteral("hotKeyLabel:general.quick_punch")), QStringLiteral("Alt + B"));
    }

    // Key presses in the recorder (each with the modifiers held then) and what the field shows.
    void recorderSequences_data()
    {
        using Press = std::pair<int, int>;
        // In each row one of the two expected texts is filled. A preview means the recorder stays
        // open showing it; a binding means the recorder closes and the action ends up with it.
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("binding");
        const int alt = Qt::AltModifier;
        const int ctrl = Qt::ControlModifier;
        // Two modifiers without a main key are no complete binding, so the field ends in "…" and
        // waits. The next row adds K to the same presses and closes with Alt + Ctrl + K.
        QTest::newRow("Alt and Ctrl held") << QList<Press>{{Qt::Key_Alt, alt}, {Qt::Key_Control, alt | ctrl}}
                                           << "Alt + Ctrl + …" << "";
        QTest::newRow("then K") << QList<Press>{{Qt::Key_Alt, alt}, {Qt::Key_Control, alt | ctrl}, {Qt::Key_K, alt | ctrl}}
                                << "" << "Alt + Ctrl + K";
        QTest::newRow("F5 alone") << QList<Press>{{Qt::Key_F5, 0}} << "" << "F5";
        // Caps Lock is neither a modifier nor accepted as a key, so the field goes on showing the
        // present binding.
        QTest::newRow("Caps Lock alone") << QList<Press>{{Qt::Key_CapsLock, 0}} << "Alt + C" << "";
        // Escape closes the recorder and keeps the old binding instead of recording itself.
        QTest::newRow("Escape") << QList<Press>{{Qt::Key_Escape, 0}} << "" << "Alt + C";
    }
    void recorderSequences()
    {
        QFETCH(Presses, presses);
        QFETCH(QString, preview);
        QFETCH(QString, binding);
        openRecorderFor(QStringLiteral("general.focus_main"));
        QTRY_VERIFY(recorder());
        auto *dialog = _app->findChild<QDialog *>(QStringLiteral("hotKeyRecorderDialog"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("hotKeyRecorderHint"))->text(),
                 QStringLiteral("Drücke die gewünschte Tastenkombination.\nTipp: Alt + C ist der Default."));
        PalveroHotKeyRecorder *field = recorder();
        // The field starts with the binding in force, not empty.
        QCOMPARE(field->text(), QStringLiteral("Alt + C"));
        for (const auto &[key, modifiers] : presses)
            QTest::keyPress(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!preview.isEmpty()) {
            QCOMPARE(field->text(), preview);
            // Releasing the keys changes nothing; the dialog stays.
            QTest::keyRelease(field, Qt::Key_Control, Qt::AltModifier);
            QTest::keyRelease(field, Qt::Key_Alt, Qt::NoModifier);
            QCOMPARE(field->text(), preview);
            QVERIFY(recorder());
            return;
        }
        // A complete combination closes the dialog without a confirmation, and the new label
        // follows once the binding is stored.
        QTRY_VERIFY(!recorder());
        QTRY_COMPARE(label(QStringLiteral("hotKeyLabel:general.focus_main")), binding);
    }

    // The field takes the focus itself, so keys reach it without a click; the held modifiers
    // show in their fixed order whatever the order pressed; a repeat and a release change nothing.
    void recorderTakesTheFocusAndKeepsTheModifierOrder()
    {
        openRecorderFor(QStringLiteral("general.focus_main"));
        QTRY_VERIFY(recorder());
        PalveroHotKeyRecorder *field = recorder();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        // Looked up again for each key, so the presses go where a user's would and a lost focus
        // would show up.
        const auto focused = [] { return QApplication::focusWidget(); };
        const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        // The event does not list Shift among the held modifiers, unlike the rows of
        // recorderSequences, so the recorder has to count the pressed key itself.
        QTest::keyPress(focused(), Qt::Key_Shift, Qt::NoModifier);
        QCOMPARE(field->text(), QStringLiteral("Shift + …"));
        QTest::keyPress(focused(), Qt::Key_Control, Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("Ctrl + Shift + …"));
        QTest::keyPress(focused(), Qt::Key_Meta, ctrlShift);
        QCOMPARE(field->text(), QStringLiteral("Ctrl + Shift + Win + …"));
        // The last argument marks an automatic repeat. Had it been counted, Alt would appear in
        // the preview.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Alt, ctrlShift | Qt::MetaModifier, QString(), true);
        QApplication::sendEvent(focused(), &repeated);
        QCOMPARE(field->text(), QStringLiteral("Ctrl + Shift + Win + …"));
        QTest::keyRelease(focused(), Qt::Key_Meta, ctrlShift);
        QCOMPARE(field->text(), QStringLiteral("Ctrl + Shift + Win + …"));
        QVERIFY(recorder());
        // Win was released, and this event holds Ctrl and Shift alone. The binding follows the
        // modifiers held with the key, not the older preview, and becomes Ctrl + Shift + X.
        QTest::keyPress(focused(), Qt::Key_X, ctrlShift);
        QTRY_VERIFY(!recorder());
        QTRY_COMPARE(label(QStringLiteral("hotKeyLabel:general.focus_main")), QStringLiteral("Ctrl + Shift + X"));
    }

    void recorderClosedBesideItChangesNothing()
    {
        openRecorderFor(QStringLiteral("general.focus_main"));
        QTRY_VERIFY(recorder());
        // Leaves a half-finished combination in the field, so the test also shows that a preview
        // is not stored on closing.
        QTest::keyPress(recorder(), Qt::Key_Alt, Qt::NoModifier);
        // The point near the corner lies outside the dialog, on the layer that surrounds it.
        QTest::mouseClick(_app->findChild<DialogHost *>(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!recorder());
        QCOMPARE(label(QStringLiteral("hotKeyLabel:general.focus_main")), QStringLiteral("Alt + C"));
    }

    void recorderHintNamesTheActionsOwnDefault()
    {
        openRecorderFor(QStringLiteral("general.quick_punch"));
        QTRY_VERIFY(recorder());
        // The default named must be that of the action being recorded: Alt + B here, against Alt +
        // C for the main window.
        QVERIFY(_app->findChild<QLabel *>(QStringLiteral("hotKeyRecorderHint"))->text().endsWith(
            QLatin1String("Tipp: Alt + B ist der Default.")));
        QTest::mouseClick(_app->findChild<QPushButton *>(QStringLiteral("hotKeyRecorderCancel")), Qt::LeftButton);
        QTRY_VERIFY(!recorder());
    }

    void closeHintOverTheRootAndAClickBesideIt()
    {
        // The hint's anchor comes with the root's overlays, once the window is on screen.
        QTRY_VERIFY(static_cast<bool>(_tray->closeToTrayHint));
        bool done = false;
        // Starts as true so that the later check for false proves that an answer was written.
        bool quit = true;
        // The lambda captures nothing because its object is gone after this statement while the
        // coroutine still waits for the dialog. Parameters are copied into the coroutine, and the
        // two flags outlive it as long as the test waits for done.
        auto asking = [](TrayService *tray, bool *quit, bool *done) -> QCoro::Task<> {
            *quit = co_await tray->_maybeShowCloseToTrayHint();
            *done = true;
        }(_tray, &quit, &done);
        QTRY_VERIFY(_app->findChild<DialogHost *>());
        DialogHost *host = _app->findChild<DialogHost *>();
        QVERIFY(host->dialog()->findChild<QLabel *>(QStringLiteral("confirmDialogTitle"))->text()
                == QStringLiteral("Palvero Hub läuft im Tray weiter"));
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(done);
        // A click beside the dialog counts as not quitting, and the hint is still marked as shown,
        // so it has been used up.
        QVERIFY(!quit);
        QVERIFY(_engine->context->settings().closeToTrayHintShown());
    }

private:
    // Fills the session directly instead of logging in: one company, its selection, and a user who
    // owns it. The company is listed before it is selected.
    void signIn()
    {
        SessionState &session = _engine->context->session();
        const auto company = test::company(QStringLiteral("c1"), QStringLiteral("Hoffmann"), true,
                                           mervane_shared::CompanyRole::owner);
        session.setCompanies(QList{company});
        session.setSelectedCompany(company);
        session.setUser(test::person("u1", "Miriam", "Hoffmann", QStringLiteral("miriam@example.com")));
    }
    AppRouter &router() { return _app->getOrCreateRouter(); }
    // Skips screens that exist but are hidden, so null means that none is showing. Tests poll it
    // after a route change before they use the result.
    DesktopSettingsScreen *screen() const
    {
        for (auto *shown : _app->findChildren<DesktopSettingsScreen *>())
            if (shown->isVisible())
                return shown;
        return nullptr;
    }
    // Needs a visible screen whose direct parent is the settings scope; another widget put between
    // the two would break this cast.
    SettingsViewModel &vm() const
    {
        return qobject_cast<DesktopSettingsScope *>(screen()->parentWidget())->settingsViewModel();
    }
    // Looks by type and ignores visibility, so null means that the recorder has been deleted, not
    // just hidden.
    PalveroHotKeyRecorder *recorder() const { return _app->findChild<PalveroHotKeyRecorder *>(); }
    // The checks in here return from this helper alone, so callers wait for recorder() themselves
    // before going on.
    void openRecorderFor(const QString &actionId)
    {
        router().go(QStringLiteral("/settings/controls"));
        QTRY_VERIFY(screen());
        QTest::mouseClick(screen()->findChild<QPushButton *>(QStringLiteral("hotKeySet:") + actionId), Qt::LeftButton);
    }
    QString label(const QString &name) const
    {
        auto *found = screen()->findChild<QLabel *>(name);
        // A missing label gives a text no real label has, so a failed comparison tells it apart
        // from an empty one.
        return found ? found->text() : QStringLiteral("<none>");
    }
    void clickTool(const QString &name)
    {
        auto *button = screen()->findChild<QToolButton *>(name);
        // Checks visibility first, because a click sent to a hidden button would not test what a
        // user can reach.
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Waits until queued writes have reached the disk; reading earlier could return the old
    // content. A file that does not exist yet reads as empty.
    QByteArray prefsFile()
    {
        QCoro::waitFor(_engine->context->preferences().whenWritesDone());
        QFile file(_engine->context->preferences().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared first and so destroyed last: the directory outlives the engine and the application
    // that keep their files in it.
    std::unique_ptr<QTemporaryDir> _config;
    std::unique_ptr<test::ShellTestEngine> _engine;
    // Owned by the engine's context, like the tray service, and set anew by init for each run.
    KeybindingsService *_keybindings = nullptr;
    TrayService *_tray = nullptr;
    std::unique_ptr<MyApp> _app;
};

QTEST_MAIN(TstDesktopSettings)
#include "tst_desktop_settings.moc"
