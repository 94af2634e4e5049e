/*
 * Converts payment terms between the stored record, the table's text cells and the dialog's text
 * fields. A term opened for editing passes through initialTermForm into plain texts, and
 * submitTermForm reads those texts back into a newly built term. Percentages are written and read
 * with the same shortest number rule, so an untouched field keeps its value. The functions keep no
 * state of their own between calls.
 */
#include "viewmodels/accounting/payments/payment_term_rules.h"

#include "api/accounting/payment_endpoints.h"
#include "toolkit/number_rule.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_page_controller.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace palvero {

using mervane_shared::PaymentTerm;

RecordPageParams paymentTermPageParams(RecordLanguage language, std::function<bool()> includeInactive)
{
    RecordPageParams params;
    params.endpoints = paymentTermEndpoints();
    params.language = std::move(language);
    // The lambda owns the moved callback, so it can run long after this function has returned. The
    // callback must hold a target, because calling an empty std::function throws.
    params.listQuery = [includeInactive = std::move(includeInactive)]() -> QueryEncoder::Params {
        return {{QStringLiteral("include_inactive"), includeInactive() ? QStringLiteral("true") : QStringLiteral("false")}};
    };
    return params;
}

QStringList paymentTermCells(const PaymentTerm &term)
{
    // An absent optional still yields an empty string, so there are five cells in each row and
    // later columns do not shift.
    return {term.name.trimmed(), QString::number(term.daysNet),
            term.discountPercent ? fixedCell(Json(*term.discountPercent), 3) : QString(),
            term.discountDays ? QString::number(*term.discountDays) : QString(),
            term.textTemplate.value_or(QString()).trimmed()};
}

namespace term_rules_local {

/// A decimal's shortest text, with ".0" for whole values (2.5, 2.0): the JSON writer's form.
QString percentText(double value)
{
    return numberText(value, NumberRule::shortest());
}

/// A whole number written with digits only (and a sign); none for anything else.
std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
    // The pattern refuses texts such as "14.0" or "14 days" before any conversion is tried.
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Digits alone do not guarantee a fit: "3000000000" passes the pattern but exceeds int, so ok
    // is false and the result is none.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> decimalNumber(const QString &text)
{
    return readNumber(text, NumberRule::shortest()).value;
}

} // namespace term_rules_local

PaymentTermForm initialTermForm(const std::optional<PaymentTerm> &existing)
{
    PaymentTermForm form;
    if (!existing) {
        form.name = QStringLiteral("Net 14");
        form.daysNet = QStringLiteral("14");
        return form;
    }
    form.name = existing->name;
    form.daysNet = QString::number(existing->daysNet);
    if (existing->discountPercent)
        form.discountPercent = term_rules_local::percentText(*existing->discountPercent);
    if (existing->discountDays)
        form.discountDays = QString::number(*existing->discountDays);
    form.textTemplate = existing->textTemplate.value_or(QString());
    form.isDefault = existing->isDefault;
    form.active = existing->active;
    return form;
}

PaymentTermSubmit submitTermForm(const std::optional<PaymentTerm> &existing, const PaymentTermForm &form)
{
    // Built from a blank term, so only the id and company id come from the existing one; the rest
    // is taken from the form.
    PaymentTerm term;
    if (existing) {
        term.id = existing->id;
        term.companyId = existing->companyId;
    }
    term.name = form.name.trimmed();
    if (term.name.isEmpty())
        return {std::nullopt, QStringLiteral("name is required")};

    // Days net falls back to 14 and discount days are dropped when they are not whole numbers;
    // only a discount percent that does not read stops the save, silently.
    term.daysNet = term_rules_local::wholeNumber(form.daysNet.trimmed()).value_or(14);

    const QString percent = form.discountPercent.trimmed();
    if (!percent.isEmpty()) {
        // Works on a copy, since QString::replace changes the string in place. "2,5" becomes "2.5"
        // and is read as 2.5.
        term.discountPercent = term_rules_local::decimalNumber(QString(percent).replace(QLatin1Char(','), QLatin1Char('.')));
        // Both members stay empty here, which is how the caller tells this case from the missing
        // name, where a message is set.
        if (!term.discountPercent)
            return {};
    }

    const QString discountDays = form.discountDays.trimmed();
    if (!discountDays.isEmpty())
        term.discountDays = term_rules_local::wholeNumber(discountDays);

    // Trimming serves only the blank test. The template is stored as typed, so its leading and
    // trailing spaces or line breaks survive.
    if (!form.textTemplate.trimmed().isEmpty())
        term.textTemplate = form.textTemplate;
    term.isDefault = form.isDefault;
    term.active = form.active;
    return {term, std::nullopt};
}

} // namespace palvero
