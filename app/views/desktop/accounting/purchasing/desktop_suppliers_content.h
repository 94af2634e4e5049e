#pragma once

#include "mervane_shared/models/supplier.h"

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

/// The accounting page of the company's active suppliers: a searchable list, and the supplier
/// dialog to create one or edit a listed one. Suppliers are not deleted here.
class DesktopSuppliersContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    /// Opens the supplier dialog: the company id, and for an edit the supplier with its id.
    using SupplierDialog = std::function<QCoro::Task<std::optional<mervane_shared::Supplier>>(
        QString companyId, std::optional<mervane_shared::Supplier> supplier, QString supplierId)>;

    DesktopSuppliersContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopSuppliersContent() override;

    bool embedded() const { return _embedded; }
    RecordPageController &controller() const { return *_controller; }
    RecordListPage &frame() const { return *_frame; }

    /// Messages go through `ui`, the dialog through `dialog` (tests hand in recorders).
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setSupplierDialog(SupplierDialog dialog) { _dialog = std::move(dialog); }

    QCoro::Task<> newSupplier();
    /// The supplier of the list's record `row`; nothing for one without an id.
    QCoro::Task<> editSupplier(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> openDialog(std::optional<mervane_shared::Supplier> supplier, QString supplierId);

    EngineContext &_context;
    bool _embedded;
    RecordPageController *_controller;
    RecordListModel *_model;
    RecordListPage *_frame;
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    SupplierDialog _dialog;
};

} // namespace palvero
