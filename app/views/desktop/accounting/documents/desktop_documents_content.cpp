/*
 * Shows the sales documents of one type as a table and leads from there into the editor. The list
 * view model holds the rows and the type; the table model and the delegate read from it, and its
 * change signal runs sync to bring the frame up to date. Button clicks and the delegate's signal
 * start coroutines that push pages through the AccountingUi, and the list reloads once a
 * document's editor is gone. The list is started by the first show, not by the constructor.
 */
#include "views/desktop/accounting/documents/desktop_documents_content.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "utils/permissions/accounting_permissions.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/documents/document_table_delegate.h"
#include "views/desktop/accounting/documents/document_table_model.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using DocumentColumn = DocumentListViewModel::Column;

// _ownUi owns the default ui while _ui merely points at the one in use, so setUi can redirect it
// without ending the default. The view model gets the language as a function, so it can ask again
// after a switch.
DesktopDocumentsContent::DesktopDocumentsContent(EngineContext &context, bool embedded, const QString &title,
                                                 const QString &docType, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _titleText(title),
      _list(new DocumentListViewModel(context.session(), context.clock(), context.log(), context.api(), docType,
                                      [&context] { return salesIsGerman(context.localizations()); },
                                      DocumentListViewModel::kSearchDebounce, this)),
      _model(new DocumentTableModel(context, *_list, this)),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(QStringLiteral("DesktopDocumentsContent"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    // The last width has space for three row buttons side by side plus 8 pixels: with 36-pixel
    // buttons that is 3 * 36 + 8 = 116. The row height passed below, 36 + 8 = 44, matches the
    // minimum in the delegate's sizeHint, so change both together.
    const int widths[] = {170, 240, 120, 140, 150, 3 * DocumentTableDelegate::kButtonSize + 8};
    _frame =
        addSalesListFrame(this, root, QStringLiteral("document"), QStringLiteral("newDocumentButton"), *_list, _chips,
                          _model, DocumentTableDelegate::kButtonSize + 8, QList<int>(std::begin(widths), std::end(widths)),
                          DocumentColumn::customer);
    _frame.title->setObjectName(QStringLiteral("documentListTitle"));
    // setItemDelegate does not take ownership; the table as parent is what deletes the delegate.
    auto *delegate = new DocumentTableDelegate(context, *_list, _frame.table);
    _frame.table->setItemDelegate(delegate);
    // The buttons the delegate paints, from the keyboard: the menu key offers them.
    new ItemViewRowActions(_frame.table, {}, [delegate](const QModelIndex &index) { return delegate->rowActions(index); });

    // A slot cannot await, so the coroutines are handed to fireAndForget together with the log and
    // a label.
    connect(_frame.newButton, &QPushButton::clicked, this,
            [this] { fireAndForget(openEditor(std::nullopt), _context.log(), QStringLiteral("New document")); });
    connect(delegate, &DocumentTableDelegate::actionTriggered, this, [this](int row, DocumentRowAction action) {
        fireAndForget(runRowAction(row, action), _context.log(), QStringLiteral("Document row action"));
    });
    connect(_list, &ChangeNotifier::changed, this, &DesktopDocumentsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopDocumentsContent::applyTexts);
    connect(&context.session(), &ChangeNotifier::changed, this, &DesktopDocumentsContent::applyPermission);

    // The connections above report later changes only, so the first state is written by hand,
    // after the frame and the chips exist.
    applyTexts();
    applyPermission();
    sync();
}

DesktopDocumentsContent::~DesktopDocumentsContent() = default;

void DesktopDocumentsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page reappears; the flag keeps the list from being
    // started again.
    if (_shownOnce)
        return;
    _shownOnce = true;
    // The zero timer lets the show event finish before the list starts. With this as context
    // object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { _list->start(); });
}

void DesktopDocumentsContent::setTitle(const QString &title)
{
    // Kept as well as shown, because applyTexts writes it again and openEditor hands it to the
    // editor.
    _titleText = title;
    _frame.title->setText(title);
}

void DesktopDocumentsContent::setDocType(const QString &docType)
{
    // Setting the same type again leaves the search text and the filter as they are.
    if (docType == _list->docType())
        return;
    {
        // Clearing the field would emit its change signal while the list still has the old type,
        // so the field is silenced until it is empty.
        const QSignalBlocker quiet(_frame.search);
        _frame.search->clear();
    }
    _list->setDocType(docType);
    // The button's text and its visibility both depend on the type and read it from the list, so
    // they follow setDocType.
    applyTexts();
    applyPermission();
}

void DesktopDocumentsContent::applyTexts()
{
    const AppLocalizations &texts = _context.localizations();
    _frame.title->setText(_titleText);
    _frame.newButton->setText(texts.accountingNewDocument(_list->docType()));
    applySalesListTexts(_frame, _chips, texts);
    _model->retranslate();
    sync();
}

void DesktopDocumentsContent::applyPermission()
{
    // Only offers ask for a right: for "invoice" the button shows whatever the session holds, for
    // "offer" only with accounting.offers.write.
    const bool needsRight = _list->docType() == u"offer";
    _frame.newButton->setVisible(!needsRight ||
                             hasAccountingPermission(_context.session(), QStringLiteral("accounting.offers.write")));
}

void DesktopDocumentsContent::sync()
{
    syncSalesListFrame(_frame, _chips, *_list, _context.localizations());
}

QCoro::Task<> DesktopDocumentsContent::openEditor(std::optional<QString> documentId)
{
    // The page can be destroyed or given another title or type while the editor is open. Title and
    // type are therefore copied before the wait, and the factory captures no this.
    Mounted mounted(this);
    EngineContext &context = _context;
    const QString title = _titleText;
    const QString type = _list->docType();
    auto pushing = _ui->push([&context, title, type, documentId] {
        return new DesktopDocumentEditor(context, title, type, documentId);
    });
    co_await std::move(pushing);
    // _list is a child of this page, so it may be touched only if the page still exists.
    if (mounted)
        _list->reload();
}

QCoro::Task<> DesktopDocumentsContent::runRowAction(int row, DocumentRowAction action)
{
    // The row number comes from a signal and may no longer fit the list.
    if (row < 0 || row >= _list->count())
        co_return;
    // A copy, because the list may reload during the waits below and a reference into it could
    // dangle.
    const mervane_shared::AccountingDocumentListRow entry = _list->at(row);
    switch (action) {
    case DocumentRowAction::toCancelledInvoice: {
        // The related document opens as an invoice under the invoices title, whatever type this
        // page lists. Nothing of the page is used after the wait, so no Mounted guard is needed.
        EngineContext &context = _context;
        const QString title = _context.localizations().accountingItemTitle(QStringLiteral("invoices"));
        const QString invoiceId = entry.relatedDocumentId.value_or(QString()).trimmed();
        auto pushing = _ui->push([&context, title, invoiceId] {
            return new DesktopDocumentEditor(context, title, QStringLiteral("invoice"), invoiceId);
        });
        co_await std::move(pushing);
        break;
    }
    case DocumentRowAction::open:
        co_await openEditor(entry.id);
        break;
    case DocumentRowAction::remove:
        co_await _list->deleteDraft(entry, *_ui);
        break;
    }
}

} // namespace palvero
