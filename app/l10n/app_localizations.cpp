/*
 * Chooses the text implementation for a locale by its language code alone. Callers with an
 * arbitrary locale pass it through resolveAppLocale() first, since lookupAppLocalizations() throws
 * for an unsupported language.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"

#include <stdexcept>

namespace palvero {

namespace {

// Stateless, so one constant instance per language serves every engine, and a reference
// handed out never dangles after a language switch.
const AppLocalizationsDe kGerman;
const AppLocalizationsEn kEnglish;

QString languageCode(const QLocale &locale)
{
    // Drops the country: de_AT and de_DE both give "de".
    return QLocale::languageToCode(locale.language());
}

} // namespace

QStringList supportedAppLanguages()
{
    return {QStringLiteral("de"), QStringLiteral("en")};
}

const AppLocalizations &lookupAppLocalizations(const QLocale &locale)
{
    const QString code = languageCode(locale);
    if (code == u"de")
        return kGerman;
    if (code == u"en")
        return kEnglish;
    // Reached for a locale such as fr_FR, which resolveAppLocale() would have turned into "de".
    throw std::invalid_argument(
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\".")
            .arg(locale.name())
            .toStdString());
}

QLocale resolveAppLocale(const QLocale &requested)
{
    const QString code = languageCode(requested);
    if (supportedAppLanguages().contains(code))
        return QLocale(code);
    // The fallback is the first list entry, so reordering supportedAppLanguages() changes the
    // default language.
    return QLocale(supportedAppLanguages().constFirst());
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale) const
{
    return supportedAppLanguages().contains(languageCode(locale));
}

} // namespace palvero
