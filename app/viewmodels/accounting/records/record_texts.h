#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

class AppLocalizations;

/// Which language an accounting record page speaks, asked each time a text is made: English for
/// the English localisation, German for every other; English-only pages always English.
class RecordLanguage final {
public:
    RecordLanguage() = default;
    RecordLanguage(std::function<const AppLocalizations &()> texts, bool englishOnly)
        : _texts(std::move(texts)), _englishOnly(englishOnly)
    {
    }

    bool isEnglish() const;
    QString pick(const QString &german, const QString &english) const { return isEnglish() ? english : german; }

    /// "Keine Firma ausgewählt" / "No company selected".
    QString noCompany() const;
    /// A record dialog's check of a required text: "Pflichtfeld"/"Required" when it is blank.
    std::optional<QString> requiredText(const QString &value) const;

private:
    std::function<const AppLocalizations &()> _texts;
    bool _englishOnly = false;
};

/// Whether `texts` is the English localisation.
bool isEnglishLocalization(const AppLocalizations &texts);

} // namespace palvero
