#pragma once

#include "viewmodels/accounting/recurring/recurring_invoices_view_model.h"

#include <QtWidgets/QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class AccountingUi;
class EngineContext;
class Spinner;

/// The recurring invoice schedules of the company: a row per schedule with its runs, edit,
/// delete and an active switch. The backend makes the invoices; this page keeps the schedules.
/// Its lookups and list load start as soon as it is created.
class DesktopRecurringInvoicesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopRecurringInvoicesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopRecurringInvoicesContent() override;

    bool embedded() const { return _embedded; }
    RecurringInvoicesViewModel &model() const { return *_model; }

    /// Tests hand in recorders for the questions, the messages and the dialogs.
    void setUi(AccountingUi *ui);
    void setScheduleDialog(RecurringInvoicesViewModel::ScheduleDialog dialog) { _scheduleDialog = std::move(dialog); }
    void setRunsDialog(RecurringInvoicesViewModel::RunsDialog dialog) { _runsDialog = std::move(dialog); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyTexts();
    void sync();
    void rebuildRows();
    void runRowAction(int row, const QString &action, bool value = false);

    EngineContext &_context;
    bool _embedded;
    RecurringInvoicesViewModel *_model;
    std::unique_ptr<AccountingUi> _ownUi;
    RecurringInvoicesViewModel::ScheduleDialog _scheduleDialog;
    RecurringInvoicesViewModel::RunsDialog _runsDialog;

    QLabel *_title;
    QPushButton *_new;
    QCheckBox *_includeInactive;
    QToolButton *_refresh;
    QStackedWidget *_box;
    Spinner *_spinner;
    QLabel *_message;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
};

} // namespace palvero
