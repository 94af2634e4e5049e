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
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace tst_dialog_keyboard_sweep {

using namespace palvero;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

/// How a create dialog is filled in and shows that Enter created: the path of the call it makes,
/// or, when it only hands its value back, nothing (the dialog is accepted).
struct Creates {
    const char *path = nullptr;
    /// Typed into the first field, over what it holds (keys of plain ASCII).
    const char *typed = nullptr;
    /// Fills the other required fields the screen leaves empty.
    std::function<void(QDialog &)> fill = {};
};

/// A screen that opens a dialog, with what its dialog must do beyond the common rule.
struct DialogScreen {
    const char *screen;
    /// The object name of the field the dialog opens on, where its design names one.
    const char *focus = nullptr;
    /// Set for a create dialog: filled in, Enter in its first field creates.
    std::optional<Creates> creates = std::nullopt;
    /// The field it opens on takes every key as its input, Tab included (a key recorder): it
    /// is the dialog's only stop, and a key pressed there is taken and closes the dialog.
    bool takesEveryKey = false;
    /// The object name of the dialog the row is about, where the screen passes others first.
    const char *dialog = nullptr;
};

/// Puts `text` into the line edit of `dialog` named `name`.
void setText(QDialog &dialog, const char *name, const char *text)
{
    if (auto *line = dialog.findChild<QLineEdit *>(QLatin1String(name)))
        line->setText(QString::fromUtf8(text));
    else
        QFAIL(qPrintable(QStringLiteral("no field %1").arg(QLatin1String(name))));
}

/// Chooses entry `index` of the drop-down of `dialog` named `name` (the first one when none is
/// named), as picking it does.
void choose(QDialog &dialog, const char *name, int index)
{
    auto *box = name ? dialog.findChild<QComboBox *>(QLatin1String(name)) : dialog.findChild<QComboBox *>();
    QVERIFY2(box && index < box->count(), name ? name : "drop-down");
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

const QList<DialogScreen> &dialogScreens()
{
    static const QList<DialogScreen> screens{
        {"dashboard-customize"},
        {"confirm-dialog"},
        {"date-picker"},
        {"time-picker"},
        {"login-onboarding"},
        {"progress-dialog"},
        {"accounting-dashboard-customize"},
        {"accounting-choice-dialog"},
        {"accounting-color-palette"},
        {"accounting-permissions-dialog"},
        {"appointments-create-dialog", nullptr, Creates{"/api/timetracking/appointments/create", "Kundentermin Schulz"}},
        {"appointments-edit-dialog"},
        {"appointments-book-dialog"},
        {"fixed-asset-dialog"},
        {"fixed-asset-dialog-new", nullptr, Creates{"/api/accounting/fixed-assets/create", "AV-0042", [](QDialog &d) {
                                                        setText(d, "fixedAssetName", "Kreissäge");
                                                        setText(d, "fixedAssetCost", "1200");
                                                        setText(d, "fixedAssetLife", "60");
                                                    }}},
        {"depreciation-month-picker"},
        {"reconciliation-dialog"},
        {"match-dialog"},
        {"sepa-batch-dialog"},
        {"sepa-item-dialog"},
        {"company-organization-location-dialog"},
        {"company-organization-department-dialog"},
        {"company-organization-delete-dialog"},
        {"company-organization-user-departments"},
        {"company-organization-location-new", nullptr, Creates{"/api/company/locations/create", "Lager Nord"}},
        {"company-organization-department-new", nullptr, Creates{"/api/company/departments/create", "Einkauf"}},
        {"profile-logout-dialog"},
        {"customer-dialog-edit"},
        {"customer-dialog-private", nullptr, Creates{"/api/accounting/customers/create"}},
        {"customer-assign-dialog"},
        {"invoice-preview"},
        {"invoice-preview-failed"},
        {"invoice-finalize-confirm"},
        {"invoice-finalize-progress"},
        {"invoice-finalized-notice"},
        {"invoice-customer-picker"},
        {"invoice-template-picker"},
        {"document-customer-picker"},
        {"journal-entry-dialog-balanced", "entryDate", Creates{}},
        {"journal-entry-dialog-unbalanced", "entryDate"},
        {"opening-balance-dialog-balanced"},
        {"opening-balance-dialog-unbalanced"},
        {"journal-dialog"},
        {"journal-lines-entry"},
        {"ledger-account-dialog", nullptr, Creates{"/api/accounting/ledger-accounts/create", "1810",
                                                   [](QDialog &d) { setText(d, "ledgerAccountName", "Bank Sparkonto"); }}},
        {"currency-dialog"},
        {"cost-center-dialog", nullptr, Creates{"/api/accounting/cost-centers/create", "KST-200", [](QDialog &d) {
                                                    setText(d, "codeNameDialogName", "Werkstatt");
                                                }}},
        {"number-range-dialog", nullptr,
         Creates{"/api/accounting/number-ranges/create", nullptr, [](QDialog &d) { setText(d, "numberRangeDialogSeries", "RE"); }}},
        {"unit-dialog", nullptr, Creates{"/api/accounting/units/create", "m2"}},
        {"product-dialog-de"},
        {"product-dialog-en", nullptr, Creates{"/api/accounting/products/create", "SCHR-M10", [](QDialog &d) {
                                                   setText(d, "productDialogName", "Edelstahlschraube M10");
                                                   setText(d, "productDialogPrice", "0.55");
                                               }}},
        {"messenger-create-group", nullptr, Creates{"/api/messenger/groups/create", "Baustelle Nord", [](QDialog &d) {
                                                        auto *member = d.findChild<QCheckBox *>(u"createGroupMember"_s);
                                                        QVERIFY(member);
                                                        member->setChecked(true);
                                                    }}},
        {"messenger-image-preview"},
        {"share-to-chat-dialog"},
        {"payment-dialog-in", nullptr, Creates{nullptr, nullptr, [](QDialog &d) {
                                                   setText(d, "paymentFee", "");
                                                   setText(d, "paymentAmount", "120.00");
                                               }}},
        {"payment-dialog-out"},
        {"supplier-allocations"},
        {"supplier-allocations-empty"},
        {"bank-transaction-dialog", nullptr,
         Creates{nullptr, nullptr, [](QDialog &d) {
                     choose(d, "bankTransactionAccount", 0);
                     setText(d, "bankTransactionValueDate", "2026-03-02");
                 }}},
        {"payment-account-dialog-bank", nullptr, Creates{nullptr, nullptr, [](QDialog &d) {
                                                             setText(d, "paymentAccountHolder", "Hoffmann Werkstatt GmbH");
                                                             setText(d, "paymentAccountIban", "DE89370400440532013000");
                                                             setText(d, "paymentAccountBic", "COBADEFFXXX");
                                                         }}},
        {"payment-account-dialog-provider", nullptr, Creates{}},
        {"payment-term-dialog", nullptr,
         Creates{nullptr, "14 Tage netto", [](QDialog &d) { setText(d, "paymentTermDaysNet", "14"); }}},
        {"transfer-dialog", nullptr, Creates{"/api/accounting/transfers/create", nullptr, [](QDialog &d) {
                                                 choose(d, "transferFrom", 0);
                                                 choose(d, "transferTo", 1);
                                                 setText(d, "transferAmount", "250.00");
                                             }}},
        {"plantrail-dialog-new-task", "plantrailTaskTitle", Creates{"/api/plantrail/tasks/create", "Fliesen bestellen"}},
        {"plantrail-dialog-quick-edit", "plantrailTaskTitle"},
        {"plantrail-dialog-project", "plantrailNameField", Creates{"/api/plantrail/projects/create", "Badsanierung",
                                                                   [](QDialog &d) { choose(d, nullptr, 0); }}},
        {"plantrail-dialog-space", "plantrailNameField", Creates{"/api/plantrail/spaces/create", "Montage"}},
        {"plantrail-dialog-edit-space", "plantrailNameField"},
        {"plantrail-dialog-delete-space"},
        {"plantrail-dialog-column", "plantrailNameField", Creates{"/api/plantrail/columns/create", "Abnahme"}},
        {"plantrail-rename-column", "plantrailNameField"},
        {"plantrail-delete-column"},
        {"plantrail-archive-task"},
        {"plantrail-attachment-remove"},
        {"plantrail-attachment-preview"},
        {"plantrail-customize-dialog"},
        {"plantrail-dialog-members"},
        {"plantrail-dialog-edit-project"},
        {"plantrail-gantt-dependencies-dialog"},
        {"price-list-dialog", nullptr, Creates{"/api/accounting/price-lists/create", "Grosskunden"}},
        {"price-list-item-dialog", nullptr,
         Creates{nullptr, nullptr, [](QDialog &d) { setText(d, "priceListItemUnitCode", "h"); }}},
        {"recurring-invoice-dialog"},
        {"recurring-invoice-runs"},
        {"supplier-dialog"},
        {"purchase-line-dialog"},
        {"app-settings-recorder", "hotKeyRecorder", std::nullopt, true},
        {"close-to-tray-hint"},
        {"shift-filter-selected"},
        {"shift-filter-all"},
        {"shift-edit-dialog"},
        {"shift-create-dialog", nullptr, Creates{"/api/timetracking/appointment", "Nachtschicht"}},
        {"shift-user-picker"},
        {"admin-member-dialog"},
        {"admin-department-dialog"},
        {"admin-department-new", nullptr, Creates{"/api/timetracking/departments/create", "Lager"}},
        {.screen = "admin-department-deleting", .dialog = "departmentDeleteProgress"},
        {"admin-reopen-month-dialog"},
        {"admin-close-month-dialog"},
        {"admin-gps-dialog"},
        {"admin-gps-picker"},
        {"bookings-entry-dialog"},
        {"bookings-export-dialog"},
        {"bookings-export-dialog-member"},
        {"bookings-export-user-selection"},
        {"bookings-clock-in-dialog"},
        {"timetracking-loading-dialog"},
        {"vacation-team-calendar"},
        {"vacation-decide-dialog"},
        {"vacation-edit-dialog"},
        {.screen = "vacation-deleted-notice", .dialog = "vacationNoticeDialog"},
        {.screen = "vacation-request-notice", .dialog = "vacationNoticeDialog"},
        {"vacation-team-calendar-day"},
        {"vat-tax-rate-dialog"},
        {"vat-tax-code-dialog", nullptr, Creates{"/api/accounting/tax-codes/create", "USt16",
                                                 [](QDialog &d) {
                                                     setText(d, "taxCodeName", "Umsatzsteuer 16 %");
                                                     choose(d, "taxCodeRate", 0);
                                                 }}},
        {"vat-return-submit-dialog"},
        {"vat-tax-period-dialog", nullptr, Creates{"/api/accounting/tax-periods/create", nullptr, [](QDialog &d) {
                                                   setText(d, "taxPeriodYear", "2027");
                                                   setText(d, "taxPeriodNo", "1");
                                               }}},
        {"vat-return-generate-dialog"},
        {"vat-return-details"},
    };
    return screens;
}

/// The class of `object` with its namespaces, so that two classes of one name in different
/// modules are told apart; the program's own namespace left out.
QString qualifiedClassName(const QObject &object)
{
    const char *mangled = typeid(object).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    if (name.startsWith(QLatin1String("palvero::")))
        name.remove(0, 9);
    return name;
}

/// The class name alone, as the program's sources declare it.
QString bareName(const QString &qualified)
{
    const qsizetype at = qualified.lastIndexOf(QLatin1String("::"));
    return at < 0 ? qualified : qualified.mid(at + 2);
}

QString className(const QObject &object)
{
    return bareName(qualifiedClassName(object));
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

/// Presses Tab (or Shift+Tab for Backtab) in `widget` and gives where the focus went. A date or
/// time field takes Tab from one of its parts to the next first: it counts as one stop.
QWidget *pressTab(QWidget *widget, Qt::Key key)
{
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::keyClick(widget, key, modifiers);
    if (auto *parts = qobject_cast<QDateTimeEdit *>(widget)) {
        for (int part = 1; part < parts->sectionCount() && QApplication::focusWidget() == widget; ++part)
            QTest::keyClick(widget, key, modifiers);
    }
    return QApplication::focusWidget();
}

/// Where `widget` stands in `dialog` as read against `other`: a scroll area around it that is
/// not around `other` stands for it, and within a scroll area around both the unscrolled
/// content is the frame.
QRect readingBox(const QWidget *widget, const QWidget *other, const QDialog &dialog)
{
    const QWidget *stand = widget;
    const QWidget *frame = &dialog;
    for (const QWidget *up = widget->parentWidget(); up && up != &dialog; up = up->parentWidget()) {
        auto *area = qobject_cast<const QScrollArea *>(up);
        if (!area)
            continue;
        if (!area->isAncestorOf(other)) {
            stand = area;
        } else if (frame == &dialog && area->widget()) {
            frame = area->widget();
        }
    }
    return QRect(stand->mapTo(frame, QPoint()), stand->size());
}

/// Whether `a` comes before `b` when `dialog` is read: in an earlier row, or left of it in one.
bool readsBefore(const QWidget *a, const QWidget *b, const QDialog &dialog)
{
    const QRect first = readingBox(a, b, dialog);
    const QRect second = readingBox(b, a, dialog);
    if (std::abs(first.top() - second.top()) <= std::min(first.height(), second.height()) / 2)
        return first.left() < second.left();
    return first.top() < second.top();
}

/// The visible texts of `dialog`, to tell why it did not do what a row expects.
QString shownTexts(const QDialog &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&dialog) && !label->text().trimmed().isEmpty())
            texts << label->text().simplified();
    }
    return texts.join(u" | ").left(600);
}

/// The dialog of the topmost shown barrier over `window`; only the one named `name` when given.
QDialog *shownDialog(QWidget &window, const char *name = nullptr)
{
    const QList<DialogHost *> hosts = window.findChildren<DialogHost *>(Qt::FindDirectChildrenOnly);
    for (DialogHost *host : hosts) {
        if (host->isVisible() && host->isTopmostBarrier() && host->dialog() && host->dialog()->isVisible())
            return !name || host->dialog()->objectName() == QLatin1String(name) ? host->dialog() : nullptr;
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

    QTRY_VERIFY_WITH_TIMEOUT(shownDialog(*window, row.dialog), 20000);
    QPointer<QDialog> dialog = shownDialog(*window, row.dialog);
    // The keyboard is at the window: one a screen's page left inactive (the project pages of
    // Plantrail do, offscreen) is activated again, and its focus comes back where it was.
    if (QApplication::activeWindow() != window.get()) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    const QString name = className(*dialog);
    _met.insert(qualifiedClassName(*dialog));
    bool accepted = false;
    connect(dialog, &QDialog::accepted, this, [&accepted] { accepted = true; });

    // Opening: on the named field, else on the first input in the Tab order (a button only when
    // the dialog has no input at all).
    QList<QWidget *> stops;
    QWidget *firstInput = nullptr;
    for (QWidget *widget = dialog->nextInFocusChain(); widget != dialog; widget = widget->nextInFocusChain()) {
        if (!dialog->isAncestorOf(widget) || !isTabStop(widget, *dialog) || !(isInput(widget) || isButton(widget)))
            continue;
        stops << focusOwner(widget);
        if (isInput(widget) && (!firstInput || readsBefore(focusOwner(widget), firstInput, *dialog)))
            firstInput = focusOwner(widget);
    }
    // One with nothing to stop at (busy, its buttons off) holds the focus itself.
    QWidget *opened = QApplication::focusWidget();
    const auto inside = [&dialog, &stops](const QWidget *widget) {
        return widget && (dialog->isAncestorOf(widget) || (stops.isEmpty() && widget == dialog));
    };
    QStringList shownWindows;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            shownWindows << describe(top);
    }
    QVERIFY2(inside(opened), qPrintable(QStringLiteral("%1 opens with the focus on %2 (the active window: %3, of %4)")
                                            .arg(name, describe(opened), describe(QApplication::activeWindow()),
                                                 shownWindows.join(u", "))));
    if (row.focus) {
        QVERIFY2(opened->objectName() == QLatin1String(row.focus),
                 qPrintable(QStringLiteral("%1 opens on %2, not on \"%3\"").arg(name, describe(opened), QLatin1String(row.focus))));
    } else if (firstInput) {
        QVERIFY2(focusOwner(opened) == firstInput,
                 qPrintable(QStringLiteral("%1 opens on %2, not on its first input %3")
                                .arg(name, describe(opened), describe(firstInput))));
    }

    if (row.takesEveryKey) {
        // Its one stop: every other control is for the mouse; Tab is a key it takes, like any.
        for (QWidget *stop : std::as_const(stops)) {
            QVERIFY2(stop == opened, qPrintable(QStringLiteral("%1: %2 is a stop beside the field that takes every key")
                                                    .arg(name, describe(stop))));
        }
        QTest::keyClick(opened, Qt::Key_Tab);
        QTRY_VERIFY2_WITH_TIMEOUT(accepted, qPrintable(QStringLiteral("%1: Tab in %2 is not taken").arg(name, describe(opened))),
                                  20000);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }

    // Tab: one ring through every stop, inside the dialog; Shift+Tab the same ring backwards.
    QList<QWidget *> ring{QApplication::focusWidget()};
    for (int presses = 0; presses <= 2 * stops.size() + 2; ++presses) {
        QWidget *before = QApplication::focusWidget();
        QWidget *now = pressTab(before, Qt::Key_Tab);
        QVERIFY2(inside(now),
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
    // Reading order: a stop never lies above the row of the one before, but once, where the
    // ring wraps.
    int wraps = 0;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const QWidget *from = ring.at(i);
        const QWidget *to = ring.at((i + 1) % ring.size());
        if (readingBox(to, from, *dialog).bottom() < readingBox(from, to, *dialog).top())
            ++wraps;
        QVERIFY2(wraps <= 1, qPrintable(QStringLiteral("%1: Tab goes up from %2 to %3 before the ring wraps")
                                            .arg(name, describe(from), describe(to))));
    }
    QList<QWidget *> back{ring.first()};
    for (int i = 1; i < ring.size(); ++i) {
        QWidget *before = QApplication::focusWidget();
        QWidget *now = pressTab(before, Qt::Key_Backtab);
        QVERIFY2(inside(now), qPrintable(QStringLiteral("%1: Shift+Tab from %2 leaves the dialog for %3")
                                                                  .arg(name, describe(before), describe(now))));
        back << now;
    }
    std::reverse(back.begin() + 1, back.end());
    QVERIFY2(back == ring, qPrintable(QStringLiteral("%1: Shift+Tab does not walk the Tab order backwards").arg(name)));

    auto *host = qobject_cast<DialogHost *>(dialog->parentWidget());
    if (row.creates) {
        // Filled in, the way a user does it: the field it opens on typed, then Enter in it.
        QWidget *first = isInput(opened) ? opened : firstInput;
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        if (row.creates->typed) {
            if (auto *line = qobject_cast<QLineEdit *>(first))
                line->selectAll();
            else
                QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(first, QString::fromUtf8(row.creates->typed));
        }
        if (row.creates->fill)
            row.creates->fill(*dialog);
        QVERIFY2(QApplication::focusWidget() == first,
                 qPrintable(QStringLiteral("%1: filling in moved the focus to %2").arg(name, describe(QApplication::focusWidget()))));
        QTest::keyClick(first, Qt::Key_Return);
        auto *server = window->findChild<screenshot::RecordingServer *>();
        const QByteArray path = row.creates->path ? QByteArray(row.creates->path) : QByteArray();
        if (path.isEmpty()) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                accepted, qPrintable(QStringLiteral("%1: Enter does not create; it shows %2").arg(name, dialog ? shownTexts(*dialog) : QString())),
                20000);
        } else {
            QVERIFY(server);
            QTRY_VERIFY2_WITH_TIMEOUT(
                std::any_of(server->requested().begin(), server->requested().end(),
                            [&](const QByteArray &target) { return target.startsWith(path); }),
                qPrintable(QStringLiteral("%1: Enter does not call %2, only %3; it shows %4")
                               .arg(name, QString::fromLatin1(path), QString::fromLatin1(server->requested().join(", ")),
                                    dialog ? shownTexts(*dialog) : QString())),
                20000);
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
    // Classes of one name in different modules: each of them must be opened.
    QHash<QString, int> declared;
    for (const auto &[name, base] : test::classBases()) {
        baseOf.insert(name, base);
        ++declared[name];
    }
    auto isDialog = [&](QString name) {
        for (int depth = 0; depth < 16 && baseOf.contains(name); ++depth) {
            name = baseOf.value(name);
            if (name == QLatin1String("QDialog"))
                return true;
        }
        return false;
    };
    // A class counts as opened when it or a class derived from it was; the namespaces tell
    // apart the classes that share a name.
    QHash<QString, QSet<QString>> opened;
    for (const QString &qualified : std::as_const(_met)) {
        opened[bareName(qualified)].insert(qualified);
        QString name = baseOf.value(bareName(qualified));
        for (int depth = 0; depth < 16 && !name.isEmpty(); ++depth) {
            opened[name].insert(name);
            name = baseOf.value(name);
        }
    }
    QStringList missing;
    for (auto it = declared.cbegin(); it != declared.cend(); ++it) {
        if (!isDialog(it.key()))
            continue;
        const qsizetype reached = opened.value(it.key()).size();
        if (reached < it.value()) {
            missing << (it.value() > 1 ? QStringLiteral("%1 (%2 of %3 opened: %4)")
                                             .arg(it.key())
                                             .arg(reached)
                                             .arg(it.value())
                                             .arg(QStringList(opened.value(it.key()).values()).join(u", "))
                                       : it.key());
        }
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no screen opens %1").arg(missing.join(QLatin1String(", ")))));
}

} // namespace tst_dialog_keyboard_sweep

QTEST_MAIN(tst_dialog_keyboard_sweep::TstDialogKeyboardSweep)
#include "tst_dialog_keyboard_sweep.moc"
