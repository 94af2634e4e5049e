#pragma once

// A random journal for the development backend's store: balanced two-line entries over three
// years, on accounts of every type and on one outside the chart of accounts.

#include <QtCore/QString>

/// SQL that books `lines` journal lines (half as many entries) for the company.
inline QString randomLedgerSql(const QString &companyId, int lines)
{
    // Four-digit numbers side by side; an entry picks two of them.
    const QString accounts = QStringLiteral("10001200140015761600177608000860340041204210493084008300999918001571");
    const int count = int(accounts.size() / 4);
    return QStringLiteral(
               "CREATE TEMP TABLE random_entries AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
               "WHERE i < %2) SELECT i, date('2024-01-01', '+' || (abs(random()) %% 1100) || ' days') AS day, "
               "1 + abs(random()) %% 900000 AS cents, abs(random()) %% %4 AS a, abs(random()) %% %4 AS b FROM n; "
               "INSERT INTO ledger_entries (id, company_id, entry_date, description, source_type, created_at) "
               "SELECT 'random-' || i, '%1', day, 'Zufallsbuchung ' || i, 'random', '2026-01-01T00:00:00.000Z' "
               "FROM random_entries; "
               "INSERT INTO ledger_lines (id, entry_id, company_id, entry_date, position, account_no, debit_cents, "
               "credit_cents, created_at) SELECT 'random-' || i || '-d', 'random-' || i, '%1', day, 0, "
               "substr('%3', a * 4 + 1, 4), cents, 0, '2026-01-01T00:00:00.000Z' FROM random_entries; "
               "INSERT INTO ledger_lines (id, entry_id, company_id, entry_date, position, account_no, debit_cents, "
               "credit_cents, created_at) SELECT 'random-' || i || '-c', 'random-' || i, '%1', day, 1, "
               "substr('%3', b * 4 + 1, 4), 0, cents, '2026-01-01T00:00:00.000Z' FROM random_entries;")
        .replace(QStringLiteral("%%"), QStringLiteral("%"))
        .arg(companyId)
        .arg(lines / 2)
        .arg(accounts)
        .arg(count);
}
