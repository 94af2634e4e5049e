/*
 * Shows the purchase documents of one type and opens the editor for a new or listed one. The view
 * model keeps the loading flag, error, status filter and document type, while the list model
 * applies the search text, so typing starts no load here. Changes signalled by the view model run
 * sync(), which copies its state into the widgets. A language change runs applyTexts() and a
 * palette change runs applyColours(), since texts, icons and the border colour are set once and do
 * not follow by themselves. Loads and the editor are coroutines started from ordinary slots
 * through fireAndForget.
 */
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/row_actions.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_model.h"
#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_document_editor.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/records/record_list_delegate.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The language object gets a callback instead of a fixed set of texts, so the localizations are
// looked up in the context at the time of the call. The context is captured by reference and must
// outlive the result.
RecordLanguage purchaseListLanguage(EngineContext &context)
{
    return RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
}

} // namespace

// The initialiser order matters: the list model is built on the view model, and _ui points into
// _ownUi until setUi() replaces it. _ui never owns what it points to.
DesktopPurchaseDocumentsContent::DesktopPurchaseDocumentsContent(EngineContext &context, bool embedded,
                                                                 const QString &title, const QString &docType,
                                                                 std::optional<QString> initialSearch, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _embedded(embedded),
      _titleText(title),
      _initialSearch(initialSearch.value_or(QString()).trimmed()),
      _list(new PurchaseDocumentListViewModel(context.session(), context.api(), purchaseListLanguage(context), docType,
                                              this)),
      _entries(new PurchaseDocumentListModel(
          *_list, [&context]() -> const AppLocalizations & { return context.localizations(); }, this)),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get()),
      _title(new QLabel),
      _new(new QPushButton),
      _search(new QLineEdit),
      _status(new QComboBox),
      _refresh(new QToolButton),
      _content(new QStackedWidget),
      _view(new QListView),
      _delegate(new RecordListDelegate(this)),
      _error(new QLabel)
{
    setObjectName(QStringLiteral("DesktopPurchaseDocumentsContent"));
    _title->setObjectName(QStringLiteral("purchaseListTitle"));
    _new->setObjectName(QStringLiteral("purchaseNewButton"));
    _search->setObjectName(QStringLiteral("purchaseSearchField"));
    _status->setObjectName(QStringLiteral("purchaseStatusFilter"));
    _refresh->setObjectName(QStringLiteral("purchaseRefreshButton"));
    _view->setObjectName(QStringLiteral("purchaseList"));
    _error->setObjectName(QStringLiteral("purchaseErrorLine"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    auto *header = new QHBoxLayout;
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    header->addWidget(_title, 1);
    header->addWidget(_new);
    root->addLayout(header);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    _searchLabel = new QLabel;
    _searchLabel->setObjectName(QStringLiteral("purchaseSearchLabel"));
    // The action starts with an empty icon; applyColours() draws it in the current palette.
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto *searchColumn = new QVBoxLayout;
    searchColumn->setSpacing(2);
    searchColumn->addWidget(_searchLabel);
    searchColumn->addWidget(_search);
    filters->addLayout(searchColumn, 1);
    _status->setMinimumWidth(160);
    filters->addWidget(_status, 0, Qt::AlignBottom);
    _refresh->setAutoRaise(true);
    filters->addWidget(_refresh, 0, Qt::AlignBottom);
    root->addLayout(filters);

    _box = new QFrame;
    auto *box = _box;
    box->setObjectName(QStringLiteral("purchaseListBox"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 4, 1, 4);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("purchaseListLoading"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    // The stack order is fixed by sync(): page 0 is the spinner and page 1 the list.
    _content->addWidget(spinnerPage);
    _view->setModel(_entries);
    _delegate->setIcon(LineIcon::chevronRight);
    _view->setItemDelegate(_delegate);
    // The view measures one row and reuses its size for the rest, so the delegate must give all
    // rows the same height.
    _view->setUniformItemSizes(true);
    _view->setMouseTracking(true);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _content->addWidget(_view);
    boxLayout->addWidget(_content);
    auto *listAndError = new QVBoxLayout;
    listAndError->setSpacing(8);
    listAndError->addWidget(box, 1);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    listAndError->addWidget(_error);
    root->addLayout(listAndError, 1);

    connect(_new, &QPushButton::clicked, this,
            [this] { fireAndForget(openEditor(std::nullopt), _context.log(), QStringLiteral("New purchase document")); });
    connect(_refresh, &QToolButton::clicked, this, &DesktopPurchaseDocumentsContent::startReload);
    // Connected before the initial search is typed in below, so that text reaches the list model
    // through the same path as the user's typing.
    connect(_search, &QLineEdit::textChanged, _entries, &PurchaseDocumentListModel::setQuery);
    // The activated signal comes from a user's choice alone. Refilling the box in applyTexts() or
    // setting its index in sync() therefore does not alter the filter.
    connect(_status, &QComboBox::activated, this, [this](int index) {
        const QString code = _status->itemData(index).toString();
        // An entry without a code means all documents. That choice and no choice yet both leave
        // the filter unset, so this flag tells them apart; it is set before the filter so that a
        // following sync() reads the new value.
        _allChosen = code.isEmpty();
        _list->setStatusFilter(code.isEmpty() ? std::nullopt : std::optional(code));
    });
    const auto open = [this](const QModelIndex &index) {
        const QString id = index.data(PurchaseDocumentListModel::IdRole).toString();
        fireAndForget(openEditor(id), _context.log(), QStringLiteral("Open purchase document"));
    };
    connect(_view, &QListView::clicked, this, open);
    // Enter opens the row as a click does; its chevron is no action of its own.
    new ItemViewRowActions(_view, open, {});
    connect(_list, &ChangeNotifier::changed, this, &DesktopPurchaseDocumentsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopPurchaseDocumentsContent::applyTexts);

    // A blank search was trimmed to nothing and leaves the field as it is.
    if (!_initialSearch.isEmpty())
        _search->setText(_initialSearch);
    applyColours();
    applyTexts();
    startReload();
}

// Defined here because the header only forward-declares AccountingUi, and the unique_ptr needs the
// complete type to delete it.
DesktopPurchaseDocumentsContent::~DesktopPurchaseDocumentsContent() = default;

void DesktopPurchaseDocumentsContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The box is null until the constructor has made it. It is created after the search icon
    // action, so a non-null box means applyColours() finds everything it touches.
    if (event->type() == QEvent::PaletteChange && _box) {
        applyColours();
        paintAsError(_error);
    }
}

void DesktopPurchaseDocumentsContent::applyColours()
{
    setSearchFieldIcon(_searchIcon, this);
    setThemedIcon(_refresh, LineIcon::refresh, this);
    setSalesButtonIcon(_new, LineIcon::add);
    const ThemeColors colours = themeColorsOf(this);
    // A theme without an outline colour falls back to the palette's Mid role.
    const QColor divider = colours.outlineVariant.isValid() ? colours.outlineVariant : palette().color(QPalette::Mid);
    // The selector names the box, because labels and the list view are QFrames too and would
    // otherwise inherit the border. HexArgb keeps the divider's alpha.
    _box->setStyleSheet(QStringLiteral("QFrame#purchaseListBox { border: 1px solid %1; border-radius: 8px; }")
                            .arg(divider.name(QColor::HexArgb)));
}

QString DesktopPurchaseDocumentsContent::docType() const
{
    return _list->docType();
}

void DesktopPurchaseDocumentsContent::startReload()
{
    fireAndForget(_list->reload(), _context.log(), QStringLiteral("Purchase document list load"));
}

void DesktopPurchaseDocumentsContent::setTitle(const QString &title)
{
    // The text is stored as well as shown, since applyTexts() writes the label again from
    // _titleText.
    _titleText = title;
    _title->setText(title);
}

void DesktopPurchaseDocumentsContent::setParameters(const QString &title, const QString &docType,
                                                    const std::optional<QString> &initialSearch)
{
    _titleText = title;
    const QString search = initialSearch.value_or(QString()).trimmed();
    // A true result takes the path for another type: the field is cleared, which also empties the
    // model's query through textChanged, and the list loads again. The search handed in is
    // remembered but not typed into the field.
    if (_list->setDocType(docType)) {
        _allChosen = false;
        _initialSearch = search;
        _search->clear();
        applyTexts();
        startReload();
        return;
    }
    // For the same type, a repeated search leaves the user's typing alone. With "abc" remembered,
    // " abc " is trimmed to the same value and changes nothing, while "xyz" replaces the field's
    // text.
    if (!search.isEmpty() && search != _initialSearch)
        _search->setText(search);
    // A blank search is remembered too, so "abc", then blank, then "abc" again counts as a change
    // and fills the field once more.
    _initialSearch = search;
    applyTexts();
}

void DesktopPurchaseDocumentsContent::applyTexts()
{
    const RecordLanguage &language = _list->language();
    const AppLocalizations &texts = _context.localizations();
    _title->setText(_titleText);
    _new->setText(language.pick(QStringLiteral("Neu"), QStringLiteral("New")));
    _searchLabel->setText(language.pick(QStringLiteral("Suche"), QStringLiteral("Search")));
    _refresh->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    // Clearing the drop-down loses its current entry; the sync() at the end selects it again from
    // the view model's filter.
    _status->clear();
    _status->setPlaceholderText(QStringLiteral("Status"));
    // This entry must stay first, because sync() selects it by index 0.
    _status->addItem(language.pick(QStringLiteral("Alle"), QStringLiteral("All")), QString());
    for (const QString &code : purchaseStatusCodes())
        _status->addItem(texts.statusValue(code), code);
    _entries->retranslate();
    sync();
}

void DesktopPurchaseDocumentsContent::sync()
{
    const bool loading = _list->loading();
    _new->setEnabled(!loading);
    _refresh->setEnabled(!loading);
    // Until a choice is made the drop-down shows its hint.
    const std::optional<QString> &status = _list->statusFilter();
    // A set filter is found by its code. Without one, index 0 shows that all was chosen, and -1
    // shows the placeholder.
    _status->setCurrentIndex(status ? _status->findData(*status) : (_allChosen ? 0 : -1));
    _error->setVisible(_list->error().has_value());
    _error->setText(_list->error().value_or(QString()));
    paintAsError(_error);
    _content->setCurrentIndex(loading ? 0 : 1);
}

// Waits until the pushed editor is gone, then reloads whatever happened in it, because the editor
// returns no result that would tell whether something was saved.
QCoro::Task<> DesktopPurchaseDocumentsContent::openEditor(std::optional<QString> documentId)
{
    Mounted mounted(this);
    EngineContext &context = _context;
    // Title, type and context are taken into locals, so the builder below does not reach through
    // this page when it runs.
    const QString title = _titleText;
    const QString type = _list->docType();
    auto pushing = _ui->push([&context, title, type, documentId] {
        return new DesktopPurchaseDocumentEditor(context, title, type, documentId);
    });
    co_await std::move(pushing);
    // The page can be destroyed while the editor is open, so its members are touched only after
    // this check.
    if (mounted)
        co_await _list->reload();
}

} // namespace palvero
