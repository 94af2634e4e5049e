#pragma once

#include "mervane_shared/models/invoice.h"
#include "viewmodels/accounting/invoices/cursor_list_controller.h"

#include <QtCore/QList>

namespace palvero {

class Api;

/// The invoice list page's state: the rows loaded so far and the sorted column.
class InvoiceListViewModel final : public CursorListController {
    Q_OBJECT
public:
    /// Columns of the table; the actions column has no sort field.
    enum Column { number, customer, issued, due, total, status, actions, columnCount };

    InvoiceListViewModel(SessionState &session, const Clock &clock, SessionLog &log, Api &api,
                         std::chrono::milliseconds debounce = kSearchDebounce, QObject *parent = nullptr);

    int count() const { return int(_raw.size()); }
    /// The row's invoice, read from its JSON when first asked for (a list of thousands is read
    /// only as far as it is looked at).
    const mervane_shared::Invoice &at(int row) const;
    /// Every row's invoice.
    QList<mervane_shared::Invoice> items() const;

    /// Wire texts of the six statuses, in declaration order.
    static QStringList statusWireTexts();

protected:
    void clearRows() override;
    int readRows(Json &body) override;
    void commitRows() override;
    int rowCount() const override { return count(); }

private:
    mutable QList<Json> _raw;
    mutable QList<std::optional<mervane_shared::Invoice>> _decoded;
    QList<Json> _pending;
};

} // namespace palvero
