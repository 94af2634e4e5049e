#pragma once

#include "mervane_shared/models/supplier.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class EngineContext;
class SupplierDialogViewModel;

/// The modal dialog that creates or edits a supplier and saves it by its own request; closes
/// accepted once saved, with the supplier the backend returned.
class SupplierCreateDialog final : public QDialog {
    Q_OBJECT
public:
    SupplierCreateDialog(EngineContext &context, QString companyId, std::optional<QString> supplierId,
                         std::optional<mervane_shared::Supplier> supplier, QWidget *parent = nullptr);
    ~SupplierCreateDialog() override;

    SupplierDialogViewModel &viewModel() const { return *_model; }
    const std::optional<mervane_shared::Supplier> &saved() const { return _saved; }

private:
    QCoro::Task<> submit();
    void sync();

    EngineContext &_context;
    SupplierDialogViewModel *_model;
    std::optional<mervane_shared::Supplier> _saved;

    QLabel *_error;
    QLineEdit *_companyName;
    QLineEdit *_firstName;
    QLineEdit *_lastName;
    QLineEdit *_email;
    QLineEdit *_phone;
    QLineEdit *_taxNumber;
    QLineEdit *_vatId;
    QLineEdit *_paymentTerms;
    QPlainTextEdit *_note;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

/// Opens the dialog for a new supplier of the company over the window of `anchor`; a click
/// beside it does not close it. The saved supplier, or none when cancelled.
QCoro::Task<std::optional<mervane_shared::Supplier>> showSupplierCreateDialog(EngineContext &context, QWidget *anchor,
                                                                              QString companyId);
/// Opens the dialog for `supplier`, whose own id is `supplierId`.
QCoro::Task<std::optional<mervane_shared::Supplier>> showSupplierEditDialog(EngineContext &context, QWidget *anchor,
                                                                            QString companyId,
                                                                            mervane_shared::Supplier supplier,
                                                                            QString supplierId);

} // namespace palvero
