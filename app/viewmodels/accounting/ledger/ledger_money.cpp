#include "viewmodels/accounting/ledger/ledger_money.h"

#include "toolkit/number_rule.h"

#include "mervane_shared/models/json_readers.h"

namespace palvero {

using mervane_shared::Decimal;

namespace {

// Whole digits beyond this are no money amount; fraction digits beyond the kept ones cannot
// change a rounding to cents, so they are dropped before the value is built.
constexpr int kLedgerMaxWholeDigits = 24;
constexpr int kLedgerKeptFractionDigits = 12;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool moneyReads(const QString &typed)
{
    const NumberFault fault = readNumber(typed, NumberRule::shortest()).fault;
    return fault == NumberFault::none || fault == NumberFault::empty;
}

Decimal parseMoney(const QString &typed)
{
    // Plain digits only: an exponent or a grouping is no amount rather than a far larger one.
    const NumberReading read = readNumber(typed, NumberRule::shortest());
    if (!read.ok())
        return Decimal();
    const QString text = read.digits;

    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');

    QString digits;
    qint64 point = 0; // how many of `digits` stand before the decimal point
    bool sawPoint = false;
    for (; i < n; ++i) {
        if (isAsciiDigit(text[i])) {
            digits.append(text[i]);
            if (!sawPoint)
                ++point;
        } else if (text[i] == QLatin1Char('.') && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return Decimal();

    if (i != n)
        return Decimal();

    qsizetype leading = 0;
    while (leading < digits.size() && digits[leading] == QLatin1Char('0'))
        ++leading;
    digits.remove(0, leading);
    point -= leading;
    if (digits.isEmpty())
        return Decimal();
    if (point > kLedgerMaxWholeDigits)
        return Decimal();
    const qint64 keep = point + kLedgerKeptFractionDigits;
    if (keep <= 0)
        return Decimal();
    if (digits.size() > keep)
        digits.truncate(keep);
    while (digits.size() < point)
        digits.append(QLatin1Char('0'));
    const int scale = static_cast<int>(digits.size() - point);

    try {
        Decimal value;
        const Decimal ten(10);
        for (const QChar c : std::as_const(digits))
            value = value * ten + Decimal(c.digitValue());
        if (scale > 0)
            value = value.shiftedRight(scale);
        return negative ? Decimal() - value : value;
    } catch (const mervane_shared::DecimalError &) {
        return Decimal(); // out of range reads as no amount
    }
}

Decimal toCents(const Decimal &amount)
{
    return amount.rounded(2);
}

QString moneyText(const Decimal &amount)
{
    return amount.toFixed(2);
}

QString plainAmountText(const Json &amount)
{
    return mervane_shared::textForm(amount);
}

Json moneyJson(const Decimal &cents)
{
    return moneyText(cents).toDouble();
}

} // namespace palvero
