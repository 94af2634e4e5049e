/*
 * Picks between German and English wording by asking the current localisation at each call, so
 * texts built later follow a language change.
 */
#include "viewmodels/accounting/records/record_texts.h"

#include "l10n/app_localizations.h"

namespace palvero {

bool isEnglishLocalization(const AppLocalizations &texts)
{
    return texts.localeName().toLower() == u"en";
}

bool RecordLanguage::isEnglish() const
{
    // An empty _texts must not be called, as std::function would throw; it counts as English.
    if (_englishOnly || !_texts)
        return true;
    return isEnglishLocalization(_texts());
}

QString RecordLanguage::noCompany() const
{
    return pick(QStringLiteral("Keine Firma ausgewählt"), QStringLiteral("No company selected"));
}

std::optional<QString> RecordLanguage::requiredText(const QString &value) const
{
    if (!value.trimmed().isEmpty())
        return std::nullopt;
    return pick(QStringLiteral("Pflichtfeld"), QStringLiteral("Required"));
}

} // namespace palvero
