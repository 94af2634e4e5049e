#pragma once

#include "api/accounting/purchasing_api.h"
#include "mervane_shared/models/supplier.h"
#include "viewmodels/accounting/records/record_dialog_view_model.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace palvero {

/// The texts of the supplier dialog's fields, as typed.
struct SupplierForm {
    QString companyName;
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString taxNumber;
    QString vatId;
    QString paymentTerms = QStringLiteral("14");
    QString note;
};

/// The supplier dialog without widgets: it saves the supplier by its own request and answers the
/// supplier the backend returned. Editing means a supplier id that is not blank.
class SupplierDialogViewModel final : public RecordDialogViewModel {
    Q_OBJECT
public:
    SupplierDialogViewModel(Api &api, RecordLanguage language, QString companyId, std::optional<QString> supplierId,
                            std::optional<mervane_shared::Supplier> supplier, QObject *parent = nullptr);

    bool isEdit() const { return _isEdit; }
    const RecordLanguage &language() const { return _language; }
    /// The fields as the dialog opens; "14" for unset terms.
    const SupplierForm &initialForm() const { return _initial; }

    /// Any one of the three names suffices.
    static bool isValid(const SupplierForm &form);
    /// {"company_id", "supplier_id" (edit only), "supplier"}.
    Json saveBody(const SupplierForm &form) const;
    /// The saved supplier, or none when a name is missing or the request failed (the error text
    /// says which). A reply that is JSON but no object reads as an empty supplier.
    QCoro::Task<std::optional<mervane_shared::Supplier>> submit(SupplierForm form);

private:
    PurchasingApi _api;
    RecordLanguage _language;
    QString _companyId;
    QString _supplierId;
    bool _isEdit;
    SupplierForm _initial;
};

} // namespace palvero
