/*
 * Builds the page for writing or editing an invoice and binds it to an InvoiceEditorViewModel that
 * holds the state. Input travels one way: user signals and pickers call setters on the model. It
 * comes back the other way: the model's changed signal runs sync and linesChanged runs syncLines,
 * and both rewrite the widgets from the model. Widgets are created without texts; applyTexts fills
 * them and runs again when the localization changes. Pickers, the save and the finalize are
 * coroutines started from button clicks, so code after an await first checks that the page still
 * exists. Data loading waits until the page is first shown.
 */
#include "views/desktop/accounting/invoices/desktop_invoice_editor.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/number_field.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/mounted.h"
#include "toolkit/navigator.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/invoices/invoice_action_flows.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/invoices/invoice_page_actions.h"
#include "viewmodels/accounting/invoices/invoice_editor_view_model.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/customers/customer_create_dialog.h"
#include "views/desktop/accounting/invoices/editor_page_frame.h"
#include "views/desktop/accounting/invoices/invoice_item_editor.h"
#include "views/desktop/accounting/invoices/menu_choice.h"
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
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>


namespace palvero {

using mervane_shared::Customer;
using mervane_shared::PaymentAccount;

namespace {

// These strings are the keys of _dateFields and _dateLabels, the argument of pickDate and the stem
// of object names: "issued" gives "issuedField", and "serviceFrom" also gives "serviceFromClear".
// Changing one renames the widgets as well.
const QString kServiceFrom = QStringLiteral("serviceFrom");
const QString kServiceTo = QStringLiteral("serviceTo");
const QString kIssued = QStringLiteral("issued");
const QString kDue = QStringLiteral("due");

/// The save started by the button: its result closes the page through the model.
QCoro::Task<> saveAndClose(QCoro::Task<std::optional<mervane_shared::Invoice>> save)
{
    // The invoice in the result is dropped here, which turns the task into the plain Task<> handed
    // to fireAndForget. The task is move-only, hence the std::move.
    co_await std::move(save);
}

/// Sets the combo box to `value`; a value it does not offer shows no choice.
void showChoice(QComboBox *box, const QString &value)
{
    // findText gives -1 for a text not in the list, and index -1 clears the selection: "EUR"
    // selects entry 0 of the currency box, "GBP" none. Signals are blocked so that showing a value
    // is not taken for a choice.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findText(value));
}

} // namespace

// Order matters here: the model comes first because every handler uses it, then the widgets, then
// the connections, and last the first fill. sync and applyTexts dereference nearly all widget
// members without null checks, so neither may run before buildForm has returned.
DesktopInvoiceEditor::DesktopInvoiceEditor(EngineContext &context, std::optional<QString> invoiceId, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setObjectName(QStringLiteral("DesktopInvoiceEditor"));
    // The model is a child of the page and goes away with it. The lambda holds the context by
    // reference and asks for the language at each call, so a later language switch is seen; the
    // context has to outlive the model.
    _model = new InvoiceEditorViewModel(context.session(), context.api(), context.clock(), context.log(),
                                        std::move(invoiceId), [&context] { return salesIsGerman(context.localizations()); },
                                        this);
    // Installs the default desktop UI, so that _ui and _actions are set before a button can start
    // a finalize. A later setUi call replaces both.
    setUi(nullptr);
    _model->setCreateCustomer(
        [&context, this](QString companyId) { return showCustomerCreateDialog(context, this, std::move(companyId)); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const EditorPageBar bar = editorPageBar(QStringLiteral("invoiceEditor"));
    _back = bar.back;
    _title = bar.title;
    _saveDraft = addEditorBarButton(bar, "saveDraftButton");
    _finalize = addEditorBarButton(bar, "finalizeButton");
    root->addWidget(bar.bar);

    QScrollArea *scroll = editorScrollArea(QStringLiteral("invoiceEditorScroll"));
    scroll->setWidget(editorCentredForm(buildForm(), 1180));
    root->addWidget(scroll, 1);

    // An invalid QVariant stands for "no result"; close turns it into an empty optional for the
    // navigator.
    connect(_back, &QToolButton::clicked, this, [this] { close(QVariant()); });
    // When stopAtRefusedField returns true the click ends here and nothing is saved. Otherwise the
    // save runs detached, and the page closes only when the model emits closeRequested, not when
    // the task returns.
    connect(_saveDraft, &QPushButton::clicked, this, [this] {
        if (!stopAtRefusedField(this))
            fireAndForget(saveAndClose(_model->save(true)), _context.log(), QStringLiteral("Invoice save"));
    });
    connect(_finalize, &QPushButton::clicked, this, [this] {
        if (!stopAtRefusedField(this))
            fireAndForget(runFinalizeMenu(), _context.log(), QStringLiteral("Invoice finalize"));
    });
    connect(_model, &InvoiceEditorViewModel::closeRequested, this,
            [this](const mervane_shared::Invoice &saved) { close(QVariant::fromValue(saved)); });
    // Field changes and line changes have separate signals, so an edit to a field does not have to
    // walk and re-place the line rows.
    connect(_model, &ChangeNotifier::changed, this, &DesktopInvoiceEditor::sync);
    connect(_model, &InvoiceEditorViewModel::linesChanged, this, &DesktopInvoiceEditor::syncLines);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopInvoiceEditor::applyTexts);

    // Called after the connections are made, so that a change signal it causes already reaches the
    // finished widgets. The calls below then fill everything once, whether or not a signal came.
    _model->applyLocaleDefaults();
    syncLines();
    applyTexts();
    applyIcons();
}

DesktopInvoiceEditor::~DesktopInvoiceEditor() = default;

void DesktopInvoiceEditor::setUi(AccountingUi *ui)
{
    // A UI handed in stays the caller's: the empty deleter keeps the shared pointer from
    // destroying it, so it must outlive the page and any flow still using it. With null the page
    // makes a DesktopAccountingUi of its own, which is deleted with its last shared owner.
    _ui = ui ? std::shared_ptr<AccountingUi>(ui, [](AccountingUi *) {})
             : std::shared_ptr<AccountingUi>(std::make_shared<DesktopAccountingUi>(_context, this));
    // The flows are given the UI when they are made, so they have to be rebuilt after _ui changes.
    // A finalize already running holds its own pointer to the former flows and continues with
    // those.
    _actions = makeInvoiceActionFlows(_context, _ui, this);
}

// Asks for the kind of finalize in a menu at the lower left corner of the button, then hands the
// choice to finalize. Dismissing the menu yields no action and ends the coroutine without a
// change.
QCoro::Task<> DesktopInvoiceEditor::runFinalizeMenu()
{
    // Made before the first suspension, because the page can be deleted while the menu is open.
    // After the await it has to be tested before any member is touched.
    Mounted mounted(this);
    auto choosing = chooseFinalizeAction(this, _context.localizations(), _finalize->mapToGlobal(_finalize->rect().bottomLeft()));
    const std::optional<InvoiceFinalizeAction> action = co_await std::move(choosing);
    if (!mounted || !action)
        co_return;
    co_await finalize(*action);
}

QCoro::Task<> DesktopInvoiceEditor::finalize(InvoiceFinalizeAction action)
{
    // Kept here: the flow may outlast the page.
    const std::shared_ptr<InvoiceActionFlows> flows = _actions;
    // No member of the page is used after this await; the local pointer alone keeps the flows
    // alive until the coroutine ends.
    co_await flows->finalizeFromEditor(*_model, action);
}

// Creates the form from top to bottom, stores the widgets that later need texts or values, and
// connects them to the model. Labels stay empty here, since applyTexts and sync fill them. The
// form is returned without a parent; the constructor places it in the scroll area.
QWidget *DesktopInvoiceEditor::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("invoiceEditorForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(14);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("invoiceEditorError"));
    _error->setWordWrap(true);
    layout->addWidget(_error);

    // Header: customer left, title and sender right.
    auto *header = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    _customerLabel = salesFieldLabel();
    left->addWidget(_customerLabel);
    auto *customerRow = new QHBoxLayout;
    _customerField = salesTapField("customerField");
    customerRow->addWidget(_customerField, 1);
    _newCustomer = new QPushButton;
    _newCustomer->setObjectName(QStringLiteral("newCustomerButton"));
    customerRow->addWidget(_newCustomer);
    left->addLayout(customerRow);
    _customerBlock = salesInfoBlock("customerBlock");
    left->addWidget(_customerBlock);
    left->addStretch();
    header->addLayout(left, 1);
    const SalesTitleColumn right = salesTitleColumn("invoiceTitleField", "invoiceIdLine");
    _invoiceTitle = right.title;
    _senderBlock = right.sender;
    _invoiceIdLine = right.idLine;
    header->addLayout(right.column, 1);
    layout->addLayout(header);

    // The helper adds its widgets to the layout itself and returns the pointers, which are copied
    // into members so that applyTexts and sync can reach them.
    const SalesTemplateAndTexts texts = addSalesTemplateAndTexts(layout);
    _templateLabel = texts.templateLabel;
    _templateField = texts.templateField;
    _templateHint = texts.templateHint;
    _headerLabel = texts.headerLabel;
    _headerText = texts.headerText;
    _subjectLabel = texts.subjectLabel;
    _subject = texts.subject;

    // Terms, dates and the external note.
    auto *terms = new QHBoxLayout;
    auto *grid = new QGridLayout;
    _termsLabel = salesFieldLabel();
    _terms = new QLineEdit;
    _terms->setObjectName(QStringLiteral("paymentTermsField"));
    // This is only a hint for input methods and does not reject other characters. The raw text
    // goes to the model through setPaymentTermsText.
    _terms->setInputMethodHints(Qt::ImhDigitsOnly);
    _currencyLabel = salesFieldLabel();
    _currency = new QComboBox;
    _currency->setObjectName(QStringLiteral("currencyField"));
    // The entries are the stored values themselves: the handler passes the item text to the model
    // and showChoice looks the model's value up by text. They must therefore stay untranslated, as
    // must the language codes below.
    _currency->addItems({QStringLiteral("EUR"), QStringLiteral("USD")});
    _languageLabel = salesFieldLabel();
    _language = new QComboBox;
    _language->setObjectName(QStringLiteral("languageField"));
    _language->addItems({QStringLiteral("de-DE"), QStringLiteral("en-US")});
    grid->addWidget(_termsLabel, 0, 0);
    grid->addWidget(_currencyLabel, 0, 1);
    grid->addWidget(_languageLabel, 0, 2);
    grid->addWidget(_terms, 1, 0);
    grid->addWidget(_currency, 1, 1);
    grid->addWidget(_language, 1, 2);
    // The position in this array decides the place in the grid: the service period takes the first
    // pair of cells, the issue and due dates the second.
    const QString dateKeys[] = {kServiceFrom, kServiceTo, kIssued, kDue};
    for (int i = 0; i < 4; ++i) {
        const QString &key = dateKeys[i];
        QLabel *label = salesFieldLabel();
        _dateLabels.insert(key, label);
        auto *field = new QPushButton;
        field->setObjectName(key + QStringLiteral("Field"));
        field->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
        _dateFields.insert(key, field);
        auto *cell = new QHBoxLayout;
        cell->addWidget(field, 1);
        // Only the two service dates can be empty in the model, so only they get a clear button,
        // which sets std::nullopt.
        if (key == kServiceFrom || key == kServiceTo) {
            auto *clear = new QToolButton;
            clear->setObjectName(key + QStringLiteral("Clear"));
            cell->addWidget(clear);
            (key == kServiceFrom ? _clearServiceFrom : _clearServiceTo) = clear;
            // The key is captured by value. The loop's reference points into a local array that is
            // gone once buildForm returns, long before a click.
            connect(clear, &QToolButton::clicked, this, [this, key] {
                key == kServiceFrom ? _model->setServiceFrom(std::nullopt) : _model->setServiceTo(std::nullopt);
            });
        }
        // Each pair of dates takes two grid rows below rows 0 and 1, labels above fields. For i =
        // 0 and 1 the label row is 2 and the field row 3; for i = 2 and 3 they are 4 and 5. The
        // column is i % 2.
        const int row = 2 + (i / 2) * 2;
        grid->addWidget(label, row, i % 2);
        grid->addLayout(cell, row + 1, i % 2);
        connect(field, &QPushButton::clicked, this,
                [this, key] { fireAndForget(pickDate(key), _context.log(), QStringLiteral("Invoice date")); });
    }
    terms->addLayout(grid, 1);
    auto *external = new QVBoxLayout;
    _externalLabel = salesFieldLabel();
    external->addWidget(_externalLabel);
    _externalNote = salesTextArea("externalNoteField", 6, 8);
    external->addWidget(_externalNote);
    external->addStretch();
    terms->addLayout(external, 1);
    layout->addLayout(terms);

    _internalSection = new CollapsibleSection(QString(), nullptr, false);
    _internalSection->setObjectName(QStringLiteral("internalNoteSection"));
    _internalNote = salesTextArea("internalNoteField", 3, 6);
    _internalSection->bodyLayout()->addWidget(_internalNote);
    layout->addWidget(_internalSection);

    // Lines.
    _itemsHeading = new QLabel;
    _itemsHeading->setProperty("styleRole", QStringLiteral("listTileTitle"));
    layout->addWidget(_itemsHeading);
    auto *items = new QFrame;
    items->setObjectName(QStringLiteral("invoiceItems"));
    items->setFrameShape(QFrame::StyledPanel);
    auto *itemsOuter = new QVBoxLayout(items);
    itemsOuter->setContentsMargins(0, 0, 0, 0);
    itemsOuter->setSpacing(0);
    _itemsHeader = new SalesLineHeader(8);
    itemsOuter->addWidget(_itemsHeader);
    // Holds nothing but the line rows, as the header sits in the outer layout. That is why
    // syncLines can use a line's index directly as its layout position.
    _itemsLayout = new QVBoxLayout;
    _itemsLayout->setSpacing(1);
    itemsOuter->addLayout(_itemsLayout);
    layout->addWidget(items);
    _addItem = new QPushButton;
    _addItem->setObjectName(QStringLiteral("addItemButton"));
    layout->addWidget(_addItem, 0, Qt::AlignLeft);

    // Totals at the right.
    auto *totalsRow = new QHBoxLayout;
    totalsRow->addStretch(1);
    auto *totals = new QGridLayout;
    _totalsHeading = new QLabel;
    _totalsHeading->setProperty("styleRole", QStringLiteral("listTileTitle"));
    totals->addWidget(_totalsHeading, 0, 0, 1, 2);
    _netLabel = new QLabel;
    _taxLabel = new QLabel;
    _grossLabel = new QLabel;
    _net = new QLabel;
    _net->setObjectName(QStringLiteral("totalNet"));
    _tax = new QLabel;
    _tax->setObjectName(QStringLiteral("totalTax"));
    _gross = new QLabel;
    _gross->setObjectName(QStringLiteral("totalGross"));
    QFont strong = _gross->font();
    strong.setBold(true);
    _gross->setFont(strong);
    _grossLabel->setFont(strong);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    totals->addWidget(_netLabel, 1, 0);
    totals->addWidget(_net, 1, 1, Qt::AlignRight);
    totals->addWidget(_taxLabel, 2, 0);
    totals->addWidget(_tax, 2, 1, Qt::AlignRight);
    totals->addWidget(rule, 3, 0, 1, 2);
    totals->addWidget(_grossLabel, 4, 0);
    totals->addWidget(_gross, 4, 1, Qt::AlignRight);
    totals->setColumnMinimumWidth(1, 120);
    totalsRow->addLayout(totals);
    layout->addLayout(totalsRow);

    // Footer and payment.
    auto *footer = new QHBoxLayout;
    auto *footerLeft = new QVBoxLayout;
    _footerLabel = salesFieldLabel();
    footerLeft->addWidget(_footerLabel);
    _footerText = salesTextArea("footerTextField", 4, 6);
    footerLeft->addWidget(_footerText);
    footerLeft->addStretch();
    footer->addLayout(footerLeft, 3);
    auto *payment = new QVBoxLayout;
    _accountHeading = salesFieldLabel();
    payment->addWidget(_accountHeading);
    _account = new ElidedComboBox;
    _account->setObjectName(QStringLiteral("paymentAccountField"));
    payment->addWidget(_account);
    _accountHint = new QLabel;
    _accountHint->setObjectName(QStringLiteral("paymentAccountHint"));
    _accountHint->setStyleSheet(QStringLiteral("color: gray;"));
    payment->addWidget(_accountHint);
    _paymentBlock = salesInfoBlock("paymentBlock");
    payment->addWidget(_paymentBlock);
    footer->addLayout(payment, 2);
    layout->addLayout(footer);
    // The room the page has beyond the form goes below it, not between its rows.
    layout->addStretch(1);

    connect(_customerField, &QPushButton::clicked, this,
            [this] { fireAndForget(pickCustomer(), _context.log(), QStringLiteral("Customer picker")); });
    connect(_newCustomer, &QPushButton::clicked, this,
            [this] { fireAndForget(_model->newCustomerInline(), _context.log(), QStringLiteral("New customer")); });
    connect(_templateField, &QPushButton::clicked, this,
            [this] { fireAndForget(pickTemplate(), _context.log(), QStringLiteral("Template picker")); });
    // textEdited fires only for typing, not for setText, so sync can write these line edits
    // without the text coming back to the model.
    connect(_invoiceTitle, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setTitle(text); });
    connect(_subject, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setSubject(text); });
    connect(_terms, &QLineEdit::textEdited, this, [this](const QString &text) { _model->setPaymentTermsText(text); });
    // QPlainTextEdit has no counterpart to textEdited: textChanged also fires when the program
    // sets the text. For that reason sync blocks the signals of these four editors while it fills
    // them.
    connect(_headerText, &QPlainTextEdit::textChanged, this, [this] { _model->setHeaderText(_headerText->toPlainText()); });
    connect(_footerText, &QPlainTextEdit::textChanged, this, [this] { _model->setFooterText(_footerText->toPlainText()); });
    connect(_externalNote, &QPlainTextEdit::textChanged, this,
            [this] { _model->setExternalNote(_externalNote->toPlainText()); });
    connect(_internalNote, &QPlainTextEdit::textChanged, this,
            [this] { _model->setInternalNote(_internalNote->toPlainText()); });
    // activated is emitted only when the user picks an entry, not when sync sets the index.
    connect(_currency, &QComboBox::activated, this, [this](int index) { _model->setCurrency(_currency->itemText(index)); });
    connect(_language, &QComboBox::activated, this, [this](int index) { _model->setLanguage(_language->itemText(index)); });
    // The first entry, "No payment account", is added without item data, so its QVariant is
    // invalid and becomes std::nullopt. The other entries carry the account id.
    connect(_account, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _account->itemData(index);
        _model->setPaymentAccountId(id.isValid() ? std::optional(id.toString()) : std::nullopt);
    });
    connect(_addItem, &QPushButton::clicked, this, [this] { _model->addLine(); });
    return form;
}

// A widget can be shown many times, for instance after being hidden, so the flag limits the
// loading to the first time.
void DesktopInvoiceEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    _shownOnce = true;
    // The zero timer moves the loads out of the show event into the next pass of the event loop.
    // With the page as context object, the call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] { _model->startLoads(); });
}

void DesktopInvoiceEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can reach the widget before the constructor has made the buttons; _saveDraft
    // is still null then and there is nothing to refresh.
    if (event->type() == QEvent::PaletteChange && _saveDraft) {
        applyIcons();
        syncLines();
        sync();
    }
}

void DesktopInvoiceEditor::applyIcons()
{
    setSalesButtonIcon(_saveDraft, LineIcon::save);
    setSalesButtonIcon(_finalize, LineIcon::checkCircle);
    setSalesButtonIcon(_newCustomer, LineIcon::personAdd);
    setSalesButtonIcon(_addItem, LineIcon::add);
    setSalesButtonIcon(_clearServiceFrom, LineIcon::close);
    setSalesButtonIcon(_clearServiceTo, LineIcon::close);
    // as_const keeps the loop from detaching the hash. Iterating over a QHash yields its values,
    // here the buttons, in no fixed order, which does not matter as all get the same icon.
    for (QPushButton *field : std::as_const(_dateFields))
        setSalesButtonIcon(field, LineIcon::calendarToday);
}

// The single exit of the page, used by the back arrow and by the model's closeRequested. The
// signal goes out before the pop, so listeners get the result while the page is still in its
// navigator, and also when there is none.
void DesktopInvoiceEditor::close(QVariant result)
{
    Q_EMIT closed(result);
    popEditorPage(this, result.isValid() ? std::optional(result) : std::nullopt);
}

// Sets the texts that depend on the language alone. It ends with syncLines and sync because those
// also produce translated texts, such as the page title and the hints, which would otherwise stay
// in the former language.
void DesktopInvoiceEditor::applyTexts()
{
    const AppLocalizations &t = _context.localizations();
    // This local name hides QObject::tr within the method. Each call gives the German and the
    // English wording, and fromUtf8 is needed for the umlauts.
    const auto tr = [&t](const char *de, const char *en) { return salesText(t, QString::fromUtf8(de), QString::fromUtf8(en)); };
    _saveDraft->setText(tr("Entwurf speichern", "Save draft"));
    _finalize->setText(tr("Finalisieren", "Finalize"));
    _finalize->setToolTip(tr("Finalisieren", "Finalize"));
    _customerLabel->setText(tr("Kunde", "Customer"));
    _newCustomer->setText(tr("Neu", "New"));
    _invoiceTitle->setPlaceholderText(tr("Titel", "Title"));
    _templateLabel->setText(tr("Vorlage", "Template"));
    _headerLabel->setText(tr("Kopfzeile", "Header"));
    _subjectLabel->setText(tr("Betreff", "Subject"));
    _termsLabel->setText(tr("Zahlungsziel (Tage)", "Terms (days)"));
    _currencyLabel->setText(tr("Währung", "Currency"));
    _languageLabel->setText(tr("Sprache", "Language"));
    // value() returns a null pointer for an unknown key, so this relies on buildForm having
    // inserted a label for each of the four keys.
    _dateLabels.value(kServiceFrom)->setText(tr("Leistungszeitraum von", "Service from"));
    _dateLabels.value(kServiceTo)->setText(tr("Leistungszeitraum bis", "Service to"));
    _dateLabels.value(kIssued)->setText(tr("Ausgestellt", "Issued"));
    _dateLabels.value(kDue)->setText(tr("Fällig", "Due"));
    _clearServiceFrom->setToolTip(tr("Leeren", "Clear"));
    _clearServiceTo->setToolTip(tr("Leeren", "Clear"));
    _externalLabel->setText(tr("Externe Notiz", "External note"));
    _internalSection->setTitle(tr("Interne Notiz", "Internal note"));
    _internalNote->setPlaceholderText(tr("Interne Notiz", "Internal note"));
    _itemsHeading->setText(tr("Positionen", "Items"));
    _itemsHeader->place(t, true);
    _addItem->setText(tr("Position hinzufügen", "Add item"));
    _totalsHeading->setText(tr("Summen", "Totals"));
    _netLabel->setText(tr("Netto", "Net"));
    _taxLabel->setText(tr("Steuer", "Tax"));
    _grossLabel->setText(tr("Brutto", "Gross"));
    _footerLabel->setText(tr("Fußzeile", "Footer"));
    _accountHeading->setText(tr("Zahlungskonto", "Payment account"));
    syncLines();
    sync();
}

void DesktopInvoiceEditor::syncLines()
{
    const QList<InvoiceLine> &lines = _model->lines();
    QSet<quint64> keys;
    for (const InvoiceLine &line : lines)
        keys.insert(line.key);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (!keys.contains(it.key())) {
            // Deletion is deferred because the change may have been set off by a signal from
            // inside this very row. Until then the row is still in the layout, but the loop below
            // pushes it behind the current ones.
            it.value()->deleteLater();
            // erase returns the next iterator, so only the other branch advances.
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    const AppLocalizations &texts = _context.localizations();
    for (int i = 0; i < lines.size(); ++i) {
        InvoiceItemEditor *row = _rows.value(lines[i].key);
        if (!row) {
            // Created without a parent; insertWidget below gives it to the items frame.
            row = new InvoiceItemEditor(*_model, lines[i].key);
            _rows.insert(lines[i].key, row);
        } else {
            row->refreshUnits();
        }
        // Inserting a widget that is already in the layout moves it. Going from the first line up,
        // positions 0 to i - 1 are already final, so after the loop the rows stand in the model's
        // order.
        _itemsLayout->insertWidget(i, row);
        // The second argument is false only for a single line. The last one alternates with the
        // position: false, true, false for three lines. Both depend on the whole list, so each row
        // is placed again whenever a line comes or goes.
        row->place(i, lines.size() > 1, texts, i % 2 == 1);
    }
}

// Rewrites all widgets outside the line rows from the model. It runs on every change, also while
// the user types, so it must neither send values back to the model nor disturb the field being
// edited.
void DesktopInvoiceEditor::sync()
{
    const AppLocalizations &t = _context.localizations();
    const auto tr = [&t](const char *de, const char *en) { return salesText(t, QString::fromUtf8(de), QString::fromUtf8(en)); };
    const InvoiceEditorViewModel &m = *_model;
    _title->setText(m.isNew() ? tr("Neue Rechnung", "New invoice") : tr("Rechnung bearbeiten", "Edit invoice"));
    const bool busy = m.busy();
    _saveDraft->setEnabled(!busy);
    _finalize->setEnabled(!busy);
    _newCustomer->setEnabled(!busy);
    _templateField->setEnabled(!busy && !m.loadingTemplates());

    showSalesError(_error, m.error());

    const std::optional<Customer> customer = m.selectedCustomer();
    _customerField->setEnabled(!m.loadingCustomers());
    // A push button reads "&" as the mark of a shortcut key, so a customer title, which may
    // contain one, goes through withoutMnemonic first.
    setSalesTapField(_customerField,
                     customer ? withoutMnemonic(customerPickerTitle(*customer)) : tr("Kunde auswählen", "Select customer"),
                     TapFieldEnd::search);
    _customerField->setProperty("placeholder", !customer);
    fillSalesCustomerBlock(_customerBlock, customer, t);

    // Setting a line edit's text moves its cursor to the end. Since typing itself leads here
    // through the model, equal text must be left alone.
    setTextIfChanged(_invoiceTitle, m.title());
    fillSalesSenderBlock(_senderBlock, _context.session().selectedCompany(), t);
    _invoiceIdLine->setVisible(!m.isNew());
    _invoiceIdLine->setText(tr("Rechnungs-ID", "Invoice ID") + QStringLiteral(": ") + m.openedId().value_or(QString()));

    showSalesTemplateChoice(_templateField, _templateHint, m.templates(), m.selectedTemplateId(), m.autoTemplateId(),
                            m.loadingTemplates());

    {
        // Without the blockers each textChanged would call a setter of the model in the middle of
        // the refresh. The braces end the blocking as soon as the four texts are set.
        const QSignalBlocker a(_headerText), b(_footerText), c(_externalNote), d(_internalNote);
        setTextIfChanged(_headerText, m.headerText());
        setTextIfChanged(_footerText, m.footerText());
        setTextIfChanged(_externalNote, m.externalNote());
        setTextIfChanged(_internalNote, m.internalNote());
    }
    setTextIfChanged(_subject, m.subject());
    setTextIfChanged(_terms, m.paymentTermsText());
    showChoice(_currency, m.currency());
    showChoice(_language, m.language());

    const auto dateText = [](const std::optional<QDate> &date) { return salesDate(date); };
    _dateFields.value(kServiceFrom)->setText(dateText(m.serviceFrom()));
    _dateFields.value(kServiceTo)->setText(dateText(m.serviceTo()));
    _dateFields.value(kIssued)->setText(dateText(m.issuedDate()));
    _dateFields.value(kDue)->setText(dateText(m.dueDate()));
    _clearServiceFrom->setVisible(m.serviceFrom().has_value());
    _clearServiceTo->setVisible(m.serviceTo().has_value());

    // Net, tax and gross come from one optional, so either all three show an amount or all three
    // show what moneyText gives for none.
    const std::optional<InvoiceTotals> totals = m.totals();
    _net->setText(moneyText(totals ? std::optional(totals->net) : std::nullopt));
    _tax->setText(moneyText(totals ? std::optional(totals->tax) : std::nullopt));
    _gross->setText(moneyText(totals ? std::optional(totals->gross) : std::nullopt));

    {
        // The list is rebuilt on each sync, and clearing and filling a combo box changes its index
        // several times; the blocker hides those steps.
        const QSignalBlocker quiet(_account);
        _account->clear();
        _account->addItem(tr("Kein Zahlungskonto", "No payment account"));
        // Index 0 is the entry for no account and stays chosen when the model's id matches none in
        // the list, for example before the accounts are loaded. Otherwise the entry just added is
        // taken: for the second account count() is 3, so the index is 2.
        int current = 0;
        for (const PaymentAccount &account : m.paymentAccounts()) {
            _account->addItem(account.displayName(), account.id.value_or(QString()));
            if (account.id == m.paymentAccountId())
                current = _account->count() - 1;
        }
        _account->setCurrentIndex(current);
        _account->setEnabled(!m.loadingPaymentAccounts());
    }
    const bool loadingAccounts = m.loadingPaymentAccounts();
    _accountHint->setVisible(loadingAccounts || m.paymentAccounts().isEmpty());
    _accountHint->setText(loadingAccounts ? tr("Zahlungskonten werden geladen...", "Loading payment accounts...")
                                          : tr("Keine Zahlungskonten verfügbar.", "No payment accounts available."));
    QStringList paymentLines;
    // A null pointer means no account is chosen. The list then stays empty and the block is given
    // the last argument below as its text.
    if (const PaymentAccount *account = m.selectedPaymentAccount()) {
        paymentLines << (account->method ? tr("Methode", "Method") + QStringLiteral(": ") + mervane_shared::toDbString(*account->method)
                                         : QString())
                     << salesLabelled(tr("Kontoinhaber", "Account holder"), account->accountHolder)
                     << salesLabelled(QStringLiteral("Bank"), account->bankName) << salesLabelled(QStringLiteral("IBAN"), account->iban)
                     << salesLabelled(QStringLiteral("BIC"), account->bic) << salesLabelled(tr("Anbieter", "Provider"), account->providerName)
                     << salesLabelled(tr("Anbieter-Referenz", "Provider ref"), account->providerRef)
                     << salesLabelled(tr("Referenzvorlage", "Reference template"), account->referenceTemplate);
    }
    fillSalesInfoBlock(_paymentBlock, tr("Zahlungsdetails", "Payment details"), paymentLines,
                  loadingAccounts ? tr("Zahlungskonten werden geladen...", "Loading payment accounts...")
                                  : tr("Kein Zahlungskonto ausgewählt.", "No payment account selected."));
}

// Lets the user choose a customer in a dialog and passes the answer to the model. The dialog gets
// a QPointer, which turns null by itself if the model is deleted while the dialog is open.
QCoro::Task<> DesktopInvoiceEditor::pickCustomer()
{
    auto *dialog = invoiceCustomerPicker(_context.localizations(), QPointer<InvoiceEditorViewModel>(_model));
    Mounted mounted(this);
    const std::optional<QString> chosen = co_await SalesPickerDialog::pick(this, dialog);
    // The optional is passed on as it is, so an empty answer also reaches the model, unlike in
    // pickDate.
    if (mounted)
        _model->chooseCustomer(chosen);
}

QCoro::Task<> DesktopInvoiceEditor::pickTemplate()
{
    auto *dialog = salesTemplatePicker(_context.localizations(), QString::fromLatin1(InvoiceEditorViewModel::kDocType),
                                       QPointer<InvoiceEditorViewModel>(_model));
    Mounted mounted(this);
    const std::optional<QString> chosen = co_await SalesPickerDialog::pick(this, dialog);
    if (mounted)
        _model->chooseTemplate(chosen);
}

// Opens the date picker for one of the four keys and writes the answer back. The key is taken by
// value because a coroutine keeps a copy of such a parameter across its suspension, while a
// reference could dangle.
QCoro::Task<> DesktopInvoiceEditor::pickDate(QString which)
{
    const InvoiceEditorViewModel &m = *_model;
    // An empty service date starts from a related date: with an issue date of 1 March and a due
    // date of 15 March, "from" opens at 1 March and "to" at 15 March.
    QDate initial;
    if (which == kServiceFrom)
        initial = m.serviceFrom().value_or(m.issuedDate());
    else if (which == kServiceTo)
        initial = m.serviceTo().value_or(m.dueDate());
    else
        initial = which == kIssued ? m.issuedDate() : m.dueDate();
    const AppLocalizations &t = _context.localizations();
    Mounted mounted(this);
    auto picking = DatePickerDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1),
                                          salesText(t, QStringLiteral("OK"), QStringLiteral("OK")),
                                          salesText(t, QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    const std::optional<QDate> picked = co_await std::move(picking);
    // Cancelling leaves the date as it was; emptying a service date is done only by its clear
    // button.
    if (!mounted || !picked)
        co_return;
    // Has to treat the keys like the choice of the initial date above: in both, a key other than
    // the first three means the due date.
    if (which == kServiceFrom)
        _model->setServiceFrom(*picked);
    else if (which == kServiceTo)
        _model->setServiceTo(*picked);
    else if (which == kIssued)
        _model->pickIssuedDate(*picked);
    else
        _model->pickDueDate(*picked);
}

} // namespace palvero
