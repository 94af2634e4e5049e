#pragma once

#include "mervane_shared/models/customer.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace palvero {

class CustomerDialogViewModel;
class CustomerPriceListSection;
class CustomerPriceListsModel;
class CustomerTemplateSection;
class EngineContext;
class Spinner;

/// The modal dialog that creates or edits a customer and saves it by its own request; closes
/// accepted once saved, with the customer the backend returned.
class CustomerCreateDialog final : public QDialog {
    Q_OBJECT
public:
    CustomerCreateDialog(EngineContext &context, QString companyId, std::optional<QString> customerId,
                         std::optional<mervane_shared::Customer> customer, QWidget *parent = nullptr);
    ~CustomerCreateDialog() override;

    CustomerDialogViewModel &viewModel() const { return *_model; }
    /// None for a new customer.
    CustomerPriceListsModel *priceLists() const { return _priceLists; }
    const std::optional<mervane_shared::Customer> &saved() const { return _saved; }

    /// Loads the templates and, when editing, the price lists; the opener calls it after the first frame.
    void startLoads();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> submit();
    void sync();
    void syncType();

    EngineContext &_context;
    CustomerDialogViewModel *_model;
    CustomerPriceListsModel *_priceLists = nullptr;
    std::optional<mervane_shared::Customer> _saved;
    bool _loadsStarted = false;

    QLabel *_error;
    QComboBox *_type;
    QWidget *_companyRow;
    QWidget *_privateRow;
    QLineEdit *_companyName;
    QLineEdit *_firstName;
    QLineEdit *_lastName;
    QLineEdit *_email;
    QLineEdit *_phone;
    QLineEdit *_taxNumber;
    QLineEdit *_vatId;
    QLineEdit *_invoiceLanguage;
    QLineEdit *_paymentTerms;
    QPlainTextEdit *_billingAddress;
    QPlainTextEdit *_note;
    CustomerTemplateSection *_templates;
    CustomerPriceListSection *_priceListSection = nullptr;
    QPushButton *_cancel;
    QPushButton *_confirm;
    Spinner *_saving;
};

/// Opens the dialog for a new customer of the company over the window of `anchor`; a click
/// beside it does not close it. The saved customer, or none when cancelled.
QCoro::Task<std::optional<mervane_shared::Customer>> showCustomerCreateDialog(EngineContext &context, QWidget *anchor,
                                                                              QString companyId);
/// Opens the dialog for `customer`, whose own id is `customerId`.
QCoro::Task<std::optional<mervane_shared::Customer>> showCustomerEditDialog(EngineContext &context, QWidget *anchor,
                                                                            QString companyId,
                                                                            mervane_shared::Customer customer,
                                                                            QString customerId);

} // namespace palvero
