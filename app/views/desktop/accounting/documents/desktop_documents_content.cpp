#include "views/desktop/accounting/documents/desktop_documents_content.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "utils/permissions/accounting_permissions.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/documents/desktop_document_editor.h"
#include "views/desktop/accounting/documents/document_table_delegate.h"
#include "views/desktop/accounting/documents/document_table_model.h"
#include "views/desktop/accounting/invoices/invoice_icons.h"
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

    auto *titleRow = new QHBoxLayout;
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("documentListTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    titleRow->addWidget(_title);
    titleRow->addStretch();
    _newDocument = new QPushButton;
    _newDocument->setObjectName(QStringLiteral("newDocumentButton"));
    titleRow->addWidget(_newDocument);
    root->addLayout(titleRow);

    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("documentSearchField"));
    _search->setClearButtonEnabled(true);
    searchRow->addWidget(_search, 1);
    _refresh = new QToolButton;
    _refresh->setObjectName(QStringLiteral("documentRefreshButton"));
    _refresh->setText(invoice_glyphs::refresh);
    searchRow->addWidget(_refresh);
    root->addLayout(searchRow);

    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters);
    _toggleAll = addSalesStatusChips(flow, *_list, _chips);
    root->addWidget(filters);

    _body = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    auto *loading = new Spinner;
    loading->setObjectName(QStringLiteral("documentListLoading"));
    loadingLayout->addWidget(loading, 0, Qt::AlignCenter);
    _body->addWidget(loadingPage);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("documentListError"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _body->addWidget(_error);
    _tableArea = new QWidget;
    auto *tableLayout = new QVBoxLayout(_tableArea);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    _table = new QTableView;
    _table->setObjectName(QStringLiteral("documentTable"));
    _table->setModel(_model);
    auto *delegate = new DocumentTableDelegate(context, *_list, _table);
    _table->setItemDelegate(delegate);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setMouseTracking(true);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(DocumentTableDelegate::kButtonSize + 8);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = _table->horizontalHeader();
    header->setFixedHeight(56);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(60);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    const int widths[] = {170, 240, 120, 140, 150, 3 * DocumentTableDelegate::kButtonSize + 8};
    for (int column = 0; column < DocumentColumn::columnCount; ++column)
        header->resizeSection(column, widths[column]);
    header->setStyleSheet(QStringLiteral("QHeaderView { border-bottom: 2px solid rgba(127, 127, 127, 0.75); }"));
    tableLayout->addWidget(_table, 1);
    _loadingMore = new Spinner(nullptr, 22);
    _loadingMore->setObjectName(QStringLiteral("documentListLoadingMore"));
    tableLayout->addWidget(_loadingMore, 0, Qt::AlignHCenter);
    _body->addWidget(_tableArea);
    root->addWidget(_body, 1);

    connect(_newDocument, &QPushButton::clicked, this,
            [this] { fireAndForget(openEditor(std::nullopt), _context.log(), QStringLiteral("New document")); });
    connect(_refresh, &QToolButton::clicked, this, [this] { _list->reload(); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _list->setSearchText(text); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { _list->sortByColumn(column); });
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { _list->onScrolled(value, _table->verticalScrollBar()->maximum()); });
    connect(delegate, &DocumentTableDelegate::actionTriggered, this, [this](int row, DocumentRowAction action) {
        fireAndForget(runRowAction(row, action), _context.log(), QStringLiteral("Document row action"));
    });
    connect(_list, &ChangeNotifier::changed, this, &DesktopDocumentsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopDocumentsContent::applyTexts);
    connect(&context.session(), &ChangeNotifier::changed, this, &DesktopDocumentsContent::applyPermission);

    applyTexts();
    applyPermission();
    sync();
}

DesktopDocumentsContent::~DesktopDocumentsContent() = default;

void DesktopDocumentsContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    QTimer::singleShot(0, this, [this] { _list->start(); });
}

void DesktopDocumentsContent::setTitle(const QString &title)
{
    _titleText = title;
    _title->setText(title);
}

void DesktopDocumentsContent::setDocType(const QString &docType)
{
    if (docType == _list->docType())
        return;
    {
        const QSignalBlocker quiet(_search);
        _search->clear();
    }
    _list->setDocType(docType);
    applyTexts();
    applyPermission();
}

void DesktopDocumentsContent::applyTexts()
{
    const AppLocalizations &texts = _context.localizations();
    _title->setText(_titleText);
    _newDocument->setText(invoice_glyphs::plus + u' ' + texts.accountingNewDocument(_list->docType()));
    _search->setPlaceholderText(invoice_glyphs::search + u' ' +
                                salesText(texts, QStringLiteral("Suche"), QStringLiteral("Search")));
    _refresh->setToolTip(salesText(texts, QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    for (ChipButton *chip : std::as_const(_chips)) {
        const auto status = mervane_shared::accountingDocumentStatusFromDb(chip->property("status").toString());
        chip->setText(invoiceStatusText(texts, status));
    }
    _model->retranslate();
    sync();
}

void DesktopDocumentsContent::applyPermission()
{
    const bool needsRight = _list->docType() == u"offer";
    _newDocument->setVisible(!needsRight ||
                             hasAccountingPermission(_context.session(), QStringLiteral("accounting.offers.write")));
}

void DesktopDocumentsContent::sync()
{
    const AppLocalizations &texts = _context.localizations();
    _newDocument->setEnabled(!_list->loading());
    for (ChipButton *chip : std::as_const(_chips))
        chip->setChecked(_list->selectedStatuses().contains(chip->property("status").toString()));
    const bool all = _list->allStatusesSelected();
    _toggleAll->setText(all ? invoice_glyphs::eyeCrossed : invoice_glyphs::eye);
    _toggleAll->setToolTip(all ? salesText(texts, QStringLiteral("Alle deaktivieren"), QStringLiteral("Disable all"))
                               : salesText(texts, QStringLiteral("Alle aktivieren"), QStringLiteral("Enable all")));
    _table->horizontalHeader()->setSortIndicator(_list->sortColumn(),
                                                 _list->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (_list->loading()) {
        _body->setCurrentIndex(0);
    } else if (_list->error()) {
        _error->setText(_list->noCompany() ? salesText(texts, QStringLiteral("Keine Firma ausgewählt"),
                                                       QStringLiteral("No company selected"))
                                           : *_list->error());
        _body->setCurrentWidget(_error);
    } else {
        _body->setCurrentWidget(_tableArea);
    }
    _loadingMore->setVisible(_list->loadingMore());
}

QCoro::Task<> DesktopDocumentsContent::openEditor(std::optional<QString> documentId)
{
    Mounted mounted(this);
    EngineContext &context = _context;
    const QString title = _titleText;
    const QString type = _list->docType();
    auto pushing = _ui->push([&context, title, type, documentId] {
        return new DesktopDocumentEditor(context, title, type, documentId);
    });
    co_await std::move(pushing);
    if (mounted)
        _list->reload();
}

QCoro::Task<> DesktopDocumentsContent::runRowAction(int row, DocumentRowAction action)
{
    if (row < 0 || row >= _list->count())
        co_return;
    const mervane_shared::AccountingDocumentListRow entry = _list->at(row);
    switch (action) {
    case DocumentRowAction::toCancelledInvoice: {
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
