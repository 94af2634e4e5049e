/*
 * Declares the English implementation of the application's text interface, where a text is a const
 * method that returns a QString. Callers work through a const AppLocalizations reference, such as
 * the one LocalizationScope hands out, so a language switch means asking another object while the
 * calling code stays the same. The class declares no data members, and a text that varies takes
 * its variable parts as arguments at the call. Because of `override`, the build fails if a
 * signature here drifts from the base class.
 */
#pragma once

#include "l10n/app_localizations.h"

namespace palvero {

/// The English texts.
class AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override;
    // The argument is an open string rather than an enum, so the compiler can't check that a value
    // has a text. An implementation needs an answer for unknown strings as well.
    QString statusValue(const QString &status) const override;
    QString accountingDocumentEditorTitle(const QString &type) const override;
    QString accountingNewDocument(const QString &type) const override;
    QString accountingSectionTitle(const QString &section) const override;
    QString accountingItemTitle(const QString &item) const override;

    QString shellBack() const override;
    QString shellSetDefaultCompany() const override;
    QString shellProfile() const override;
    QString shellCompanySettings() const override;
    QString shellSettings() const override;
    QString shellAreaNotAvailable() const override;
    QString shellShare() const override;
    QString shellCopyUrl() const override;
    QString shellUrlCopied() const override;
    QString shellRememberMeFailed() const override;
    QString shellChooseCompany() const override;
    QString shellSearchCompany() const override;
    QString shellNoCompanyFound() const override;
    QString shellDefaultCompanySet() const override;
    QString shellDefaultCompanyFailed() const override;
    // Hands out a whole second table by reference instead of a text. The object behind it must
    // outlive the call, which a namespace-level constant such as the one from
    // loginLocalizationsEn() does.
    const LoginLocalizations &login() const override;
    QString dashboardTitle() const override;
    QString dashboardCustomize() const override;
    QString dashboardCustomizeHint() const override;
    QString dashboardCustomizeDefaults() const override;
    QString dashboardCustomizeCancel() const override;
    QString dashboardCustomizeSave() const override;
    QString dashboardTileDragHint() const override;
    QString dashboardTileTitle(const QString &id) const override;
    QString dashboardMissingValue() const override;
    QString dashboardWelcomeBack() const override;
    QString dashboardWelcomeText(const QString &workspace) const override;
    QString dashboardYourWorkspace() const override;
    QString dashboardTips() const override;
    QString dashboardTipsMessage() const override;
    QString dashboardLocalTime() const override;
    QString dashboardProfileRole(const QString &role) const override;
    QString dashboardProfileCompany(const QString &company) const override;
    QString dashboardProfileManage() const override;
    QString dashboardProfileManageMessage() const override;
    QString dashboardCompanyAddress() const override;
    QString dashboardCompanyEmail() const override;
    QString dashboardCompanyPhone() const override;
    QString dashboardCompanyVat() const override;
    QString dashboardCompanyTaxId() const override;
    QString dashboardCompanyId(const QString &id) const override;
    // The three counts share one type, so swapped arguments still compile; keep the order owners,
    // admins, users.
    QString dashboardMemberRoleCounts(qsizetype owners, qsizetype admins, qsizetype users) const override;
    QString dashboardPresenceLoading() const override;
    QString dashboardNoOtherMembers() const override;
    QString dashboardMembersUnavailable() const override;
    QString dashboardPresenceSection(const QString &group, qsizetype count) const override;
    QString dashboardUnknownMember() const override;
    QString dashboardRoleOwner() const override;
    QString dashboardRoleAdmin() const override;
    QString palveroLinkPlace(const QString &place) const override;
};

} // namespace palvero
