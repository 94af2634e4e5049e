/*
 * Builds the page that edits one accounting document and keeps it in step with a
 * DocumentEditorViewModel, which holds the values. Input flows to the model through setters, or
 * through coroutines that await a picker dialog. The model's change signal then runs sync, which
 * writes the whole state back into the widgets, while its line signal runs syncLines for the item
 * rows. The constructor creates the model, then the widgets, then the connections, and fills in
 * the texts last; the model is started only after the page is first shown. Picker coroutines check
 * that the page still exists before they touch the model again.
 */
#include "views/desktop/accounting/documents/desktop_document_editor.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_icon.h"
#include "toolkit/line_icon_button.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/number_field.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/documents/document_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_actions.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/documents/document_lines_view.h"
#include "views/desktop/accounting/invoices/editor_page_frame.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/invoices/sales_line_fields.h"
#include "views/desktop/accounting/invoices/sales_picker_dialog.h"
#include "views/desktop/accounting/invoices/sales_pickers.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Customer;
using mervane_shared::DocumentTemplate;
using mervane_shared::Invoice;

namespace {

// Gives the customer, reference and date fields of this page one common look by way of the sales
// pages' helper.
QPushButton *documentTapField(const char *name)
{
    return salesTapField(name);
}

} // namespace

DesktopDocumentEditor::DesktopDocumentEditor(EngineContext &context, QString title, QString docType,
                                             std::optional<QString> documentId, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setObjectName(QStringLiteral("DesktopDocumentEditor"));
    // The model must exist before buildForm, which passes it to the lines view. The locale is
    // given as a function, so the model gets the current language on each call and not the one at
    // construction.
    _model = new DocumentEditorViewModel(context.session(), context.api(), context.clock(), context.log(),
                                         std::move(title), std::move(docType), std::move(documentId),
                                         [&context] { return context.localizations().localeName(); }, this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const EditorPageBar bar = editorPageBar(QStringLiteral("documentEditor"));
    _back = bar.back;
    _title = bar.title;
    _save = addEditorBarButton(bar, "documentSaveButton");
    _finalize = addEditorBarButton(bar, "documentFinalizeButton");
    _refresh = new QToolButton;
    _refresh->setObjectName(QStringLiteral("documentRefreshButton"));
    setLineIcon(_refresh, LineIcon::refresh, LineIconTone::onSurface);
    bar.layout->addWidget(_refresh);
    root->addWidget(bar.bar);

    _body = new QStackedWidget;
    _body->setObjectName(QStringLiteral("documentEditorBody"));
    // The busy page has to be added first, because sync selects it by index 0; the other two pages
    // are selected by pointer.
    _body->addWidget(editorBusyPage("documentEditorBusy"));
    _noDocument = new QLabel;
    _noDocument->setObjectName(QStringLiteral("documentEditorNoDocument"));
    _noDocument->setAlignment(Qt::AlignCenter);
    _noDocument->setWordWrap(true);
    _body->addWidget(_noDocument);
    _scroll = editorScrollArea(QStringLiteral("documentEditorScroll"));
    _scroll->setWidget(editorCentredForm(buildForm(), 1180));
    _body->addWidget(_scroll);
    root->addWidget(_body, 1);

    // Starts a coroutine nobody awaits and passes on the log with a label naming the action. The
    // handlers below capture this lambda by copy, since the local one is gone when the constructor
    // returns.
    const auto run = [this](QCoro::Task<> task, const char *what) {
        fireAndForget(std::move(task), _context.log(), QString::fromLatin1(what));
    };
    connect(_back, &QToolButton::clicked, this, &DesktopDocumentEditor::close);
    // When stopAtRefusedField returns true, no save is started; finalizing is held back by the
    // same test.
    connect(_save, &QPushButton::clicked, this, [this, run] {
        if (!stopAtRefusedField(this))
            run(_model->save(), "Document save");
    });
    connect(_finalize, &QPushButton::clicked, this, [this, run] {
        if (!stopAtRefusedField(this))
            run(_model->finalize(), "Document finalize");
    });
    // A failed refresh leaves the page as it was; only the log hears of it.
    connect(_refresh, &QToolButton::clicked, this, [this, run] { run(_model->refresh(), "Document refresh"); });
    connect(_customerField, &QPushButton::clicked, this, [this, run] { run(pickCustomer(), "Document customer"); });
    connect(_templateField, &QPushButton::clicked, this, [this, run] { run(pickTemplate(), "Document template"); });
    connect(_referenceField, &QPushButton::clicked, this, [this, run] { run(pickReference(), "Document reference"); });
    connect(_issuedField, &QPushButton::clicked, this, [this, run] { run(pickDate(true), "Document issued date"); });
    connect(_dueField, &QPushButton::clicked, this, [this, run] { run(pickDate(false), "Document due date"); });
    connect(_addItem, &QPushButton::clicked, this, [this] { _model->addItem(); });
    // textEdited fires for the user's typing but not for setText, so sync can write the model's
    // text into a line edit without sending it back to the model.
    connect(_docTitle, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setTitleText(text); });
    connect(_subject, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setSubjectText(text); });
    // QPlainTextEdit has no signal for user edits alone. textChanged also fires when sync sets the
    // text, which is why sync blocks this widget's signals while it does so.
    connect(_headerText, &QPlainTextEdit::textChanged, this, [this] { _model->setHeaderText(_headerText->toPlainText()); });
    connect(_terms, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setTermsText(text); });
    // activated fires only when the user picks an entry, not when sync rebuilds the list. The
    // model gets the item's stored value, not its visible label.
    connect(_currency, &QComboBox::activated, this,
            [this](int index) { _model->setCurrency(_currency->itemData(index).toString()); });
    connect(_model, &ChangeNotifier::changed, this, &DesktopDocumentEditor::sync);
    connect(_model, &DocumentEditorViewModel::linesChanged, this, &DesktopDocumentEditor::syncLines);
    connect(_model, &DocumentEditorViewModel::notice, this, [this](const QString &text) { showSnack(this, text); });
    // A language change rewrites the captions in place, so the page need not be rebuilt.
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopDocumentEditor::applyTexts);

    // Runs last because it ends in syncLines and sync, which use nearly every widget created
    // above.
    applyTexts();
    applyIcons();
}

DesktopDocumentEditor::~DesktopDocumentEditor() = default;

// Takes both wordings as UTF-8, which the German umlauts need, and leaves the choice between them
// to salesText and the current localization.
QString DesktopDocumentEditor::tr2(const char *de, const char *en) const
{
    return salesText(_context.localizations(), QString::fromUtf8(de), QString::fromUtf8(en));
}

// Gives the item list 45 percent of the body height, kept between 280 and 640 pixels: 1000 gives
// 450, 500 would give 225 and is raised to 280, and 1600 would give 720 and is cut to 640.
int DesktopDocumentEditor::linesBoxHeight(int bodyHeight)
{
    return std::clamp(int(bodyHeight * 0.45), 280, 640);
}

// Creates the form's widgets and stores them in members. It must run before the constructor
// connects signals, and it sets no captions on the labels; applyTexts does that.
QWidget *DesktopDocumentEditor::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("documentEditorForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(14);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("documentEditorError"));
    _error->setWordWrap(true);
    layout->addWidget(_error);

    auto *header = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    _customerLabel = salesFieldLabel();
    left->addWidget(_customerLabel);
    _customerField = documentTapField("customerField");
    left->addWidget(_customerField);
    _customerBlock = salesInfoBlock("customerBlock", SalesInfoBlock::Variant::document);
    left->addWidget(_customerBlock);
    left->addStretch();
    header->addLayout(left, 1);
    const SalesTitleColumn right = salesTitleColumn("documentTitleField", "documentIdLine", SalesInfoBlock::Variant::document);
    _docTitle = right.title;
    _senderBlock = right.sender;
    _idLine = right.idLine;
    header->addLayout(right.column, 1);
    layout->addLayout(header);

    const SalesTemplateAndTexts texts = addSalesTemplateAndTexts(layout);
    _templateLabel = texts.templateLabel;
    _templateField = texts.templateField;
    _templateHint = texts.templateHint;
    _headerLabel = texts.headerLabel;
    _headerText = texts.headerText;
    _subjectLabel = texts.subjectLabel;
    _subject = texts.subject;

    _referenceLabel = salesFieldLabel();
    _referenceField = documentTapField("referenceField");
    _referenceBox = editorFieldColumn(_referenceLabel, _referenceField);
    layout->addWidget(_referenceBox);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    _termsLabel = salesFieldLabel();
    _terms = new QLineEdit;
    _terms->setObjectName(QStringLiteral("termsField"));
    // This is only a hint for input methods such as on-screen keyboards. Other characters can
    // still be typed, so the model receives the raw text.
    _terms->setInputMethodHints(Qt::ImhDigitsOnly);
    // Label and field share one box so that sync can hide them together. The issued date stays
    // visible for all document types, so its box is not kept.
    _termsBox = editorFieldColumn(_termsLabel, _terms);
    dates->addWidget(_termsBox, 1);
    _currencyLabel = salesFieldLabel();
    _currency = new QComboBox;
    _currency->setObjectName(QStringLiteral("currencyField"));
    _currencyBox = editorFieldColumn(_currencyLabel, _currency);
    dates->addWidget(_currencyBox, 1);
    _issuedLabel = salesFieldLabel();
    _issuedField = documentTapField("issuedDateField");
    dates->addWidget(editorFieldColumn(_issuedLabel, _issuedField), 1);
    _dueLabel = salesFieldLabel();
    _dueField = documentTapField("dueDateField");
    _dueBox = editorFieldColumn(_dueLabel, _dueField);
    dates->addWidget(_dueBox, 1);
    layout->addLayout(dates);

    _itemsHeading = new QLabel;
    _itemsHeading->setProperty("styleRole", QStringLiteral("titleMedium"));
    layout->addWidget(_itemsHeading);
    _linesBox = new QFrame;
    _linesBox->setObjectName(QStringLiteral("documentLinesBox"));
    // The selector names this one object, so the border does not spread to frames nested inside
    // the box.
    _linesBox->setStyleSheet(QStringLiteral("#documentLinesBox { border: 1px solid rgba(127,127,127,0.45); border-radius: 8px; }"));
    // The body has no useful height yet, so the box starts at the minimum of 280; resizeEvent sets
    // the real value.
    _linesBox->setFixedHeight(linesBoxHeight(0));
    auto *box = new QVBoxLayout(_linesBox);
    box->setContentsMargins(1, 1, 1, 8);
    box->setSpacing(4);
    _itemsHeader = new SalesLineHeader(8);
    box->addWidget(_itemsHeader);
    _lines = new DocumentLinesView(*_model, _context);
    // The captions follow the lines' width, which a scroll bar narrows.
    _lines->viewport()->installEventFilter(this);
    box->addWidget(_lines, 1);
    _addItem = new QPushButton;
    _addItem->setObjectName(QStringLiteral("addItemButton"));
    box->addWidget(_addItem, 0, Qt::AlignLeft);
    layout->addWidget(_linesBox);
    // The room the page has beyond the form goes below it, not between its rows.
    layout->addStretch(1);
    return form;
}

// Starts the model on the first show only. Later shows, for example after the page was hidden,
// must not start it again and disturb edits in progress.
void DesktopDocumentEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    // The zero timer lets the current show event finish before the model starts. With this as its
    // context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { _model->start(); });
}

// Keeps the column captions aligned with the rows. The event is only watched, and is then passed
// on to the base class.
bool DesktopDocumentEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (_lines && watched == _lines->viewport() && event->type() == QEvent::Resize)
        _itemsHeader->setTrailingInset(_lines->width() - _lines->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

void DesktopDocumentEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measured from the body and not the whole page, so the height of the button bar is left out.
    _linesBox->setFixedHeight(linesBoxHeight(_body->height()));
}

// Redraws what takes its colours from the palette when the theme changes.
void DesktopDocumentEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can arrive while the page is still being constructed; the test on _save skips
    // them until the buttons exist.
    if (event->type() == QEvent::PaletteChange && _save) {
        applyIcons();
        _lines->refresh();
        sync();
    }
}

void DesktopDocumentEditor::applyIcons()
{
    setSalesButtonIcon(_save, LineIcon::save);
    setSalesButtonIcon(_finalize, LineIcon::lock);
    setSalesButtonIcon(_addItem, LineIcon::add);
    setSalesButtonIcon(_issuedField, LineIcon::calendarToday);
    setSalesButtonIcon(_dueField, LineIcon::calendarToday);
}

void DesktopDocumentEditor::close()
{
    // Emitted before the page is popped, so directly connected listeners still find it in place.
    Q_EMIT closed();
    popEditorPage(this);
}

// Sets every fixed caption for the current language. It runs at the end of construction and after
// each language change, and finishes with a full sync because some field contents are translated
// too.
void DesktopDocumentEditor::applyTexts()
{
    const AppLocalizations &texts = _context.localizations();
    const DocumentEditorViewModel &m = *_model;
    _title->setText(m.openedWithId() ? texts.accountingDocumentEditorTitle(m.docType())
                                     : texts.accountingNewDocument(m.docType()));
    _save->setText(tr2("Speichern", "Save"));
    _finalize->setText(tr2("Finalisieren", "Finalize"));
    _refresh->setToolTip(tr2("Aktualisieren", "Refresh"));
    _customerLabel->setText(tr2("Kunde", "Customer"));
    _docTitle->setPlaceholderText(tr2("Titel", "Title"));
    _templateLabel->setText(tr2("Vorlage", "Template"));
    _headerLabel->setText(tr2("Kopfzeile", "Header"));
    _subjectLabel->setText(tr2("Betreff", "Subject"));
    _referenceLabel->setText(tr2("Referenz", "Reference"));
    _termsLabel->setText(tr2("Zahlungsziel (Tage)", "Terms (days)"));
    _currencyLabel->setText(tr2("Währung", "Currency"));
    _issuedLabel->setText(tr2("Ausgestellt (JJJJ-MM-TT)", "Issued (YYYY-MM-DD)"));
    // Offers and estimates use the same date field as the other types, but it is captioned as the
    // end of their validity instead of a due date.
    const bool validity = m.docType() == u"offer" || m.docType() == u"estimate";
    _dueLabel->setText(validity ? tr2("Gültig bis", "Valid To") : tr2("Fällig (JJJJ-MM-TT)", "Due (YYYY-MM-DD)"));
    _itemsHeading->setText(tr2("Positionen", "Items"));
    _itemsHeader->place(texts, !m.isDeliveryNote());
    _addItem->setText(tr2("Position hinzufügen", "Add item"));
    // Goes before sync so that _rowsLocked is already up to date; otherwise sync could see a
    // changed lock and refresh the rows a second time.
    syncLines();
    sync();
}

void DesktopDocumentEditor::syncLines()
{
    // Remembers the lock state the rows were last refreshed with, which sync compares with the
    // model's.
    _rowsLocked = _model->isLocked();
    _lines->refresh();
}

// Copies the model's whole state into the widgets and can be called at any time, even before the
// model has started. It must not cause writes back to the model, or each change would trigger
// another one.
void DesktopDocumentEditor::sync()
{
    const DocumentEditorViewModel &m = *_model;
    const bool busy = m.busy();
    const bool locked = m.isLocked();
    const bool hasDocument = m.document().has_value();
    // Before the start there is no document yet, so the busy page is shown then as well and the
    // "No document" text does not flash up.
    if (busy || !m.started())
        _body->setCurrentIndex(0);
    else if (!hasDocument) {
        // Without a document, the model's error is the page's message if there is one.
        _noDocument->setText(m.error().value_or(tr2("Kein Dokument", "No document")));
        _body->setCurrentWidget(_noDocument);
    } else {
        _body->setCurrentWidget(_scroll);
    }
    _save->setEnabled(!busy && !locked);
    // Finalizing also needs a document id, so a new document has to be saved first. Refresh, by
    // contrast, stays available for a locked document.
    _finalize->setEnabled(!busy && m.documentId().has_value() && !locked);
    _refresh->setEnabled(!busy);

    showSalesError(_error, m.error());

    const std::optional<Customer> customer = m.selectedCustomer();
    _customerField->setEnabled(!locked);
    // Button texts treat "&" as a shortcut marker, so a name such as "A & B" goes through
    // withoutMnemonic first. The fallback text is fixed and has no such sign.
    setSalesTapField(_customerField,
                     customer ? withoutMnemonic(customerPickerTitle(*customer)) : tr2("Kunde auswählen", "Select customer"),
                     TapFieldEnd::search);
    fillSalesCustomerBlock(_customerBlock, customer, _context.localizations());

    _docTitle->setEnabled(!locked);
    // Setting a line edit's text moves the cursor to its end, so text that already matches must be
    // left alone while the user is typing in the middle.
    setTextIfChanged(_docTitle, m.titleText());
    fillSalesSenderBlock(_senderBlock, _context.session().selectedCompany(), _context.localizations());
    const std::optional<QString> id = m.documentId();
    _idLine->setVisible(id.has_value());
    _idLine->setText(QStringLiteral("ID: ") + id.value_or(QString()));

    _templateField->setEnabled(!locked);
    showSalesTemplateChoice(_templateField, _templateHint, m.templates(), m.selectedTemplateId(), m.autoTemplateId(),
                            m.loadingTemplates());

    {
        // Without the blocker, textChanged would send this text straight back to the model. The
        // inner braces end the blocking right after the write.
        const QSignalBlocker quiet(_headerText);
        setTextIfChanged(_headerText, m.headerText());
    }
    setTextIfChanged(_subject, m.subjectText());
    _headerText->setEnabled(!locked);
    _subject->setEnabled(!locked);

    _referenceBox->setVisible(m.needsReference());
    _referenceField->setEnabled(!locked);
    setSalesTapField(_referenceField, withoutMnemonic(m.referenceText()),
                     m.loadingInvoices() ? TapFieldEnd::loading : TapFieldEnd::search);

    // A delivery note carries no prices, so terms, currency and due date disappear while the
    // issued date stays.
    const bool prices = !m.isDeliveryNote();
    _termsBox->setVisible(prices);
    _currencyBox->setVisible(prices);
    _dueBox->setVisible(prices);
    _terms->setEnabled(!locked);
    setTextIfChanged(_terms, m.termsText());
    {
        const QSignalBlocker quiet(_currency);
        _currency->clear();
        // Stays -1 when no item matches the model's currency, which leaves the box without a
        // selection instead of showing a wrong one.
        int current = -1;
        for (const DocumentCurrencyItem &item : m.currencyDropdownItems()) {
            _currency->addItem(item.label, item.value);
            if (item.value == m.currency())
                current = _currency->count() - 1;
        }
        _currency->setCurrentIndex(current);
        _currency->setEnabled(!locked);
    }
    // Blank text is shown as a dash so that the button does not look empty. When locked, the field
    // also loses its end icon.
    const auto showDate = [locked](QPushButton *field, const QString &text) {
        const QString shown = text.trimmed().isEmpty() ? QStringLiteral("—") : text.trimmed();
        setSalesTapField(field, shown,
                         locked ? TapFieldEnd::none : TapFieldEnd::search);
    };
    showDate(_issuedField, m.issuedDateText());
    showDate(_dueField, m.dueDateText());
    _issuedField->setEnabled(!locked);
    _dueField->setEnabled(!locked);
    _addItem->setEnabled(!locked);
    // sync runs on every model change, so the rows are refreshed here only when the lock differs
    // from the one they were last refreshed with.
    if (locked != _rowsLocked)
        syncLines();
}

// Asks for a customer and hands the answer to the model. An empty answer is passed on as well, so
// chooseCustomer has to cope with it.
QCoro::Task<> DesktopDocumentEditor::pickCustomer()
{
    if (_model->isLocked())
        co_return;
    auto *dialog = documentCustomerPicker(_context.localizations(), QPointer<DocumentEditorViewModel>(_model));
    // Must be created before the await: the page can be destroyed while the dialog is open, and
    // the members may be used afterwards only if this still holds.
    Mounted mounted(this);
    const std::optional<QString> chosen = co_await SalesPickerDialog::pick(this, dialog);
    if (mounted)
        _model->chooseCustomer(chosen);
}

QCoro::Task<> DesktopDocumentEditor::pickTemplate()
{
    if (_model->isLocked())
        co_return;
    // The picker also gets the document type; the weak model pointer lets it notice when the model
    // is gone.
    auto *dialog = salesTemplatePicker(_context.localizations(), _model->docType(),
                                       QPointer<DocumentEditorViewModel>(_model));
    Mounted mounted(this);
    const std::optional<QString> chosen = co_await SalesPickerDialog::pick(this, dialog);
    if (mounted)
        _model->chooseTemplate(chosen);
}

QCoro::Task<> DesktopDocumentEditor::pickReference()
{
    if (_model->isLocked())
        co_return;
    // Without a customer the model says so and nothing opens.
    Mounted mounted(this);
    // This coroutine suspends twice, here and in the dialog, and the page can vanish during either
    // wait, so mounted is tested after both.
    const bool ready = co_await _model->prepareReferencePicker();
    if (!mounted || !ready)
        co_return;
    auto *dialog = documentReferencePicker(_context.localizations(), QPointer<DocumentEditorViewModel>(_model));
    const std::optional<QString> chosen = co_await SalesPickerDialog::pick(this, dialog);
    if (mounted)
        _model->chooseReference(chosen);
}

// One coroutine serves both date fields; issued selects the starting day and the setter that
// receives the result.
QCoro::Task<> DesktopDocumentEditor::pickDate(bool issued)
{
    if (_model->isLocked())
        co_return;
    const QDate initial = issued ? _model->issuedPickerStart() : _model->duePickerStart();
    Mounted mounted(this);
    // The calendar is limited to 1 January 2000 through 1 January 2100.
    auto picking = DatePickerDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1), tr2("OK", "OK"),
                                          tr2("Abbrechen", "Cancel"));
    const std::optional<QDate> picked = co_await std::move(picking);
    // Cancelling leaves the date as it was; unlike the other pickers, nothing is passed to the
    // model then.
    if (!mounted || !picked)
        co_return;
    if (issued)
        _model->pickIssuedDate(*picked);
    else
        _model->pickDueDate(*picked);
}

// Registers this page as the document editor that other accounting pages open through the hooks. A
// second call for the same context changes nothing, and an editor that is already registered is
// kept.
void installDocumentEditorPage(EngineContext &context)
{
    InvoicePageHooks &hooks = invoicePageHooks(context);
    if (hooks.documentEditor)
        return;
    // The context is captured by reference and must outlive the hook. The page is created without
    // a parent, so whoever calls the hook has to take it over.
    hooks.documentEditor = [&context](QString title, QString docType, QString documentId) -> QWidget * {
        return new DesktopDocumentEditor(context, std::move(title), std::move(docType), std::move(documentId));
    };
}

} // namespace palvero
