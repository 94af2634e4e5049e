#pragma once

// Numbers of finalised sales documents and invoices, from the company's stored number range of
// the document type (its default, else its first active one); without one, from the type's
// built-in yearly series "<SERIES>-<YYYY>-<NNNNNN>".

#include <QtCore/QString>

namespace devserver {
class Database;
}

namespace devserver::accounting_numbering {

struct DocumentNumber {
    QString series;
    qint64 no = 0;
    QString number;
};

/// Raises the counter of the range and answers the number it gives for a document of `year`.
/// Runs inside the caller's transaction.
DocumentNumber nextDocumentNumber(Database &db, const QString &companyId, const QString &docType,
                                  const QString &fallbackSeries, int year);

/// `format` with {SERIES}, {YYYY}, {YY} and a run of N in braces ({NNNNNN}) filled in, the
/// counter padded with zeros to `padding` digits.
QString formatDocumentNumber(const QString &format, const QString &series, int year, qint64 no, int padding);

} // namespace devserver::accounting_numbering
