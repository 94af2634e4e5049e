#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class CompanySettingsViewModel;

/// The rules of the security, support and export forms. No backend keeps a password policy,
/// support requests or data exports yet, so the forms check their input and say so instead of
/// confirming what nothing stores or sends.
namespace company_forms {

/// The trimmed text as an integer clamped to [lower, upper]; a text that is no integer gives
/// `fallback`.
int clampedSetting(const QString &text, int fallback, int lower, int upper);

/// The message "Richtlinie speichern" shows for the view model's policy fields.
QString passwordPolicyMessage(const CompanySettingsViewModel &vm);

/// "-" for none, else "dd.MM.yyyy".
QString formatDate(const std::optional<QDate> &date);

struct DateBounds {
    QDate first;
    QDate last;
};
/// 1 January five years back to 1 January of the next year.
DateBounds exportPickerBounds(const QDate &today);
/// Sets the start; an end before it moves to it.
void pickExportStart(CompanySettingsViewModel &vm, const QDate &day);
/// Sets the end; a start after it moves to it.
void pickExportEnd(CompanySettingsViewModel &vm, const QDate &day);
/// The answer to "Export anfordern".
QString exportRequestMessage(const CompanySettingsViewModel &vm);
/// The answer to "Senden" of the support form.
QString supportRequestMessage(const CompanySettingsViewModel &vm);

} // namespace company_forms

} // namespace palvero
