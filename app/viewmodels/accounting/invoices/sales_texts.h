#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class AppLocalizations;
class SessionState;

/// Year (unpadded), two-digit month and day joined by "-"; "—" for none.
QString salesDate(const std::optional<QDate> &date);
/// The German text when the active language is German, else the English one.
QString salesText(const AppLocalizations &texts, const QString &german, const QString &english);
bool salesIsGerman(const AppLocalizations &texts);
/// The trimmed text; none when that is empty.
std::optional<QString> noneIfEmpty(const QString &text);
/// A decimal integer (blanks around it allowed); none otherwise.
std::optional<qint64> integerOf(const QString &text);
/// The id of the selected company; none without one (or with an empty id).
std::optional<QString> selectedCompanyIdOf(const SessionState &session);

} // namespace palvero
