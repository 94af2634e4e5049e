/*
 * Turns the security, support and export forms of the view model into the messages shown for them,
 * and keeps the two export dates in order. Number fields pass through clampedSetting(), so a
 * message shows the values in range rather than the typed text. pickExportStart() and
 * pickExportEnd() write to the view model without calling notifyListeners() themselves; the other
 * functions only read it.
 */
#include "viewmodels/company_settings/company_settings_forms.h"

#include "viewmodels/company_settings/company_settings_view_model.h"

#include <algorithm>

namespace palvero::company_forms {

int clampedSetting(const QString &text, int fallback, int lower, int upper)
{
    bool ok = false;
    // Parsed with 64 bits so that a number too large for int is still clamped: "5000000000" with
    // upper 128 gives 128. A number beyond 64 bits fails to parse and gives the fallback.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // std::clamp needs lower <= upper. The result lies between two ints, so the cast loses
    // nothing.
    return int(std::clamp<qlonglong>(value, lower, upper));
}

QString passwordPolicyMessage(const CompanySettingsViewModel &vm)
{
    // The numbers are fallback, lower and upper: an empty field gives 12, "2" gives 4 and "500"
    // gives 128.
    const int minLength = clampedSetting(vm.minLengthCtrl.value(), 12, 4, 128);
    const int reuse = clampedSetting(vm.preventReuseCountCtrl.value(), 5, 0, 24);
    const int maxAge = clampedSetting(vm.maxAgeDaysCtrl.value(), 0, 0, 3650);
    const int warnDays = clampedSetting(vm.expiryWarnDaysCtrl.value(), 7, 0, 365);
    // The special-character-free "common passwords" rule is no character class.
    if (vm.passwordPolicyEnabled && !vm.requireUppercase && !vm.requireLowercase && !vm.requireNumber &&
        !vm.requireSpecial)
        return QStringLiteral("Mindestens eine Zeichenklasse auswählen.");
    QString lockout = QStringLiteral("aus");
    if (vm.lockoutEnabled) {
        const int attempts = clampedSetting(vm.lockoutAttemptsCtrl.value(), 5, 3, 20);
        const int duration = clampedSetting(vm.lockoutDurationCtrl.value(), 15, 1, 1440);
        const int window = clampedSetting(vm.lockoutWindowCtrl.value(), 5, 1, 1440);
        lockout = QStringLiteral("nach %1 Versuchen für %2 Min. (Fenster %3 Min.)").arg(attempts).arg(duration).arg(window);
    }
    return QStringLiteral("Passwortrichtlinie geprüft (noch nicht gespeichert): min=%1, Wiederverwendung=%2, "
                          "Ablauf=%3 Tage, Warnung=%4 Tage, Sperre: %5")
        .arg(minLength)
        .arg(reuse)
        .arg(maxAge)
        .arg(warnDays)
        .arg(lockout);
}

QString formatDate(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("-");
    return date->toString(QStringLiteral("dd.MM.yyyy"));
}

DateBounds exportPickerBounds(const QDate &today)
{
    return {QDate(today.year() - 5, 1, 1), QDate(today.year() + 1, 1, 1)};
}

void pickExportStart(CompanySettingsViewModel &vm, const QDate &day)
{
    vm.exportFrom = day;
    // Equal dates stay as they are, since a single day is a valid period.
    if (vm.exportTo && *vm.exportTo < day)
        vm.exportTo = day;
}

void pickExportEnd(CompanySettingsViewModel &vm, const QDate &day)
{
    vm.exportTo = day;
    if (vm.exportFrom && *vm.exportFrom > day)
        vm.exportFrom = day;
}

QString exportRequestMessage(const CompanySettingsViewModel &vm)
{
    if (!vm.exportFrom || !vm.exportTo)
        return QStringLiteral("Bitte einen vollständigen Zeitraum wählen.");
    // The pick functions keep start and end in order; this catches dates that were set on the view
    // model directly.
    if (*vm.exportFrom > *vm.exportTo)
        return QStringLiteral("Der Start darf nicht nach dem Ende liegen.");
    return QStringLiteral("Datenexporte können noch nicht angefordert werden.");
}

QString supportRequestMessage(const CompanySettingsViewModel &vm)
{
    if (vm.supportSubjectCtrl.value().trimmed().isEmpty() || vm.supportDescCtrl.value().trimmed().isEmpty())
        return QStringLiteral("Bitte Thema und Beschreibung ausfüllen.");
    return QStringLiteral("Support-Anfragen können noch nicht gesendet werden.");
}

} // namespace palvero::company_forms
