#pragma once

#include "mervane_shared/models/accounting_document.h"
#include "viewmodels/accounting/invoices/cursor_list_controller.h"

#include <QtCore/QList>

#include <functional>

namespace palvero {

class AccountingUi;
class Api;

/// The buttons of a sales document row, in their order on screen.
enum class DocumentRowAction { toCancelledInvoice, open, remove };

/// The list page of one sales document type: the rows loaded so far, the sorted column, the
/// type's switch and the deletion of draft storno documents.
class DocumentListViewModel final : public CursorListController {
    Q_OBJECT
public:
    enum Column { number, customer, issued, total, status, actions, columnCount };

    /// `german` tells the app's active language at the moment of asking.
    DocumentListViewModel(SessionState &session, const Clock &clock, SessionLog &log, Api &api, QString docType,
                          std::function<bool()> german, std::chrono::milliseconds debounce = kSearchDebounce,
                          QObject *parent = nullptr);

    const QString &docType() const { return _docType; }
    bool isStornoList() const { return _docType == u"storno"; }
    /// Another type: rows, cursor, error, search, filter and sort start afresh; then a reset load.
    void setDocType(const QString &docType);

    int count() const { return int(_rows.size()); }
    const mervane_shared::AccountingDocumentListRow &at(int row) const { return _rows.at(row); }

    /// The buttons the row shows on this list.
    QList<DocumentRowAction> rowActions(const mervane_shared::AccountingDocumentListRow &row) const;
    /// Whether the open button of the row is the preview (a storno that is no draft).
    bool opensAsPreview(const mervane_shared::AccountingDocumentListRow &row) const;

    /// Asks, deletes an unlocked draft, then reloads; a failure is a transient message.
    QCoro::Task<> deleteDraft(mervane_shared::AccountingDocumentListRow row, AccountingUi &ui);

    /// The number, else the id; "—" for neither.
    static QString numberText(const mervane_shared::AccountingDocumentListRow &row);
    /// The gross total with two decimals, a blank and the currency code, trimmed.
    static QString totalText(const mervane_shared::AccountingDocumentListRow &row);

protected:
    void clearRows() override;
    int readRows(Json &body) override;
    void commitRows() override;
    int rowCount() const override { return count(); }

private:
    Api &_api;
    QString _docType;
    std::function<bool()> _german;
    QList<mervane_shared::AccountingDocumentListRow> _rows;
    QList<mervane_shared::AccountingDocumentListRow> _pending;
};

} // namespace palvero
