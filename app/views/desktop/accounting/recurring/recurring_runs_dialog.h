#pragma once

#include "mervane_shared/models/accounting_recurring_invoice.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

namespace palvero {

/// The runs the backend logged for one schedule, as they were given; it only shows them.
class RecurringRunsDialog final : public QDialog {
    Q_OBJECT
public:
    RecurringRunsDialog(const QList<mervane_shared::AccountingRecurringInvoiceRun> &runs, const RecordLanguage &language,
                        QWidget *parent = nullptr);

    /// Opens the dialog over the window of `anchor` and completes when it is closed.
    static QCoro::Task<> showRuns(QWidget *anchor, QList<mervane_shared::AccountingRecurringInvoiceRun> runs,
                              RecordLanguage language);
};

} // namespace palvero
