/*
 * Supplies the list of named screens the screenshot tool takes pictures of. An entry's build
 * function fills an empty window with widgets, and its optional afterShow function sets the focus
 * or opens an overlay once the window is visible. The theme page doubles as the backdrop for the
 * toast, veil, dialog and picker entries, while the login builders put filled-in view models
 * behind real login widgets. The page widgets end up as children of the window, so deleting the
 * window frees them. The lists of the feature areas are appended to the entries written here.
 */
#include "tools/screenshot/screenshot_screens.h"
#include "tools/screenshot/company_organization_screens.h"
#include "tools/screenshot/company_settings_screens.h"
#include "tools/screenshot/customers_screens.h"
#include "tools/screenshot/invoice_actions_screens.h"
#include "tools/screenshot/invoices_screens.h"
#include "tools/screenshot/journal_entries_screens.h"
#include "tools/screenshot/ledger_books_screens.h"
#include "tools/screenshot/ledger_lists_screens.h"
#include "tools/screenshot/settings_screens.h"
#include "tools/screenshot/shift_planning_screens.h"
#include "tools/screenshot/quick_punch_screens.h"
#include "tools/screenshot/accounting_dashboard_screens.h"
#include "tools/screenshot/appointments_screens.h"
#include "tools/screenshot/asset_screens.h"
#include "tools/screenshot/banking_screens.h"
#include "tools/screenshot/master_data_screens.h"
#include "tools/screenshot/messenger_screens.h"
#include "tools/screenshot/payment_flows_screens.h"
#include "tools/screenshot/payments_screens.h"
#include "tools/screenshot/plantrail_screens.h"
#include "tools/screenshot/price_lists_screens.h"
#include "tools/screenshot/purchasing_screens.h"
#include "tools/screenshot/report_screens.h"
#include "tools/screenshot/shell_screen.h"
#include "tools/screenshot/timetracking_bookings_screens.h"
#include "tools/screenshot/timetracking_screens.h"
#include "tools/screenshot/timetracking_admin_screens.h"
#include "tools/screenshot/vacation_screens.h"
#include "tools/screenshot/vat_taxes_screens.h"

#include "global/app_theme.h"
#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/busy_veil.h"
#include "toolkit/confirm_dialog.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/time_picker_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/progress_dialog.h"
#include "toolkit/spinner.h"
#include "toolkit/toast.h"
#include "api/auth/auth_api.h"
#include "api/company/company_api.h"
#include "global/session_state.h"
#include "viewmodels/login/desktop_login_coordinator_view_model.h"
#include "viewmodels/login/login_view_model.h"
#include "viewmodels/update/desktop_update_view_model.h"
#include "views/desktop/login/desktop_login_screen.h"
#include "views/desktop/login/desktop_login_scope.h"
#include "views/desktop/login/mandatory_onboarding_dialog.h"
#include "toolkit/full_screen_blocking_dialog.h"
#include "views/common/application_theme.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::screenshot {

namespace {

// Creates a label without a parent; the layout it is added to hands it over to the window. The
// role goes into the dynamic property "styleRole", which style sheet rules can select on.
QLabel *label(const QString &text, const char *role = nullptr)
{
    auto *l = new QLabel(text);
    // Without a role the property stays unset, so the label keeps the plain text style, as the
    // body text of the theme page does. The property is set before the label is first shown, so
    // the style sees it on its first pass and no repolish is needed.
    if (role)
        l->setProperty("styleRole", QString::fromLatin1(role));
    return l;
}

// Like label(), returns a widget without a parent, so the caller has to add it to a layout or it
// leaks.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// A page with every styled element of the theme: app bar, card, texts, fields, buttons,
// divider, list tiles and a spinner.
void buildThemePage(EngineContext &context, QWidget &window)
{
    // Just the page title and the status names come from the localisations and follow the chosen
    // language. The other texts are literals and look the same in every language.
    const AppLocalizations &texts = context.localizations();
    auto *root = new QVBoxLayout(&window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *appBar = new QWidget;
    appBar->setProperty("styleRole", QStringLiteral("appBar"));
    // Has Qt paint the background of this bare QWidget through the style, so that a style sheet
    // rule for the role can fill the bar.
    appBar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(16, 12, 16, 12);
    barLayout->addWidget(label(texts.accountingItemTitle(QStringLiteral("invoices")), "appBarTitle"));
    barLayout->addStretch();
    auto *barAction = new QPushButton(QStringLiteral("Text button"));
    barAction->setFlat(true);
    barLayout->addWidget(barAction);
    root->addWidget(appBar);
    root->addWidget(divider());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    // The stretch of 1 gives the body the height that the bar and the divider leave over.
    root->addLayout(body, 1);

    auto *card = new QFrame;
    card->setProperty("styleRole", QStringLiteral("card"));
    // Reads the theme that is current while the page is built, so the theme has to be chosen
    // before this builder runs.
    applyCardElevation(card, context.theme().current());
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(label(QStringLiteral("Large title"), "titleLarge"));
    cardLayout->addWidget(label(QStringLiteral("Body text in the theme's medium body style.")));
    cardLayout->addWidget(label(QStringLiteral("E-Mail"), "inputLabel"));
    auto *email = new QLineEdit;
    email->setPlaceholderText(QStringLiteral("name@example.com"));
    cardLayout->addWidget(email);
    auto *password = new QLineEdit(QStringLiteral("secret"));
    password->setEchoMode(QLineEdit::Password);
    // focusField() looks the field up by this name, so the two strings must stay equal.
    password->setObjectName(QStringLiteral("focusedField"));
    cardLayout->addWidget(password);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // A flat button next to a normal and a disabled one puts the three button looks in one row.
    cancel->setFlat(true);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    buttons->addWidget(new QPushButton(QStringLiteral("Anmelden")));
    buttons->addWidget(disabled);
    buttons->addWidget(cancel);
    buttons->addStretch();
    cardLayout->addLayout(buttons);
    // Takes up the spare height, so the fields and buttons stay together at the top of the card.
    cardLayout->addStretch();
    // Card and side column share the width 3 to 2: of 1000 free pixels the card gets about 600 and
    // the column 400, as far as their minimum sizes allow.
    body->addWidget(card, 3);

    auto *side = new QVBoxLayout;
    auto *list = new QListWidget;
    // The raw status keys go through statusValue(), so the list shows the translated names and not
    // these strings.
    for (const char *status : {"open", "paid", "overdue", "canceled"})
        list->addItem(texts.statusValue(QString::fromLatin1(status)));
    side->addWidget(list, 1);
    auto *tile = new QWidget;
    tile->setProperty("styleRole", QStringLiteral("listTile"));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->addWidget(label(QStringLiteral("List tile title"), "listTileTitle"));
    tileLayout->addWidget(label(QStringLiteral("Subtitle in on-surface variant"), "listTileSubtitle"));
    side->addWidget(tile);
    side->addWidget(divider());
    side->addWidget(new Spinner, 0, Qt::AlignHCenter);
    // The side layout has no parent until this call. Adding it to the body is what makes the
    // widgets collected in it children of the window.
    body->addLayout(side, 2);
}

// Runs as an afterShow step, since the focus look can be pictured only in a window that is on
// screen. It does nothing when the page has no field of that name. Of the entries built on the
// theme page, just "theme" uses it; the others bring their own afterShow.
void focusField(EngineContext &, QWidget &window)
{
    if (auto *field = window.findChild<QLineEdit *>(QStringLiteral("focusedField")))
        field->setFocus();
}

// The login page once the update check has found nothing, with the form filled in.
void buildLoginPage(EngineContext &context, QWidget &window)
{
    // Cuts the wait before the update check to 10 ms, so that the login form is there by the time
    // the picture is taken. The other timings keep their defaults.
    DesktopLoginScope::Timing timing;
    timing.updateCheckDelay = std::chrono::milliseconds(10);
    // The window is the parent, which also lets buildOnboardingPage() find the scope again with
    // findChild().
    auto *scope = new DesktopLoginScope(context, StartupFlags{}, timing, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);
    // The texts are set on the view model's controllers and not on the input widgets, so this
    // builder needs to know nothing about the widgets inside the scope.
    scope->loginViewModel().emailController.setValue(QStringLiteral("max.mustermann@example.com"));
    scope->loginViewModel().passwordController.setValue(QStringLiteral("geheim123"));
}

/// The update state of a check or download, set by hand.
class ShownUpdateState final : public DesktopUpdateViewModel {
public:
    // The first two base arguments stay empty because the state shown comes from setProgress() and
    // not from a real check. The using-declaration below makes that base method callable from
    // buildLoginUpdatePage().
    explicit ShownUpdateState(QObject *parent) : DesktopUpdateViewModel({}, {}, kCheckDelay, parent) {}
    using DesktopUpdateViewModel::setProgress;
};

// The login screen while the update view model checks (no bytes) or downloads (bytes of a total).
void buildLoginUpdatePage(EngineContext &context, QWidget &window, qint64 received, std::optional<qint64> total)
{
    auto *update = new ShownUpdateState(&window);
    // The first two flags are the same for both pictures. What tells them apart is the byte count
    // and the total: 0 and no total for the check, 37 MiB of 88 MiB for the download.
    update->setProgress(true, false, received, total);
    // The designated initialisers must stay in the order in which Services declares its members,
    // or the code does not compile. No push service is passed, so that pointer is null.
    auto *login = new LoginViewModel(LoginViewModel::Services{
        .auth = AuthApi(context.api()),
        .companies = CompanyApi(context.api()),
        .settings = context.settings(),
        .token = context.token(),
        .database = context.databaseProvider(),
        .ws = context.ws(),
        .log = context.log(),
        .texts = context.localizationScope(),
        .push = nullptr,
    });
    // The view model is created without a parent, so it is given to the window here; otherwise
    // nothing would delete it.
    login->setParent(&window);
    login->emailController.setValue(QStringLiteral("max.mustermann@example.com"));
    login->passwordController.setValue(QStringLiteral("geheim123"));
    // The coordinator is handed the login and update view models made above, so both must exist
    // first. All three are children of the window and stay alive while the page is shown.
    auto *coordinator = new DesktopLoginCoordinatorViewModel(
        {}, *login, context.session(), StartupFlags{}, *update,
        {context.settings(), context.ws(), context.token(), context.log()}, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopLoginScreen(context, *coordinator, &window));
}

// The login page of a first sign-in with the mandatory onboarding over it.
void buildOnboardingPage(EngineContext &context, QWidget &window)
{
    // The login page has to come first: it creates the scope that is looked up next, and the
    // dialog works on the login view model of that same scope. This is also why the lookup result
    // is used without a null check.
    buildLoginPage(context, window);
    auto *scope = window.findChild<DesktopLoginScope *>();
    auto *content = new MandatoryOnboardingDialog(context, scope->loginViewModel());
    FullScreenBlockingDialog::open(&window, new FullScreenBlockingDialog(content, QStringLiteral("blocking")));
}

} // namespace

// Puts the entries written here first and the feature lists after them, in the order of the
// additions. Entries with {} in the last place carry an empty std::function, which throws when
// called, so a caller has to test afterShow first. The entries here leave settleMs at 0 and so use
// the tool's default.
QList<Screen> screens()
{
    return QList<Screen>{
        {QStringLiteral("theme"), buildThemePage, focusField},
        {QStringLiteral("shell"), buildShellScreen, {}},
        {QStringLiteral("shell-company-menu"), buildShellManyCompaniesScreen, openCompanyMenu},
        {QStringLiteral("shell-no-company"), buildShellWithoutCompanyScreen, {}},
        {QStringLiteral("dashboard-customize"), buildShellScreen, openDashboardCustomizeDialog},
        {QStringLiteral("toast"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             // The toast stays for a minute, not for the four seconds its text mentions, so that
             // it cannot vanish before the picture is taken.
             showSnack(&window, QStringLiteral("Changes saved. This message disappears after four seconds."),
                       std::chrono::minutes(1));
         }},
        {QStringLiteral("busy-veil"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             // The veil is a child of the window, which deletes it. It is never set back to idle,
             // so it is still up for the picture.
             auto *veil = new BusyVeil(&window, QStringLiteral("Loading companies…"));
             veil->setBusy(true);
         }},
        {QStringLiteral("confirm-dialog"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             auto *dialog = new ConfirmDialog(QStringLiteral("Delete entry?"),
                                              QStringLiteral("The time entry of today is removed for good."),
                                              QStringLiteral("Delete"), QStringLiteral("Cancel"));
             DialogHost::open(&window, dialog, true);
         }},
        {QStringLiteral("date-picker"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             // Fixed dates instead of today keep the input the same from run to run. 9 March 2026
             // lies between the other two dates, the first and last day of that year.
             auto *dialog = new DatePickerDialog(QDate(2026, 3, 9), QDate(2026, 1, 1), QDate(2026, 12, 31),
                                                 QStringLiteral("OK"), QStringLiteral("Cancel"));
             DialogHost::open(&window, dialog, true);
         }},
        {QStringLiteral("time-picker"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             // A fixed time of 07:45, for the same reason as the fixed dates of the date picker.
             DialogHost::open(&window, new TimePickerDialog(QTime(7, 45), QStringLiteral("OK"), QStringLiteral("Cancel")),
                              true);
         }},
        {QStringLiteral("login"), buildLoginPage, {}},
        {QStringLiteral("login-onboarding"), buildOnboardingPage, {}},
        {QStringLiteral("login-update-checking"),
         [](EngineContext &context, QWidget &window) { buildLoginUpdatePage(context, window, 0, std::nullopt); }, {}},
        {QStringLiteral("login-update-downloading"),
         [](EngineContext &context, QWidget &window) {
             // Shifting left by 20 multiplies by 1,048,576, so this is 38,797,312 of 92,274,688
             // bytes, about 42 percent. Both values still fit into an int before they are widened
             // to qint64.
             buildLoginUpdatePage(context, window, 37 << 20, std::optional<qint64>(88 << 20));
         },
         {}},
        {QStringLiteral("progress-dialog"), buildThemePage,
         [](EngineContext &, QWidget &window) {
             // Nothing here closes the dialog again, so it stays over the page while the picture
             // is taken.
             ProgressDialog::showOver(&window, QStringLiteral("Installing mandatory update…"));
         }},
    } + accountingDashboardScreens()
           + appointmentsScreens()
           + assetScreens()
           + bankingScreens()
           + companyOrganizationScreens()
           + companySettingsScreens()
           + customersScreens()
           + invoiceActionsScreens()
           + invoicesScreens()
           + journalEntriesScreens()
           + ledgerBooksScreens()
           + ledgerListsScreens()
           + masterDataScreens()
           + messengerScreens()
           + paymentFlowsScreens()
           + paymentsScreens()
           + plantrailScreens()
           + priceListsScreens()
           + purchasingScreens()
           + quickPunchScreens()
           + reportScreens()
           + settingsScreens()
           + shiftPlanningScreens()
           + timetrackingAdminScreens()
           + timetrackingBookingsScreens()
           + timetrackingScreens()
           + vacationScreens()
           + vatTaxesScreens();
}

} // namespace palvero::screenshot
