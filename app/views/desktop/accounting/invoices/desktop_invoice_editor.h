#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

#include "viewmodels/accounting/invoices/invoice_actions.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class SalesInfoBlock;

class AccountingUi;
class EngineContext;
class InvoiceActionFlows;
class InvoiceEditorViewModel;
class InvoiceItemEditor;

/// The page on which a new invoice is written or a draft changed: header with customer, title
/// and sender, template, texts, terms and dates, lines with exact totals, footer and payment.
/// It closes (pops its navigator) with the saved invoice, or with none by its back arrow.
class DesktopInvoiceEditor final : public QWidget {
    Q_OBJECT
public:
    DesktopInvoiceEditor(EngineContext &context, std::optional<QString> invoiceId, QWidget *parent = nullptr);
    ~DesktopInvoiceEditor() override;

    InvoiceEditorViewModel &viewModel() const { return *_model; }

    /// Dialogs, messages and the save dialog of the finalize go through `ui` (tests hand in a
    /// recorder that outlives the page).
    void setUi(AccountingUi *ui);
    InvoiceActionFlows &actions() const { return *_actions; }
    /// The finalize flow with the chosen entry of the finalize menu.
    QCoro::Task<> finalize(InvoiceFinalizeAction action);

    QCoro::Task<> pickCustomer();
    QCoro::Task<> pickTemplate();
    QCoro::Task<> pickDate(QString which);

Q_SIGNALS:
    /// The page's result (an invoice, or invalid for none), also when no navigator holds it.
    void closed(QVariant result);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void close(QVariant result);
    void sync();
    void syncLines();
    void applyTexts();
    void applyIcons();
    QWidget *buildForm();

    QCoro::Task<> runFinalizeMenu();

    EngineContext &_context;
    InvoiceEditorViewModel *_model;
    std::shared_ptr<AccountingUi> _ui;
    std::shared_ptr<InvoiceActionFlows> _actions;
    bool _shownOnce = false;
    QHash<quint64, InvoiceItemEditor *> _rows;

    QLabel *_title = nullptr;
    QToolButton *_back = nullptr;
    QPushButton *_saveDraft = nullptr;
    QPushButton *_finalize = nullptr;
    QLabel *_error = nullptr;
    QLabel *_customerLabel = nullptr;
    QPushButton *_customerField = nullptr;
    QPushButton *_newCustomer = nullptr;
    SalesInfoBlock *_customerBlock = nullptr;
    QLineEdit *_invoiceTitle = nullptr;
    SalesInfoBlock *_senderBlock = nullptr;
    QLabel *_invoiceIdLine = nullptr;
    QLabel *_templateLabel = nullptr;
    QPushButton *_templateField = nullptr;
    QLabel *_templateHint = nullptr;
    QLabel *_headerLabel = nullptr;
    QPlainTextEdit *_headerText = nullptr;
    QLabel *_subjectLabel = nullptr;
    QLineEdit *_subject = nullptr;
    QLabel *_termsLabel = nullptr;
    QLineEdit *_terms = nullptr;
    QLabel *_currencyLabel = nullptr;
    QComboBox *_currency = nullptr;
    QLabel *_languageLabel = nullptr;
    QComboBox *_language = nullptr;
    QHash<QString, QLabel *> _dateLabels;
    QHash<QString, QPushButton *> _dateFields;
    QToolButton *_clearServiceFrom = nullptr;
    QToolButton *_clearServiceTo = nullptr;
    QLabel *_externalLabel = nullptr;
    QPlainTextEdit *_externalNote = nullptr;
    class CollapsibleSection *_internalSection = nullptr;
    QPlainTextEdit *_internalNote = nullptr;
    QLabel *_itemsHeading = nullptr;
    class SalesLineHeader *_itemsHeader = nullptr;
    QVBoxLayout *_itemsLayout = nullptr;
    QPushButton *_addItem = nullptr;
    QLabel *_totalsHeading = nullptr;
    QLabel *_netLabel = nullptr, *_taxLabel = nullptr, *_grossLabel = nullptr;
    QLabel *_net = nullptr, *_tax = nullptr, *_gross = nullptr;
    QLabel *_footerLabel = nullptr;
    QPlainTextEdit *_footerText = nullptr;
    QLabel *_accountHeading = nullptr;
    QComboBox *_account = nullptr;
    QLabel *_accountHint = nullptr;
    SalesInfoBlock *_paymentBlock = nullptr;
};

} // namespace palvero
