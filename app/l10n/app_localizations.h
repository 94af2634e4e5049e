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
    /// The share button and its menu entry.
    virtual QString shellShare() const = 0;
    virtual QString shellCopyUrl() const = 0;
    virtual QString shellUrlCopied() const = 0;
    /// The company selector without a named company.
    virtual QString shellChooseCompany() const = 0;
    virtual QString shellSearchCompany() const = 0;
    virtual QString shellNoCompanyFound() const = 0;
    virtual QString shellDefaultCompanySet() const = 0;
    virtual QString shellDefaultCompanyFailed() const = 0;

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
