/*
 * Converts between doubles and plain decimal text by working on the digits as strings, so that
 * rounding and comparing add no binary error. Writing takes the shortest digits of the value,
 * rounds them and pads with zeros. Reading splits the typed text into sign, whole and fraction,
 * converts it, and accepts it only if the resulting double spells the same digits. Both directions
 * pass through one normal form, in which equal numbers have equal text.
 */
#include "toolkit/number_rule.h"

#include <array>
#include <charconv>
#include <cmath>

namespace palvero {

namespace {

// A number as plain decimal digits: sign, whole digits without leading zeros ("0" for none) and
// fraction digits without trailing zeros.
struct NumberPlainDigits {
    bool negative = false;
    QString whole = QStringLiteral("0");
    QString fraction;

    QString text() const
    {
        QString out = negative ? QStringLiteral("-") : QString();
        out += whole;
        if (!fraction.isEmpty())
            out += u'.' + fraction;
        return out;
    }
};

NumberPlainDigits numberNormalised(bool negative, QString whole, QString fraction)
{
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == u'0')
        ++lead;
    whole.remove(0, lead);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    NumberPlainDigits digits;
    digits.whole = whole.isEmpty() ? QStringLiteral("0") : whole;
    digits.fraction = fraction;
    // Zero loses its sign, so "-0.00" becomes "0".
    digits.negative = negative && !(whole.isEmpty() && fraction.isEmpty());
    return digits;
}

// The shortest digits that read back as `value`, spelt out without an exponent.
NumberPlainDigits numberShortestDigits(double value)
{
    std::array<char, 64> buffer{};
    // Without a format argument to_chars picks the shorter of fixed and exponent notation, so an
    // exponent has to be expected below.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const QString text = QString::fromLatin1(buffer.data(), ec == std::errc() ? qsizetype(end - buffer.data()) : 0);
    const bool negative = text.startsWith(u'-');
    QString mantissa = negative ? text.mid(1) : text;
    int exponent = 0;
    if (const qsizetype e = mantissa.indexOf(u'e'); e >= 0) {
        exponent = mantissa.mid(e + 1).toInt();
        mantissa.truncate(e);
    }
    const qsizetype point = mantissa.indexOf(u'.');
    QString digits = mantissa;
    qsizetype wholeCount = mantissa.size();
    if (point >= 0) {
        digits.remove(point, 1);
        wholeCount = point;
    }
    // The exponent moves the point. For 1.5e-07 the digits are "15" and the count is 1 - 7 = -6,
    // so six zeros go in front and give 0.00000015. For 1e+22 the count is 23, and 22 zeros are
    // appended to "1".
    wholeCount += exponent;
    if (wholeCount <= 0)
        return numberNormalised(negative, QString(), QString(-wholeCount, u'0') + digits);
    if (wholeCount >= digits.size())
        return numberNormalised(negative, digits + QString(wholeCount - digits.size(), u'0'), QString());
    return numberNormalised(negative, digits.left(wholeCount), digits.mid(wholeCount));
}

// Rounds to `places` fraction digits, halves away from zero, on the digits themselves.
NumberPlainDigits numberRoundedDigits(NumberPlainDigits digits, int places)
{
    if (digits.fraction.size() <= places)
        return digits;
    // The first dropped digit alone decides. 2.675 at two places has a 5 there and gives 2.68,
    // although the double itself lies slightly below 2.675.
    const bool up = digits.fraction.at(places) >= u'5';
    QString all = digits.whole + digits.fraction.left(places);
    if (up) {
        // Carries through nines: 9.96 at one place leaves "99", which turns into "00" and gets a
        // leading 1.
        qsizetype i = all.size() - 1;
        for (; i >= 0; --i) {
            if (all.at(i) == u'9') {
                all[i] = u'0';
                continue;
            }
            all[i] = QChar(all.at(i).unicode() + 1);
            break;
        }
        if (i < 0)
            all.prepend(u'1');
    }
    // Counting from the right puts a carried digit in the whole part: "100" with one place splits
    // into "10" and "0".
    const qsizetype wholeCount = all.size() - places;
    return numberNormalised(digits.negative, all.left(wholeCount), all.mid(wholeCount));
}

// Takes ASCII digits only, whereas QChar::isDigit also accepts those of other scripts.
bool numberIsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

QString numberText(double value, const NumberRule &rule)
{
    if (!std::isfinite(value))
        return {};
    NumberPlainDigits digits = numberShortestDigits(value);
    if (rule.maxDecimals)
        digits = numberRoundedDigits(digits, *rule.maxDecimals);
    QString text = digits.text();
    // Padding comes last because normalising strips trailing zeros. With two decimals at least,
    // 1.5 becomes "1.50" and 3 becomes "3.00".
    if (digits.fraction.size() < rule.minDecimals) {
        if (digits.fraction.isEmpty())
            text += u'.';
        text += QString(rule.minDecimals - digits.fraction.size(), u'0');
    }
    return text;
}

NumberReading readNumber(const QString &text, const NumberRule &rule)
{
    NumberReading reading;
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return reading;
    // Every comma becomes a point, so "1.234,56" ends up with two points and is refused as
    // unreadable, not taken as a grouped number.
    if (rule.decimalComma)
        typed.replace(u',', u'.');

    // Stands for each return until the whole text has been parsed.
    reading.fault = NumberFault::unreadable;
    qsizetype i = 0;
    bool negative = false;
    if (typed.at(0) == u'+' || typed.at(0) == u'-') {
        negative = typed.at(0) == u'-';
        ++i;
    }
    const qsizetype wholeFrom = i;
    while (i < typed.size() && numberIsDigit(typed.at(i)))
        ++i;
    const QString whole = typed.mid(wholeFrom, i - wholeFrom);
    QString fraction;
    if (i < typed.size() && typed.at(i) == u'.') {
        const qsizetype fractionFrom = ++i;
        while (i < typed.size() && numberIsDigit(typed.at(i)))
            ++i;
        fraction = typed.mid(fractionFrom, i - fractionFrom);
    }
    // Digits on one side of the point are enough: "5." and ".5" read, while "." and "-" do not.
    if (i != typed.size() || (whole.isEmpty() && fraction.isEmpty()))
        return reading;

    const NumberPlainDigits digits = numberNormalised(negative, whole, fraction);
    // Leading zeros are already gone and do not count towards the limit.
    if (digits.whole.size() > kNumberMaxWholeDigits) {
        reading.fault = NumberFault::outOfRange;
        return reading;
    }
    // Trailing zeros do not count either, so "1.500" passes a limit of one decimal.
    if (rule.maxDecimals && digits.fraction.size() > *rule.maxDecimals) {
        reading.fault = NumberFault::inexact;
        return reading;
    }
    const QByteArray latin = digits.text().toLatin1();
    double value = 0;
    const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // Comparing digits catches a text that is finer than a double can hold, since the nearest
    // double would then be shown with other digits than those typed.
    if (ec != std::errc() || end != latin.constData() + latin.size() || !std::isfinite(value) ||
        numberShortestDigits(value).text() != digits.text()) {
        reading.fault = NumberFault::inexact;
        return reading;
    }
    // "-0" gets past this rule, as it equals zero.
    if (!rule.negative && value < 0) {
        reading.fault = NumberFault::negative;
        return reading;
    }
    if ((rule.minimum && value < *rule.minimum) || (rule.maximum && value > *rule.maximum)) {
        reading.fault = NumberFault::outOfRange;
        return reading;
    }
    reading.fault = NumberFault::none;
    reading.value = value == 0 ? 0.0 : value;
    reading.digits = digits.text();
    return reading;
}

} // namespace palvero
