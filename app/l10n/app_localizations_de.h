/*
 * Declares the German implementation of the text interface. Callers work with a reference to
 * AppLocalizations, obtained from lookupAppLocalizations(), and so need not know which language
 * they hold; the strings are in the source file.
 */
#pragma once

#include "l10n/app_localizations.h"

namespace palvero {

/// The German texts.
class AppLocalizationsDe final : public AppLocalizations {
public:
    QString localeName() const override;
    QString statusValue(const QString &status) const override;
    QString accountingDocumentEditorTitle(const QString &type) const override;
    QString accountingNewDocument(const QString &type) const override;
    QString accountingSectionTitle(const QString &section) const override;
    QString accountingItemTitle(const QString &item) const override;
    const LoginLocalizations &login() const override;
};

} // namespace palvero
