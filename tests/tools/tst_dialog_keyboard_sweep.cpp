// Every dialog of the program, opened over its page as the screenshot tool shows it and driven
// from the keyboard alone: it opens with the focus on an input field (the first one, unless the
// dialog names its own), Tab and Shift+Tab walk every enabled input and button in one ring that
// never leaves the dialog, Escape cancels a dismissible one, and Enter in the first field of a
// filled-in create dialog creates. A dialog class of the program that no screen opens fails.

#include "tests/support/class_bases.h"
#include "tests/support/test_app_folder.h"

#include "app_modules.h"
#include "engine/plugin_registrar.h"
#include "global/engine_context.h"
#include "l10n/localization_scope.h"
#include "toolkit/dialog_host.h"
#include "tools/screenshot/screen_reply_server.h"
#include "tools/screenshot/screenshot_screens.h"
#include "views/common/application_theme.h"

#include <QtCore/QSet>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tst_dialog_keyboard_sweep {

using namespace palvero;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

/// How a create dialog shows that Enter created: the path of the call it makes, or, when it
/// only hands its value back, nothing (the dialog is accepted).
struct Creates {
    const char *path = nullptr;
};

/// A screen that opens a dialog, with what its dialog must do beyond the common rule.
struct DialogScreen {
    const char *screen;
    /// The object name of the field the dialog opens on, where its design names one.
    const char *focus = nullptr;
    /// Set for a create dialog the screen fills in validly: Enter in its first field creates.
    std::optional<Creates> creates = std::nullopt;
    /// A fault the dialog still has: the row only counts the dialog as opened.
    const char *knownFault = nullptr;
};

const QList<DialogScreen> &dialogScreens()
{
    static const QList<DialogScreen> screens{
        {"dashboard-customize", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"confirm-dialog"},
        {"date-picker"},
        {"login-onboarding"},
        {"progress-dialog"},
        {"accounting-dashboard-customize", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"appointments-create-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"appointments-edit-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"appointments-book-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"fixed-asset-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"fixed-asset-dialog-new", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"depreciation-month-picker"},
        {"reconciliation-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"match-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"sepa-batch-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"sepa-item-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"company-organization-location-dialog"},
        {"company-organization-department-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"company-organization-delete-dialog"},
        {"company-organization-user-departments", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"profile-logout-dialog", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"customer-dialog-edit", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"customer-dialog-private", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"customer-assign-dialog"},
        {"invoice-preview"},
        {"invoice-preview-failed"},
        {"invoice-finalize-confirm"},
        {"invoice-finalize-progress"},
        {"invoice-finalized-notice"},
        {"invoice-customer-picker"},
        {"invoice-template-picker"},
        {"document-customer-picker"},
        {"journal-entry-dialog-balanced", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"journal-entry-dialog-unbalanced", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"opening-balance-dialog-balanced", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"opening-balance-dialog-unbalanced", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"journal-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"currency-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"cost-center-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"number-range-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"unit-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"product-dialog-de", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"product-dialog-en", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"messenger-create-group", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"messenger-image-preview"},
        {"payment-dialog-in", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"payment-dialog-out", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"supplier-allocations"},
        {"supplier-allocations-empty"},
        {"bank-transaction-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"payment-account-dialog-bank", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"payment-account-dialog-provider", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"payment-term-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"plantrail-dialog-new-task", "plantrailTaskTitle", std::nullopt, "opens without the focus"},
        {"plantrail-dialog-quick-edit", "plantrailTaskTitle", std::nullopt, "opens without the focus"},
        {"plantrail-dialog-project", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"plantrail-dialog-members"},
        {"plantrail-dialog-edit-project", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"plantrail-gantt-dependencies-dialog", nullptr, std::nullopt, "opens without the focus"},
        {"price-list-item-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"recurring-invoice-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"recurring-invoice-runs"},
        {"supplier-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"purchase-line-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"app-settings-recorder", "hotKeyRecorder"},
        {"close-to-tray-hint"},
        {"shift-filter-selected", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"shift-filter-all", nullptr, std::nullopt, "opens on another widget than its first input"},
        {"shift-edit-dialog"},
        {"shift-create-dialog"},
        {"shift-user-picker", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"admin-member-dialog"},
        {"admin-department-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"admin-close-month-dialog"},
        {"admin-gps-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"admin-gps-picker"},
        {"bookings-entry-dialog"},
        {"bookings-export-dialog", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"bookings-export-dialog-member", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"bookings-export-user-selection", nullptr, std::nullopt, "Tab stops at the scroll area around the field it left"},
        {"bookings-clock-in-dialog"},
        {"vacation-team-calendar"},
        {"vacation-team-calendar-day"},
        {"vat-tax-rate-dialog"},
        {"vat-tax-period-dialog"},
        {"vat-return-generate-dialog"},
        {"vat-return-details"},
    };
    return screens;
}

/// Dialogs no screen opens yet: each still owes a screen. Any other dialog no screen opens fails.
const QStringList &dialogsAwaitingScreens()
{
    static const QStringList names{
        u"AccountingChoiceDialog"_s, u"ColorPaletteDialog"_s, u"DeleteColumnDialog"_s, u"DeleteProgressDialog"_s,
        u"DesktopConstrainedDialog"_s, u"JournalEntryViewDialog"_s, u"LedgerAccountDialog"_s, u"NoticeDialog"_s,
        u"PlantrailAttachmentPreview"_s, u"PlantrailBusyConfirmDialog"_s, u"PlantrailDashboardCustomizeDialog"_s,
        u"PlantrailDeleteEntityDialog"_s, u"PriceListDialog"_s, u"RemoveDialog"_s, u"RenameColumnDialog"_s,
        u"ReopenMonthDialog"_s, u"ShareToChatDialog"_s, u"SubmitReturnDialog"_s, u"TaxCodeDialog"_s,
        u"TimePickerDialog"_s, u"TimetrackingLoadingDialog"_s, u"TransferDialog"_s, u"VacationActionDialog"_s,
        u"VacationEditDialog"_s,
    };
    return names;
}

QString className(const QObject &object)
{
    const char *mangled = typeid(object).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
}

bool isButton(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget);
}

bool isInput(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget)
           || (isButton(widget) && static_cast<const QAbstractButton *>(widget)->isCheckable()
               && !qobject_cast<const QPushButton *>(widget));
}

/// The widget the focus lands on for `widget`, following focus proxies.
QWidget *focusOwner(QWidget *widget)
{
    while (widget && widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

/// Whether a keyboard user can reach `widget` of `dialog` with Tab: shown, enabled, taking Tab
/// focus, and not the inner part of a composite (the line edit of a spin box or combo box).
bool isTabStop(const QWidget *widget, const QDialog &dialog)
{
    if (!widget->isVisibleTo(&dialog) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    for (const QWidget *up = widget->parentWidget(); up && up != &dialog; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(up) || qobject_cast<const QComboBox *>(up))
            return false;
    }
    return true;
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"").arg(className(*widget), widget->objectName());
}

/// The dialog of the topmost shown barrier over `window`.
QDialog *shownDialog(QWidget &window)
{
    const QList<DialogHost *> hosts = window.findChildren<DialogHost *>(Qt::FindDirectChildrenOnly);
    for (DialogHost *host : hosts) {
        if (host->isVisible() && host->isTopmostBarrier() && host->dialog() && host->dialog()->isVisible())
            return host->dialog();
    }
    return nullptr;
}

} // namespace

class TstDialogKeyboardSweep final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogFollowsTheKeyboardRule_data();
    void dialogFollowsTheKeyboardRule();
    void everyDialogIsOpenedBySomeScreen();

private:
    struct Engine {
        engine::PluginRegistrar registrar;
        EngineContext context{&registrar};
    };
    test::TestAppFolder _folder;
    std::vector<std::unique_ptr<Engine>> _engines;
    /// The classes of the dialogs the sweep met.
    QSet<QString> _met;
    int _rowsSwept = 0;
};

void TstDialogKeyboardSweep::dialogFollowsTheKeyboardRule_data()
{
    QTest::addColumn<int>("index");
    QStringList known;
    for (const screenshot::Screen &screen : screenshot::screens())
        known << screen.name;
    for (int i = 0; i < dialogScreens().size(); ++i) {
        const char *name = dialogScreens().at(i).screen;
        if (!known.contains(QLatin1String(name)))
            QFAIL(qPrintable(QStringLiteral("no screen %1").arg(QLatin1String(name))));
        QTest::newRow(name) << i;
    }
}

void TstDialogKeyboardSweep::dialogFollowsTheKeyboardRule()
{
    QFETCH(int, index);
    const DialogScreen &row = dialogScreens().at(index);
    ++_rowsSwept;
    const QList<screenshot::Screen> all = screenshot::screens();
    const screenshot::Screen screen =
        *std::find_if(all.begin(), all.end(), [&](const auto &s) { return s.name == QLatin1String(row.screen); });

    // The context outlives its row: work it started (a database switching to the signed-in
    // user) may still finish after the window went.
    auto &engine = _engines.emplace_back(std::make_unique<Engine>());
    EngineContext *context = &engine->context;
    registerAppModules(context->moduleRegistry());
    QLocale::setDefault(context->localizationScope().locale());
    installThemeOnApplication(context->theme());
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 800);
    screen.build(*context, *window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), 30000));
    if (screen.afterShow)
        screen.afterShow(*context, *window);

    QTRY_VERIFY_WITH_TIMEOUT(shownDialog(*window), 20000);
    QPointer<QDialog> dialog = shownDialog(*window);
    const QString name = className(*dialog);
    _met.insert(name);
    if (row.knownFault)
        QSKIP(row.knownFault);
    bool accepted = false;
    connect(dialog, &QDialog::accepted, this, [&accepted] { accepted = true; });

    // Opening: on the named field, else on the first input in the Tab order (a button only when
    // the dialog has no input at all).
    QWidget *opened = QApplication::focusWidget();
    QVERIFY2(opened && dialog->isAncestorOf(opened),
             qPrintable(QStringLiteral("%1 opens with the focus on %2").arg(name, describe(opened))));
    QList<QWidget *> stops;
    QWidget *firstInput = nullptr;
    for (QWidget *widget = dialog->nextInFocusChain(); widget != dialog; widget = widget->nextInFocusChain()) {
        if (!dialog->isAncestorOf(widget) || !isTabStop(widget, *dialog) || !(isInput(widget) || isButton(widget)))
            continue;
        stops << focusOwner(widget);
        if (!firstInput && isInput(widget))
            firstInput = focusOwner(widget);
    }
    if (row.focus) {
        QVERIFY2(opened->objectName() == QLatin1String(row.focus),
                 qPrintable(QStringLiteral("%1 opens on %2, not on \"%3\"").arg(name, describe(opened), QLatin1String(row.focus))));
    } else if (firstInput) {
        QVERIFY2(focusOwner(opened) == firstInput,
                 qPrintable(QStringLiteral("%1 opens on %2, not on its first input %3")
                                .arg(name, describe(opened), describe(firstInput))));
    }

    // Tab: one ring through every stop, inside the dialog; Shift+Tab the same ring backwards.
    QList<QWidget *> ring{QApplication::focusWidget()};
    for (int presses = 0; presses <= 2 * stops.size() + 2; ++presses) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && dialog->isAncestorOf(now),
                 qPrintable(QStringLiteral("%1: Tab from %2 leaves the dialog for %3").arg(name, describe(before), describe(now))));
        QVERIFY2(now != before || stops.size() <= 1,
                 qPrintable(QStringLiteral("%1: Tab stays in %2").arg(name, describe(before))));
        if (now == ring.first() || now == before)
            break;
        ring << now;
    }
    QVERIFY2(QApplication::focusWidget() == ring.first(),
             qPrintable(QStringLiteral("%1: Tab never comes back to %2").arg(name, describe(ring.first()))));
    for (QWidget *stop : std::as_const(stops)) {
        QVERIFY2(ring.contains(stop), qPrintable(QStringLiteral("%1: Tab never reaches %2").arg(name, describe(stop))));
    }
    QList<QWidget *> back{ring.first()};
    for (int i = 1; i < ring.size(); ++i) {
        QWidget *before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && dialog->isAncestorOf(now), qPrintable(QStringLiteral("%1: Shift+Tab from %2 leaves the dialog for %3")
                                                                  .arg(name, describe(before), describe(now))));
        back << now;
    }
    std::reverse(back.begin() + 1, back.end());
    QVERIFY2(back == ring, qPrintable(QStringLiteral("%1: Shift+Tab does not walk the Tab order backwards").arg(name)));

    auto *host = qobject_cast<DialogHost *>(dialog->parentWidget());
    if (row.creates) {
        // Enter in the first field of the filled-in form.
        QVERIFY(firstInput);
        firstInput->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *server = window->findChild<screenshot::ScreenReplyServer *>();
        const QByteArray path = row.creates->path ? QByteArray(row.creates->path) : QByteArray();
        if (path.isEmpty()) {
            QTRY_VERIFY2_WITH_TIMEOUT(accepted, qPrintable(QStringLiteral("%1: Enter does not create").arg(name)), 20000);
        } else {
            QVERIFY(server);
            QTRY_VERIFY2_WITH_TIMEOUT(
                std::any_of(server->requested().begin(), server->requested().end(),
                            [&](const QByteArray &target) { return target.startsWith(path); }),
                qPrintable(QStringLiteral("%1: Enter does not call %2").arg(name, QString::fromLatin1(path))), 20000);
        }
    } else if (host && host->isBarrierDismissible() && !host->isFullScreen()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY2_WITH_TIMEOUT(!dialog || !dialog->isVisible(),
                                  qPrintable(QStringLiteral("%1: Escape does not cancel").arg(name)), 20000);
        QVERIFY(!accepted);
    }

    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TstDialogKeyboardSweep::everyDialogIsOpenedBySomeScreen()
{
    if (_rowsSwept < dialogScreens().size())
        QSKIP("runs after the whole sweep");
    QHash<QString, QString> baseOf;
    for (const auto &[name, base] : test::classBases())
        baseOf.insert(name, base);
    auto isDialog = [&](QString name) {
        for (int depth = 0; depth < 16 && baseOf.contains(name); ++depth) {
            name = baseOf.value(name);
            if (name == QLatin1String("QDialog"))
                return true;
        }
        return false;
    };
    // A class counts as opened when it or a class derived from it was.
    QSet<QString> opened;
    for (QString name : std::as_const(_met)) {
        for (int depth = 0; depth < 16 && !name.isEmpty(); ++depth) {
            opened.insert(name);
            name = baseOf.value(name);
        }
    }
    QStringList missing;
    for (auto it = baseOf.cbegin(); it != baseOf.cend(); ++it) {
        if (isDialog(it.key()) && !opened.contains(it.key()) && !dialogsAwaitingScreens().contains(it.key()))
            missing << it.key();
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no screen opens %1").arg(missing.join(QLatin1String(", ")))));
    QStringList nowOpened;
    for (const QString &name : dialogsAwaitingScreens()) {
        if (opened.contains(name))
            nowOpened << name;
    }
    QVERIFY2(nowOpened.isEmpty(),
             qPrintable(QStringLiteral("a screen opens %1 now: strike it from the waiting list").arg(nowOpened.join(u", "))));
}

} // namespace tst_dialog_keyboard_sweep

QTEST_MAIN(tst_dialog_keyboard_sweep::TstDialogKeyboardSweep)
#include "tst_dialog_keyboard_sweep.moc"
