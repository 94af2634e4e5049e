#pragma once

#include "mervane_shared/models/customer.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class EngineContext;
class RecordListModel;
class RecordListPage;
class RecordPageController;

/// The accounting page of the company's customers: a searchable list, and the customer dialog
/// to create one or edit a listed one. Customers are not deleted here.
class DesktopCustomersContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    /// Opens the customer dialog: the company id, and for an edit the customer with its id.
    using CustomerDialog = std::function<QCoro::Task<std::optional<mervane_shared::Customer>>(
        QString companyId, std::optional<mervane_shared::Customer> customer, QString customerId)>;

    DesktopCustomersContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopCustomersContent() override;

    bool embedded() const { return _embedded; }
    RecordPageController &controller() const { return *_controller; }
    RecordListPage &frame() const { return *_frame; }

    /// Messages go through `ui`, the dialog through `dialog` (tests hand in recorders).
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setCustomerDialog(CustomerDialog dialog) { _dialog = std::move(dialog); }

    QCoro::Task<> newCustomer();
    /// The customer of the list's record `row`.
    QCoro::Task<> editCustomer(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> openDialog(std::optional<mervane_shared::Customer> customer, QString customerId);

    EngineContext &_context;
    bool _embedded;
    RecordPageController *_controller;
    RecordListModel *_model;
    RecordListPage *_frame;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    CustomerDialog _dialog;
};

} // namespace palvero
