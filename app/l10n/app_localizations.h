#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>

namespace palvero {

class LoginLocalizations;

/// The application's texts in one language. A constant text is a getter; a parametrised text
/// takes a key and answers the row of its table, or the table's fallback when no key matches
/// exactly (letter case matters). Implementations hold no state.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    /// "de" or "en".
    virtual QString localeName() const = 0;

    /// Label of a status value; fallback: the key.
    virtual QString statusValue(const QString &status) const = 0;
    /// Title of the editor of a sales document type; fallback: the generic editor title.
    virtual QString accountingDocumentEditorTitle(const QString &type) const = 0;
    /// Label of the action creating a sales document type; fallback: the generic label.
    virtual QString accountingNewDocument(const QString &type) const = 0;
    /// Heading of an accounting sidebar section; fallback: the key.
    virtual QString accountingSectionTitle(const QString &section) const = 0;
    /// Label of an accounting sidebar item and title of its page; fallback: the key.
    virtual QString accountingItemTitle(const QString &item) const = 0;
    /// The table of the sign-in and the login page.
    virtual const LoginLocalizations &login() const = 0;

    // The app shell. It speaks German in both languages; the profile cluster's tooltips are
    // English in both.
    /// The back control and the back arrow.
    virtual QString shellBack() const = 0;
    /// The default-company star.
    virtual QString shellSetDefaultCompany() const = 0;
    virtual QString shellProfile() const = 0;
    virtual QString shellCompanySettings() const = 0;
    virtual QString shellSettings() const = 0;
    /// The notice of a page whose area is not built yet.
    virtual QString shellAreaNotAvailable() const = 0;
    /// The share button and its menu entry.
    virtual QString shellShare() const = 0;
    virtual QString shellCopyUrl() const = 0;
    virtual QString shellUrlCopied() const = 0;
    /// "Remember me" was on but the token could not be kept for the next start.
    virtual QString shellRememberMeFailed() const = 0;
    /// The company selector without a named company.
    virtual QString shellChooseCompany() const = 0;
    virtual QString shellSearchCompany() const = 0;
    virtual QString shellNoCompanyFound() const = 0;
    virtual QString shellDefaultCompanySet() const = 0;
    virtual QString shellDefaultCompanyFailed() const = 0;

    // Home dashboard: the tiles speak English and the customise dialog German, in both languages.
    /// Heading of the home dashboard.
    virtual QString dashboardTitle() const = 0;
    /// Tooltip of the customise button and title of its dialog.
    virtual QString dashboardCustomize() const = 0;
    virtual QString dashboardCustomizeHint() const = 0;
    virtual QString dashboardCustomizeDefaults() const = 0;
    virtual QString dashboardCustomizeCancel() const = 0;
    virtual QString dashboardCustomizeSave() const = 0;
    /// Tooltip of a tile's drag handle.
    virtual QString dashboardTileDragHint() const = 0;
    /// Title of a tile by its id ("members", "company_info", "my_profile", "clock", "welcome");
    /// fallback: the id.
    virtual QString dashboardTileTitle(const QString &id) const = 0;
    /// Stands for a value a tile does not have.
    virtual QString dashboardMissingValue() const = 0;
    virtual QString dashboardWelcomeBack() const = 0;
    virtual QString dashboardWelcomeText(const QString &workspace) const = 0;
    /// The welcome text's workspace without a company name.
    virtual QString dashboardYourWorkspace() const = 0;
    virtual QString dashboardTips() const = 0;
    virtual QString dashboardTipsMessage() const = 0;
    virtual QString dashboardLocalTime() const = 0;
    virtual QString dashboardProfileRole(const QString &role) const = 0;
    virtual QString dashboardProfileCompany(const QString &company) const = 0;
    virtual QString dashboardProfileManage() const = 0;
    virtual QString dashboardProfileManageMessage() const = 0;
    virtual QString dashboardCompanyAddress() const = 0;
    virtual QString dashboardCompanyEmail() const = 0;
    virtual QString dashboardCompanyPhone() const = 0;
    virtual QString dashboardCompanyVat() const = 0;
    virtual QString dashboardCompanyTaxId() const = 0;
    virtual QString dashboardCompanyId(const QString &id) const = 0;
    virtual QString dashboardMemberRoleCounts(qsizetype owners, qsizetype admins, qsizetype users) const = 0;
    virtual QString dashboardPresenceLoading() const = 0;
    virtual QString dashboardNoOtherMembers() const = 0;
    /// In place of "No other members" when the company's member list could not be loaded.
    virtual QString dashboardMembersUnavailable() const = 0;
    /// Title of a members section: the label of the presence group ("online", "away", "dnd",
    /// "offline", "unknown"; the key itself for another) and the count.
    virtual QString dashboardPresenceSection(const QString &group, qsizetype count) const = 0;
    /// Name of a member without names and e-mail.
    virtual QString dashboardUnknownMember() const = 0;
    virtual QString dashboardRoleOwner() const = 0;
    virtual QString dashboardRoleAdmin() const = 0;

    // In-app link labels.
    /// Label of an in-app place in a link ("activity", "bookings", ..., "settings", "profile");
    /// fallback: the key.
    virtual QString palveroLinkPlace(const QString &place) const = 0;

protected:
    AppLocalizations() = default;
    AppLocalizations(const AppLocalizations &) = default;
    AppLocalizations &operator=(const AppLocalizations &) = default;
};

/// The supported languages in their order of preference: "de", "en".
QStringList supportedAppLanguages();

/// The implementation of the locale's language ("de" or "en"; country and script are ignored).
/// Throws std::invalid_argument naming the locale for any other language.
const AppLocalizations &lookupAppLocalizations(const QLocale &locale);

/// The supported language for the setting's locale: its own when "de" or "en", else the first
/// supported one (German), as for an empty or foreign code in the preferences file.
QLocale resolveAppLocale(const QLocale &requested);

/// The loader of the texts: supports "de" and "en", loads at once, and never reloads for a
/// new loader object (only a change of language loads texts again).
class AppLocalizationsDelegate final {
public:
    bool isSupported(const QLocale &locale) const;
    const AppLocalizations &load(const QLocale &locale) const { return lookupAppLocalizations(locale); }
    bool shouldReload(const AppLocalizationsDelegate &) const { return false; }
};

} // namespace palvero
