#pragma once

#include "l10n/app_localizations.h"

namespace palvero {

/// The English texts.
class AppLocalizationsEn final : public AppLocalizations {
public:
    QString localeName() const override;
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
    QString shellShare() const override;
    QString shellCopyUrl() const override;
    QString shellUrlCopied() const override;
    QString shellChooseCompany() const override;
    QString shellSearchCompany() const override;
    QString shellNoCompanyFound() const override;
    QString shellDefaultCompanySet() const override;
    QString shellDefaultCompanyFailed() const override;
    const LoginLocalizations &login() const override;
};

} // namespace palvero
