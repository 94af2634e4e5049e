/*
 * Shows an invoice's PDF in a dialog and lets the user save it. `openFor` creates and sizes the
 * dialog; the first show starts `load`, which fetches the invoice data and then hands over to
 * `showDocument` to build the PDF and open it. A stacked body switches from the spinner to the
 * pages, a load failure or a document error, and `settled` is emitted when one of these replaces
 * the spinner. `_data` links the steps: it is set once by `load` and read by both the display and
 * the save.
 */
#include "views/desktop/accounting/invoices/invoice_preview_dialog.h"

#include "global/engine_context.h"
#include "toolkit/dialog_host.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/pdf_support.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "utils/pdf/invoice_pdf.h"
#include "utils/session_log.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "api/accounting/accounting_request.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The switch names each error and has no default, so compilers that check enum switches can point
// out a new value. `Unknown`, like a value outside the enum, ends at the last line. The texts are
// English in either language.
QString invoicePreviewPdfErrorText(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::None:
        return QStringLiteral("no error");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("the data is not yet available");
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("invalid file format");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("incorrect password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("unsupported security scheme");
    case QPdfDocument::Error::Unknown:
        break;
    }
    return QStringLiteral("unknown error");
}

// The text can be selected with the mouse so that a user can copy an error message.
QLabel *invoicePreviewCentredText(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Without PDF support `_view` is an empty widget, so the layout code needs no special case;
// `showDocument` reports an error before it would use that widget as a PDF view. `_ui` is shared
// because a save can outlast the dialog.
InvoicePreviewDialog::InvoicePreviewDialog(EngineContext &context, std::shared_ptr<AccountingUi> ui, QString invoiceId,
                                           QString companyId, mervane_shared::Company company,
                                           std::optional<QString> invoiceNumber, QWidget *parent)
    : QDialog(parent),
      _context(context),
      _ui(std::move(ui)),
      _invoiceId(std::move(invoiceId)),
      _companyId(std::move(companyId)),
      _company(std::move(company)),
      _number(std::move(invoiceNumber)),
      _title(new ElidedLabel),
      _email(new QLabel),
      _save(new QToolButton),
      _close(new QToolButton),
      _body(new QStackedWidget),
      _failure(invoicePreviewCentredText("invoicePreviewFailure")),
      _documentError(invoicePreviewCentredText("invoicePreviewDocumentError")),
      _view(pdfSupport() ? pdfSupport()->createView(nullptr, true, nullptr) : new QWidget)
{
    setObjectName(QStringLiteral("invoicePreviewDialog"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("invoicePreviewHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 12, 10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _title->setObjectName(QStringLiteral("invoicePreviewTitle"));
    QFont titleFont = _title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    QString title = text("Rechnungsvorschau", "Invoice preview");
    // The number is added only when it is not blank: "4711" gives "Invoice preview • 4711", while
    // spaces alone leave the plain title.
    if (_number && !_number->trimmed().isEmpty())
        title += QStringLiteral(" • ") + *_number;
    _title->setFullText(title);
    titles->addWidget(_title);
    _email->setObjectName(QStringLiteral("invoicePreviewEmail"));
    _email->setProperty("styleRole", QStringLiteral("bodySmall"));
    // Stays hidden until `load` finds a customer email, so an invoice without one leaves no empty
    // line.
    _email->hide();
    titles->addWidget(_email);
    headerRow->addLayout(titles, 1);
    _save->setObjectName(QStringLiteral("invoicePreviewSave"));
    _save->setIcon(lineIcon(LineIcon::download, palette().color(QPalette::ButtonText), 18));
    _save->setToolTip(text("Speichern", "Save"));
    // Nothing can be saved before `load` has stored the invoice data, which is where the button is
    // enabled.
    _save->setEnabled(false);
    headerRow->addWidget(_save);
    headerRow->addSpacing(8);
    _close->setObjectName(QStringLiteral("invoicePreviewClose"));
    _close->setIcon(lineIcon(LineIcon::close, palette().color(QPalette::ButtonText), 18));
    _close->setToolTip(text("Schließen", "Close"));
    headerRow->addWidget(_close);
    root->addWidget(header);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    root->addWidget(divider);

    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("invoicePreviewSpinner"));
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The first page added to a QStackedWidget becomes the current one, so the spinner shows
    // without an explicit call. Keep it first.
    _body->addWidget(waiting);
    _body->addWidget(_failure);
    _body->addWidget(_documentError);
    _view->setObjectName(QStringLiteral("invoicePreviewPdf"));
    _body->addWidget(_view);
    root->addWidget(_body, 1);

    connect(_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(_save, &QToolButton::clicked, this,
            [this] { fireAndForget(saveCurrent(), _context.log(), QStringLiteral("Invoice preview save")); });
}

InvoicePreviewDialog::~InvoicePreviewDialog() = default;

QString InvoicePreviewDialog::text(const char *german, const char *english) const
{
    return salesText(_context.localizations(), QString::fromUtf8(german), QString::fromUtf8(english));
}

// Leaves 12 pixels on each side and caps the width at 1200. A window of 600 × 800 gives 576 × 776,
// and one of 1600 × 900 gives 1200 × 876. The lower limit of 1 keeps a tiny window from producing
// a zero or negative size.
QSize InvoicePreviewDialog::sizeFor(const QSize &window)
{
    const int margin = 2 * 12;
    const int width = window.width() < 720 ? window.width() - margin : std::min(1200, window.width() - margin);
    return {std::max(1, width), std::max(1, window.height() - margin)};
}

// Completes when the dialog closes, so a caller that awaits it continues only then. Without an
// anchor there is no window to size or open against, and it returns at once.
QCoro::Task<> InvoicePreviewDialog::openFor(EngineContext &context, std::shared_ptr<AccountingUi> ui, QWidget *anchor,
                                         QString invoiceId, mervane_shared::Company company,
                                         std::optional<QString> number)
{
    if (!anchor)
        co_return;
    // Copied out first, because `company` is moved in the same call that passes the id. A company
    // without an id gives an empty string.
    const QString companyId = company.companyId.value_or(QString());
    auto *dialog = new InvoicePreviewDialog(context, std::move(ui), std::move(invoiceId), companyId, std::move(company),
                                            std::move(number));
    // Taken from the window once; the dialog does not follow a later resize.
    dialog->setFixedSize(sizeFor(anchor->window()->size()));
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
}

// `_started` keeps a second show event from loading again and replacing `_data`.
void InvoicePreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_started)
        return;
    _started = true;
    fireAndForget(load(), _context.log(), QStringLiteral("Invoice preview"));
}

// Fetches the data, then continues into `showDocument`. A failure is kept as text and handled
// after the try block, so one `mounted` check covers success and failure before any member is
// touched.
QCoro::Task<> InvoicePreviewDialog::load()
{
    Mounted mounted(this);
    std::optional<InvoicePreviewData> loaded;
    QString failure;
    try {
        // Kept in this frame: the load is a coroutine of the loader.
        const InvoicePdfLoader loader(_context.api(), salesIsGerman(_context.localizations()));
        auto loading = loader.load(_companyId, _invoiceId);
        loaded = co_await std::move(loading);
    } catch (...) { // shown in place of the pages
        failure = accountingFailureText(std::current_exception());
    }
    if (!mounted)
        co_return;
    // An empty reason is replaced by "Unknown error", so the message never ends after the colon.
    if (!loaded) {
        _failure->setText(text("Vorschau fehlgeschlagen: ", "Preview failed: ") +
                          (failure.isEmpty() ? QStringLiteral("Unknown error") : failure));
        _body->setCurrentWidget(_failure);
        Q_EMIT settled();
        co_return;
    }
    _data = std::move(loaded);
    const QString email = _data->customerEmail.value_or(QString()).trimmed();
    if (!email.isEmpty()) {
        _email->setText(text("E-Mail", "Email") + QStringLiteral(": ") + email);
        _email->show();
    }
    // Enabled before the PDF is displayed: saving needs only `_data`, so it also works when the
    // viewer cannot show the document.
    _save->setEnabled(true);
    co_await showDocument();
}

// Requires `_data` to be set, as it is dereferenced without a test; `load` is the caller and
// stores it first. Each wait is followed by a `mounted` check, since the dialog can be closed
// meanwhile.
QCoro::Task<> InvoicePreviewDialog::showDocument()
{
    Mounted mounted(this);
    QByteArray bytes;
    try {
        auto building = invoicePdfBytes(*_data, _company);
        bytes = co_await std::move(building);
    } catch (...) { // the draft's PDF could not be built
        if (mounted)
            showDocumentError(exceptionReason(std::current_exception()));
        co_return;
    }
    if (!mounted)
        co_return;
    PdfSupport *support = pdfSupport();
    if (!support) {
        showDocumentError(invoicePreviewPdfErrorText(QPdfDocument::Error::Unknown));
        co_return;
    }
    QPdfDocument *document = support->open(bytes, this);
    // The document can be destroyed while it loads, independently of the check on the dialog, so a
    // guarded pointer is tested along with `mounted` after the wait.
    QPointer<QObject> loading(document);
    co_await support->loaded(loading);
    if (!mounted || !loading)
        co_return;
    // Anything other than `Ready` counts as failed. The error is read from the document before its
    // deletion is scheduled, and `_document` is set only for one that loaded.
    if (support->status(*document) != QPdfDocument::Status::Ready) {
        const QString error = invoicePreviewPdfErrorText(support->error(*document));
        document->deleteLater();
        showDocumentError(error);
        co_return;
    }
    _document = document;
    support->setViewDocument(_view, document);
    _body->setCurrentWidget(_view);
    Q_EMIT settled();
}

// Common end of the failures in `showDocument`. The heading follows the language, and the
// technical reason stands below it after a blank line and also goes to the log.
void InvoicePreviewDialog::showDocumentError(const QString &error)
{
    _context.log().info(QStringLiteral("Invoice PDF preview error: ") + error);
    _documentError->setText(text("Dokument kann nicht angezeigt werden", "Unable to display the document") +
                            QStringLiteral("\n\n") + error);
    _body->setCurrentWidget(_documentError);
    Q_EMIT settled();
}

// Builds the PDF again from `_data` rather than reusing the displayed bytes, so it does not depend
// on `showDocument` having succeeded.
QCoro::Task<> InvoicePreviewDialog::saveCurrent()
{
    if (!_data)
        co_return;
    Mounted mounted(this);
    // A copy in the coroutine's own frame keeps the UI alive through the save even if the dialog,
    // and with it `_ui`, is destroyed.
    const std::shared_ptr<AccountingUi> ui = _ui;
    try {
        auto building = invoicePdfBytes(*_data, _company);
        QByteArray bytes = co_await std::move(building);
        if (!mounted)
            co_return;
        QList<engine::FileTypeGroup> types{
            engine::FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}, {QStringLiteral("application/pdf")}}};
        auto saving = ui->saveFile(std::move(bytes), invoicePdfFileName(_number), std::move(types));
        // No path means no file was reported as saved, so no confirmation appears.
        const std::optional<QString> path = co_await std::move(saving);
        if (mounted && path)
            ui->snack(text("Gespeichert", "Saved"));
    } catch (...) { // the dialog stays open
        if (mounted)
            ui->snack(text("Dokument kann nicht angezeigt werden", "Unable to display the document") +
                      QStringLiteral("\n\n") + accountingFailureText(std::current_exception()));
    }
}

} // namespace palvero
