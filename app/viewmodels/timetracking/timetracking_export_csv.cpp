/*
 * Writes the rows as CSV text, with a total after each group and the balances at the end when
 * totals are switched on. The rows are sorted so that a group's rows lie together, then a single
 * pass writes them and closes a group as soon as the key changes. Cells go through CsvWriter,
 * which quotes them as needed; texts typed by members pass inert() first.
 */
#include "viewmodels/timetracking/timetracking_export_files.h"

#include "viewmodels/timetracking/timetracking_screen_rules.h"

#include <algorithm>
#include <optional>

namespace palvero::timetracking {

namespace {

class CsvWriter final {
public:
    explicit CsvWriter(QString separator) : _separator(std::move(separator)) {}

    // Quotes only where a reader would otherwise split or misread the cell. With ";" as separator,
    // a;b becomes "a;b", and a quote inside the text is doubled.
    QString esc(const QString &field) const
    {
        const bool special = std::any_of(field.cbegin(), field.cend(), [](QChar c) {
            return c == u'"' || c == u'\n' || c == u'\r';
        });
        if (special || field.contains(_separator)) {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
        return field;
    }

    /// A text of a member: a spreadsheet must not take it for a formula.
    static QString inert(const QString &text)
    {
        if (text.isEmpty())
            return text;
        const QChar first = text.front();
        // "=A1" becomes "'=A1". A name such as "-Test" gets the apostrophe too.
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            return QLatin1Char('\'') + text;
        return text;
    }

    void line(const QStringList &fields)
    {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                _text += _separator;
            _text += esc(fields[i]);
        }
        _text += QLatin1Char('\n');
    }
    void emptyLine() { _text += QLatin1Char('\n'); }

    // Moves the text out, so it is the last call on a writer.
    QString take() { return std::move(_text); }

private:
    QString _separator;
    QString _text;
};

} // namespace

QString exportGroupKey(const TimetrackingExportRow &row, const QString &grouping)
{
    if (grouping == u"Projekt")
        return row.projectName;
    if (grouping == u"User")
        return row.userName;
    if (grouping == u"Tag")
        return row.start.date().toString(QStringLiteral("yyyy-MM-dd"));
    return {};
}

QString buildExportCsv(const TimetrackingExportRows &rows, const TimetrackingExportDialogResult &choices,
                       const QString &separator)
{
    CsvWriter csv(separator);
    const QStringList headers = exportHeaders(choices);
    // Looked up because the optional columns shift it: index 5 with user, project and task shown,
    // 2 with none of them.
    const qsizetype durationColumn = headers.indexOf(QStringLiteral("Dauer"));
    csv.line(headers);
    const auto totalLine = [&](const QString &label, std::chrono::milliseconds duration) {
        // As many empty cells as there are headers, so a total lines up with the rows. The label
        // needs no inert(), as it begins with "Summe ".
        QStringList fields(headers.size());
        fields[0] = label;
        fields[durationColumn] = formatDuration(duration);
        csv.line(fields);
    };

    const QString &grouping = choices.grouping;
    TimetrackingExportRows ordered = rows;
    // Under "Keine" the rows keep the order they came in.
    if (!sortExportRowsByName(ordered, grouping) && grouping == u"Tag")
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.start < b.start; });

    const bool grouped = grouping != u"Keine";
    // Unset means no group yet, which differs from an open group whose name is empty.
    std::optional<QString> openKey;
    std::chrono::milliseconds groupDuration{0};
    std::chrono::milliseconds totalDuration{0};
    for (const TimetrackingExportRow &row : std::as_const(ordered)) {
        if (grouped) {
            QString key = exportGroupKey(row, grouping);
            // A group's total is written when the next group's first row arrives: rows A 1 h, A 2
            // h, B 1 h put "Summe A" with 3 h before the B row. The last group has no successor
            // and is closed after the loop.
            if (openKey && key != *openKey && choices.addTotals) {
                totalLine(QStringLiteral("Summe ") + *openKey, groupDuration);
                csv.emptyLine();
            }
            if (!openKey || key != *openKey)
                groupDuration = std::chrono::milliseconds{0};
            openKey = std::move(key);
        }
        QStringList fields = exportCells(row, choices);
        // The member texts lead the line; dates, durations and "ja"/"nein" stay as they are.
        const int texts = int(choices.showUser) + int(choices.showProject) + int(choices.showTask);
        // With user and task shown but no project, this covers cells 0 and 1.
        for (int i = 0; i < texts; ++i)
            fields[i] = CsvWriter::inert(fields[i]);
        // The description, when present, is the last column.
        if (choices.hasDescriptionColumn())
            fields.back() = CsvWriter::inert(fields.back());
        csv.line(fields);
        // Added only after the key check above, so the row counts towards its own group.
        groupDuration += row.duration();
        totalDuration += row.duration();
    }
    if (!choices.addTotals)
        return csv.take();
    // Without rows no group was opened, and only the overall total of zero follows.
    if (grouped && openKey) {
        totalLine(QStringLiteral("Summe ") + *openKey, groupDuration);
        csv.emptyLine();
        totalLine(QStringLiteral("Summe Gesamt"), totalDuration);
    } else {
        csv.emptyLine();
        totalLine(QStringLiteral("Summe Gesamt"), totalDuration);
    }

    // The balances use trimmed names while the groups above compare raw ones, so "Anna" and "Anna
    // " have separate group totals but one balance.
    const ExportBalances balances = exportBalancesOf(rows);
    csv.emptyLine();
    csv.line({QStringLiteral("Salden")});
    csv.emptyLine();
    csv.line({QStringLiteral("Gesamtstunden (Benutzer x Projekt)")});
    csv.line({QStringLiteral("Benutzer"), QStringLiteral("Projekt"), QStringLiteral("Stunden")});
    // QMap iterates in key order, which sorts the lines by user and then by project whatever the
    // grouping.
    for (auto user = balances.byUserProject.cbegin(); user != balances.byUserProject.cend(); ++user) {
        for (auto project = user.value().cbegin(); project != user.value().cend(); ++project)
            csv.line({CsvWriter::inert(user.key()), CsvWriter::inert(project.key()), formatDuration(project.value())});
    }
    csv.emptyLine();
    csv.line({QStringLiteral("Gesamtstunden (Benutzer)")});
    csv.line({QStringLiteral("Benutzer"), QStringLiteral("Stunden")});
    for (auto user = balances.byUser.cbegin(); user != balances.byUser.cend(); ++user)
        csv.line({CsvWriter::inert(user.key()), formatDuration(user.value())});
    csv.emptyLine();
    csv.line({QStringLiteral("Gesamtstunden (Projekt)")});
    csv.line({QStringLiteral("Projekt"), QStringLiteral("Stunden")});
    for (auto project = balances.byProject.cbegin(); project != balances.byProject.cend(); ++project)
        csv.line({CsvWriter::inert(project.key()), formatDuration(project.value())});
    csv.emptyLine();
    csv.line({QStringLiteral("Summe Gesamt"), formatDuration(balances.total)});
    return csv.take();
}

} // namespace palvero::timetracking
