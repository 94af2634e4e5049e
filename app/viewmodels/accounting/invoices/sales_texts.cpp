/*
 * Small stateless helpers turn dates, typed text and the session's selection into display text or
 * into optionals in which an empty result stands for nothing usable.
 */
#include "viewmodels/accounting/invoices/sales_texts.h"

#include "global/session_state.h"
#include "l10n/app_localizations.h"

namespace palvero {

QString salesDate(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("—");
    // 5 March 2024 gives "2024-03-05".
    return QString::number(date->year()) + u'-' + QStringLiteral("%1").arg(date->month(), 2, 10, QLatin1Char('0')) +
           u'-' + QStringLiteral("%1").arg(date->day(), 2, 10, QLatin1Char('0'));
}

bool salesIsGerman(const AppLocalizations &texts)
{
    // Only the bare language code matches, in either case: "DE" picks German, while "de_AT" picks
    // English.
    return texts.localeName().toLower() == u"de";
}

QString salesText(const AppLocalizations &texts, const QString &german, const QString &english)
{
    return salesIsGerman(texts) ? german : english;
}

std::optional<QString> selectedCompanyIdOf(const SessionState &session)
{
    const std::optional<mervane_shared::Company> company = session.selectedCompany();
    if (!company || !company->companyId || company->companyId->isEmpty())
        return std::nullopt;
    return company->companyId;
}

std::optional<QString> noneIfEmpty(const QString &text)
{
    const QString value = text.trimmed();
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

std::optional<qint64> integerOf(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so "010" gives 10; empty text, "12.5" and values beyond 64 bits clear
    // `ok`.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace palvero
