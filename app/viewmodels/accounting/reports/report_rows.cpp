/*
 * Packs the row list of a reply into 64-bit words and writes single cells back as text on demand.
 * `read` checks the text fields, stores each distinct text once and turns amounts into integers
 * through `exactUnits`; `text` goes the other way by `unitsText` or a lookup in `_texts`. The
 * `number` flag of a column decides how its words are coded, so `read` and `text` must change
 * together. During the reading, `noteLength` and the running least and most amounts gather what
 * `widestCandidates` returns.
 */
#include "viewmodels/accounting/reports/report_rows.h"

#include "api/accounting/accounting_request.h"
#include "viewmodels/accounting/reports/report_values.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace palvero {

namespace report_rows_local {

/// How many of a column's longest texts are kept as width candidates.
constexpr int kCandidates = 8;

/// Whether a text holds nothing but white space, as `QString::trimmed` sees it; a byte outside
/// ASCII hands the question to it.
bool isBlank(std::string_view text)
{
    bool onlyAscii = true;
    for (const char c : text) {
        // A byte with the high bit belongs to a character outside ASCII, which may still be white
        // space, such as a no-break space. The scan goes on, because a later ASCII letter settles
        // the question without a conversion.
        if (c & 0x80)
            onlyAscii = false;
        else if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return onlyAscii || QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().isEmpty();
}

// `value` must be a string, as `get_ref` throws for another kind. The view points into the JSON
// and is valid only as long as that is.
std::string_view viewOf(const Json &value)
{
    const std::string &text = value.get_ref<const std::string &>();
    return {text.data(), text.size()};
}

const Json &member(const Json &row, const std::string &key)
{
    static const Json none;
    const auto it = row.find(key);
    return it == row.end() ? none : *it;
}

} // namespace report_rows_local

namespace reports {

std::optional<qint64> exactUnits(double value, int places)
{
    // `kScale` ends at six places, and NaN and the infinities have no integer; the caller keeps
    // the written text for these.
    if (!std::isfinite(value) || places < 0 || places > 6)
        return std::nullopt;
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double scaled = value * kScale[places];
    // Below 2^52 the product is off the exact one by less than its last bit, so a fraction
    // clear of the half by more than that rounds the same either way.
    constexpr double kLimit = 4503599627370496.0;
    if (std::fabs(scaled) >= kLimit)
        return std::nullopt;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    // The slack grows with the amount, as the rounding error of the product does: at 1e12 units it
    // is about 0.0004. With two places 0.125 gives 12.5, a plain half, and so no units.
    const double slack = std::fabs(scaled) * 0x1p-51 + 0x1p-60;
    if (std::fabs(fraction - 0.5) <= slack)
        return std::nullopt;
    // `floor` goes down for negative amounts as well, so one rule serves both signs: -0.127 gives
    // -12.7, floor -13, fraction 0.3, and thus -13 units.
    const qint64 units = qint64(floor) + (fraction > 0.5 ? 1 : 0);
    // -0.001 with two places comes to 0 units, and an integer would lose its sign.
    if (units == 0 && std::signbit(value))
        return std::nullopt; // "-0.00"
    return units;
}

QString unitsText(qint64 units, int places)
{
    // Negated as an unsigned number, because `-units` would overflow for the smallest `qint64`.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    quint64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    QString text;
    if (units < 0)
        text += QLatin1Char('-');
    text += QString::number(magnitude / scale);
    if (places > 0) {
        text += QLatin1Char('.');
        // The remainder is padded to `places` digits: -1205 with two places gives "-12.05", where
        // an unpadded 5 would read as fifty cents.
        text += QStringLiteral("%1").arg(magnitude % scale, places, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace reports

void ReportRows::noteLength(Column &column, quint32 index)
{
    // Kept longest first; a text already among them (an index seen before) counts once.
    if (column.longest.contains(index))
        return;
    const qsizetype length = _texts.at(index).size();
    // Finds the first kept text that is shorter, so texts of equal length stay in the order they
    // were seen, and a full list turns away one that is no longer than its last. Length is counted
    // in UTF-16 units and only approximates the width on screen, hence several candidates.
    auto at = std::find_if(column.longest.begin(), column.longest.end(),
                           [&](quint32 kept) { return _texts.at(kept).size() < length; });
    if (at == column.longest.end() && column.longest.size() >= report_rows_local::kCandidates)
        return;
    column.longest.insert(at, index);
    if (column.longest.size() > report_rows_local::kCandidates)
        column.longest.removeLast();
}

ReportRows ReportRows::read(const ReportParams &params, const Json &list)
{
    using namespace report_rows_local;
    using Cell = ReportColumn::Cell;
    ReportRows rows;
    rows._columns = int(params.columns.size());
    std::vector<std::string> keys;
    // The keys are converted to `std::string` once here rather than again for each cell.
    for (const ReportColumn &column : params.columns) {
        Column info;
        info.number = column.cell == Cell::real;
        info.places = column.places;
        rows._columnInfo.append(info);
        keys.push_back(column.key.toStdString());
    }
    std::vector<std::string> textKeys;
    for (const QString &key : params.textKeys)
        textKeys.push_back(key.toStdString());

    // Texts are looked up by their bytes in the reply, which outlives the reading: a text seen
    // before costs no copy.
    QHash<QString, quint32> known;
    std::unordered_map<std::string_view, quint32> seen;
    // `seen` saves the conversion to `QString` for bytes met before; `known` also covers texts
    // that do not come from the reply, such as written numbers, so both ways lead to one index per
    // text.
    const auto intern = [&](const QString &text) {
        const auto found = known.constFind(text);
        if (found != known.cend())
            return *found;
        const quint32 index = quint32(rows._texts.size());
        rows._texts.append(text);
        known.insert(text, index);
        return index;
    };
    const auto internView = [&](std::string_view text) {
        const auto found = seen.find(text);
        if (found != seen.end())
            return found->second;
        const quint32 index = intern(QString::fromUtf8(text.data(), qsizetype(text.size())));
        seen.emplace(text, index);
        return index;
    };
    // Interned first and so at index 0; text cells without a value share it.
    const quint32 none = intern(QStringLiteral("—"));
    static const std::string kEntryDescription = "entry_description";
    if (!list.is_array())
        return rows;
    rows._cells.reserve(qsizetype(list.size()) * rows._columns);
    for (const Json &row : list) {
        if (!row.is_object())
            continue;
        // All text fields of a row are checked before its cells are stored. Null and missing
        // fields pass; a throw abandons the whole reading, not just the row.
        for (std::size_t k = 0; k < textKeys.size(); ++k) {
            const Json &value = member(row, textKeys[k]);
            if (!value.is_null() && !value.is_string())
                throw AccountingJsonError(QStringLiteral("\"%1\" is %2, not a text")
                                              .arg(params.textKeys.at(qsizetype(k)), QString::fromLatin1(value.type_name())));
        }
        for (int c = 0; c < rows._columns; ++c) {
            const ReportColumn &column = params.columns.at(c);
            Column &info = rows._columnInfo[c];
            if (column.cell == Cell::text || column.cell == Cell::description) {
                const Json *value = &member(row, keys[std::size_t(c)]);
                // Must choose as `cellText` does. `is_string` has to come first, since `viewOf`
                // accepts nothing else.
                if (column.cell == Cell::description && !(value->is_string() && !isBlank(viewOf(*value))))
                    value = &member(row, kEntryDescription);
                const quint32 index = value->is_string() ? internView(viewOf(*value)) : none;
                rows._cells.append(qint64(index));
                rows.noteLength(info, index);
                continue;
            }
            // Whole numbers are kept as texts, so their column has `number` unset and stores bare
            // indexes.
            if (column.cell != Cell::real) {
                const quint32 index = intern(reports::cellText(column, row));
                rows._cells.append(qint64(index));
                rows.noteLength(info, index);
                continue;
            }
            const double value = reports::asDouble(member(row, keys[std::size_t(c)])).value_or(0.0);
            if (const std::optional<qint64> units = reports::exactUnits(value, column.places)) {
                // In a number column the lowest bit tells the two kinds apart: 12.34 is 1234 units
                // and the word 2468, while a written text at index 7 becomes 15. Doubling cannot
                // overflow, as `exactUnits` stays within 2^52.
                rows._cells.append(*units * 2);
                // The first amount sets both ends. Starting from 0 would offer "0.00" as a
                // candidate in a column that holds only larger amounts.
                info.least = info.anyUnits ? std::min(info.least, *units) : *units;
                info.most = info.anyUnits ? std::max(info.most, *units) : *units;
                info.anyUnits = true;
            } else {
                const quint32 index = intern(reports::numberText(value, column.places));
                rows._cells.append(qint64(index) * 2 + 1);
                rows.noteLength(info, index);
            }
        }
        ++rows._rows;
    }
    // Room was reserved for every element of the list, and skipped ones leave some of it unused.
    rows._cells.squeeze();
    return rows;
}

QString ReportRows::text(qsizetype row, int column) const
{
    if (row < 0 || row >= _rows || column < 0 || column >= _columns)
        return {};
    const qint64 cell = _cells.at(row * _columns + column);
    const Column &info = _columnInfo.at(column);
    if (!info.number)
        return _texts.at(qsizetype(cell));
    if (cell & 1)
        return _texts.at(qsizetype(cell >> 1));
    // The word is even here, so the division is exact for negative amounts too: -2468 gives -1234
    // and "-12.34".
    return reports::unitsText(cell / 2, info.places);
}

// Gives at most ten texts, eight by length and two amounts; the same amount comes twice when least
// and most are equal. The column's header is not among them and has to be measured separately.
QStringList ReportRows::widestCandidates(int column) const
{
    if (column < 0 || column >= _columns || _rows == 0)
        return {};
    const Column &info = _columnInfo.at(column);
    QStringList candidates;
    for (const quint32 index : info.longest)
        candidates.append(_texts.at(index));
    if (info.anyUnits) {
        // The amount of most digits is the largest or the most negative one.
        candidates.append(reports::unitsText(info.least, info.places));
        candidates.append(reports::unitsText(info.most, info.places));
    }
    return candidates;
}

qsizetype ReportRows::bytes() const
{
    // Counts the capacity rather than the size, and two bytes for each UTF-16 unit of a text.
    // `_columnInfo` is left out.
    qsizetype total = _cells.capacity() * qsizetype(sizeof(qint64));
    for (const QString &text : _texts)
        total += qsizetype(sizeof(QString)) + text.capacity() * 2;
    return total;
}

} // namespace palvero
