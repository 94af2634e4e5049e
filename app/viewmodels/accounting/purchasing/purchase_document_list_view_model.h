#pragma once

#include "mervane_shared/models/purchase_document.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;
class AppLocalizations;
class SessionState;

/// The status codes the list can be narrowed to, in the order of its drop-down.
const QList<QString> &purchaseStatusCodes();

/**
 * The purchase documents of one type of the selected company. A chosen status only takes
 * effect at the next load. Overlapping loads apply only the newest reply; a change of type
 * clears filter, rows and error at once and loads the new type, so a reply still on its way
 * for the old type is dropped. Nothing applies once the model is gone.
 */
class PurchaseDocumentListViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    PurchaseDocumentListViewModel(SessionState &session, Api &api, RecordLanguage language, QString docType,
                                  QObject *parent = nullptr);

    const QString &docType() const { return _docType; }
    const RecordLanguage &language() const { return _language; }
    bool loading() const { return _running > 0; }
    const std::optional<QString> &error() const { return _error; }
    const QList<mervane_shared::PurchaseDocumentListRow> &rows() const { return _rows; }
    const std::optional<QString> &statusFilter() const { return _status; }

    /// Recorded for the next load; requests nothing.
    void setStatusFilter(std::optional<QString> status);
    /// Another type empties filter, rows and error in one change and answers true; the caller
    /// then reloads.
    bool setDocType(const QString &docType);
    QCoro::Task<> reload();

Q_SIGNALS:
    void rowsAboutToReset();
    void rowsReset();

private:
    void setRows(QList<mervane_shared::PurchaseDocumentListRow> rows);

    SessionState &_session;
    Api &_api;
    RecordLanguage _language;
    QString _docType;
    std::optional<QString> _status;
    int _running = 0;
    int _generation = 0;
    std::optional<QString> _error;
    QList<mervane_shared::PurchaseDocumentListRow> _rows;
};

/// The search text of a row: its number (else its id), its supplier name and its status code,
/// lower-cased, each on a line of its own so that a query never spans two of them.
QString purchaseRowSearchText(const mervane_shared::PurchaseDocumentListRow &row);
/// The row's second line: supplier, issued date text, "12.50 EUR", status label; blanks left out.
QString purchaseRowSubtitle(const mervane_shared::PurchaseDocumentListRow &row, const AppLocalizations &texts);

} // namespace palvero
