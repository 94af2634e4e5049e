#pragma once

#include "api/accounting/customers_api.h"
#include "mervane_shared/models/customer.h"
#include "mervane_shared/models/document_template.h"
#include "viewmodels/accounting/customers/customer_template_rows.h"
#include "viewmodels/accounting/records/record_dialog_view_model.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace palvero {

/// The texts of the customer dialog's fields, as typed.
struct CustomerForm {
    QString companyName;
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
    QString taxNumber;
    QString vatId;
    QString invoiceLanguage;
    QString paymentTerms;
    QString billingAddress;
    QString note;
};

/**
 * The customer dialog's master data and its document template rows. It saves the customer by
 * its own request and answers the customer the backend returned.
 *
 * Editing means a non-empty customer id, whether or not a record is given. The billing address
 * is free text that the record does not carry back: it starts empty and is always sent as typed.
 */
class CustomerDialogViewModel final : public RecordDialogViewModel {
    Q_OBJECT
public:
    CustomerDialogViewModel(Api &api, RecordLanguage language, QString companyId, std::optional<QString> customerId,
                            std::optional<mervane_shared::Customer> customer, QObject *parent = nullptr);

    bool isEdit() const { return _isEdit; }
    const QString &companyId() const { return _companyId; }
    const QString &customerId() const { return _customerId; }
    const RecordLanguage &language() const { return _language; }

    /// The fields as the dialog opens: the customer's values untrimmed, "de-DE" and "14" for an
    /// unset language and terms.
    const CustomerForm &initialForm() const { return _initial; }
    mervane_shared::CustomerType customerType() const { return _type; }
    void setCustomerType(mervane_shared::CustomerType type);

    /// Saves with the form; the saved customer, or none when the form lacks a name or the
    /// request failed (the error text says which).
    QCoro::Task<std::optional<mervane_shared::Customer>> submit(CustomerForm form);
    /// The request body a save sends for `form`.
    Json saveBody(const CustomerForm &form) const;
    bool isValid(const CustomerForm &form) const;

    // Document templates per type.
    const QList<mervane_shared::DocumentTemplate> &templates() const { return _templates; }
    bool templatesLoading() const { return _templatesLoading; }
    const std::optional<QString> &templatesError() const { return _templatesError; }
    const QList<DocTemplateRow> &rows() const { return _rows; }
    bool canAddRow() const;
    void addTemplateRow();
    void removeTemplateRow(int row);
    /// A new doc type clears the row's template.
    void setRowDocType(int row, std::optional<QString> docType);
    void setRowTemplate(int row, std::optional<QString> templateId);
    QCoro::Task<> loadTemplates();

private:

    CustomersApi _api;
    RecordLanguage _language;
    QString _companyId;
    QString _customerId;
    bool _isEdit;
    CustomerForm _initial;
    mervane_shared::CustomerType _type = mervane_shared::CustomerType::company;
    std::optional<QString> _defaultTemplateId;
    QList<mervane_shared::DocumentTemplate> _templates;
    bool _templatesLoading = false;
    std::optional<QString> _templatesError;
    QList<DocTemplateRow> _rows;
};

} // namespace palvero
