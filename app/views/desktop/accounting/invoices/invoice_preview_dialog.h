#pragma once

#include "mervane_shared/models/company.h"
#include "viewmodels/accounting/invoices/invoice_pdf_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

class QLabel;
#include <QtPdf/QPdfDocument>
class QStackedWidget;
class QToolButton;

namespace palvero {

class AccountingUi;
class EngineContext;

/// The preview of one invoice's PDF: loads its data once when first shown, then shows the
/// backend's PDF of a final or locked invoice, or the one built here for a draft, as pages.
class InvoicePreviewDialog final : public QDialog {
    Q_OBJECT
public:
    InvoicePreviewDialog(EngineContext &context, std::shared_ptr<AccountingUi> ui, QString invoiceId,
                         QString companyId, mervane_shared::Company company, std::optional<QString> invoiceNumber,
                         QWidget *parent = nullptr);
    ~InvoicePreviewDialog() override;

    /// Opens the dialog over the window of `anchor` (a click beside it closes it) and completes
    /// once it is closed.
    static QCoro::Task<> openFor(EngineContext &context, std::shared_ptr<AccountingUi> ui, QWidget *anchor,
                              QString invoiceId, mervane_shared::Company company, std::optional<QString> number);

    /// The size the dialog takes in a window of `window`.
    static QSize sizeFor(const QSize &window);

    const std::optional<InvoicePreviewData> &data() const { return _data; }
    QPdfDocument *document() const { return _document; }
    QCoro::Task<> saveCurrent();

Q_SIGNALS:
    /// The document is on screen (or its failure text is).
    void settled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> showDocument();
    void showDocumentError(const QString &error);
    QString text(const char *german, const char *english) const;

    EngineContext &_context;
    std::shared_ptr<AccountingUi> _ui;
    QString _invoiceId;
    QString _companyId;
    mervane_shared::Company _company;
    std::optional<QString> _number;
    bool _started = false;
    std::optional<InvoicePreviewData> _data;

    class ElidedLabel *_title;
    QLabel *_email;
    QToolButton *_save;
    QToolButton *_close;
    QStackedWidget *_body;
    QLabel *_failure;
    QLabel *_documentError;
    QWidget *_view;
    QPointer<QPdfDocument> _document;
};

} // namespace palvero
