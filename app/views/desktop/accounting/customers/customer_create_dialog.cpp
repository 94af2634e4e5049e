/*
 * Builds the customer form, keeps it in step with its view model and saves through it. The
 * constructor fills the widgets from the model's initial form; afterwards each change notice of
 * the model runs sync(), which updates error, visible name row, enabled state and spinner but
 * leaves typed text alone. Loading starts once, after the dialog is first shown. submit() reads
 * the widgets, waits for the model and accepts only with a saved customer, which
 * openCustomerDialog() passes to whoever opened the dialog. The price list parts exist only when
 * editing.
 */
#include "views/desktop/accounting/customers/customer_create_dialog.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/customers/customer_dialog_view_model.h"
#include "viewmodels/accounting/customers/customer_price_lists_model.h"
#include "views/desktop/accounting/customers/customer_price_list_section.h"
#include "views/desktop/accounting/customers/customer_template_section.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::Customer;
using mervane_shared::CustomerType;

namespace {

constexpr int kContentWidth = 560;

// The localizations are looked up through a callback that holds `context` by reference, so the
// context must outlive the returned object and whatever copies it.
RecordLanguage languageOf(EngineContext &context)
{
    return RecordLanguage([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
}

} // namespace

// An edit is recognised by asking the model, not by looking at the arguments. Labels are picked
// once while the dialog is built, so they keep the language it was opened in.
CustomerCreateDialog::CustomerCreateDialog(EngineContext &context, QString companyId, std::optional<QString> customerId,
                                           std::optional<Customer> customer, QWidget *parent)
    : QDialog(parent), _context(context)
{
    setObjectName(QStringLiteral("customerCreateDialog"));
    const RecordLanguage language = languageOf(context);
    const QString id = customerId.value_or(QString());
    _model = new CustomerDialogViewModel(context.api(), language, companyId, customerId, std::move(customer), this);
    // Only an existing customer has an id to hang assignments on. For a new one _priceLists stays
    // null, and startLoads() and the section below depend on that null.
    if (_model->isEdit())
        _priceLists = new CustomerPriceListsModel(context.api(), language, companyId, id, this);
    const CustomerForm &initial = _model->initialForm();
    // Captures `language` by reference, which is fine only because the helper is not used beyond
    // this constructor.
    const auto pick = [&language](const char *german, const char *english) {
        return language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(_model->isEdit() ? pick("Kunde bearbeiten", "Edit customer") : pick("Neuer Kunde", "New customer"));
    title->setObjectName(QStringLiteral("customerDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("customerDialogError"));
    _error->setWordWrap(true);
    form->addWidget(_error);

    _type = new QComboBox;
    _type->setObjectName(QStringLiteral("customerTypeChoice"));
    // The enum value travels as item data and is read back when the user chooses an entry. The
    // initial selection below goes by position instead, so company must stay first and private
    // second.
    _type->addItem(pick("Firma", "Company"), int(CustomerType::company));
    _type->addItem(pick("Privat", "Private"), int(CustomerType::private_));
    _type->setCurrentIndex(_model->customerType() == CustomerType::company ? 0 : 1);
    form->addWidget(recordLabelled(pick("Kundentyp", "Customer type"), _type));

    _companyName = recordLineEdit("customerCompanyName", initial.companyName);
    // The row is kept as well as the edit, because syncType() hides the label and the input
    // together.
    _companyRow = recordLabelled(pick("Firmenname *", "Company name *"), _companyName);
    form->addWidget(_companyRow);
    _firstName = recordLineEdit("customerFirstName", initial.firstName);
    _lastName = recordLineEdit("customerLastName", initial.lastName);
    _privateRow = recordPair(recordLabelled(pick("Vorname", "First name"), _firstName), recordLabelled(pick("Nachname", "Last name"), _lastName));
    form->addWidget(_privateRow);
    _email = recordLineEdit("customerEmail", initial.email);
    _phone = recordLineEdit("customerPhone", initial.phone);
    form->addWidget(recordPair(recordLabelled(pick("E-Mail", "Email"), _email), recordLabelled(pick("Telefon", "Phone"), _phone)));
    _taxNumber = recordLineEdit("customerTaxNumber", initial.taxNumber);
    _vatId = recordLineEdit("customerVatId", initial.vatId);
    form->addWidget(recordPair(recordLabelled(pick("Steuernr.", "Tax No."), _taxNumber), recordLabelled(pick("USt-IdNr.", "VAT ID"), _vatId)));
    _invoiceLanguage = recordLineEdit("customerInvoiceLanguage", initial.invoiceLanguage);
    _paymentTerms = recordLineEdit("customerPaymentTerms", initial.paymentTerms);
    // This is a hint for on-screen keyboards, not a validator: other text can still arrive in
    // submit() as a string.
    _paymentTerms->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(recordPair(recordLabelled(pick("Rechnungssprache", "Invoice language"), _invoiceLanguage),
                         recordLabelled(pick("Zahlungsziel (Tage)", "Terms (days)"), _paymentTerms)));
    _templates = new CustomerTemplateSection(*_model, context.log());
    form->addWidget(_templates);
    _billingAddress = recordMultiLine("customerBillingAddress");
    form->addWidget(recordLabelled(pick("Rechnungsadresse (Freitext)", "Billing address (free text)"), _billingAddress));
    _note = recordMultiLine("customerNote");
    _note->setPlainText(initial.note);
    form->addWidget(recordLabelled(pick("Notiz", "Note"), _note));
    if (_priceLists) {
        _priceListSection = new CustomerPriceListSection(
            *_priceLists, context.log(), context.localizations().accountingItemTitle(QStringLiteral("priceLists")));
        form->addWidget(_priceListSection);
    }
    form->addStretch();
    scroll->setWidget(content);
    // The content is fixed at 560 and the scroll area is at least 584 wide. The extra 24 leave
    // room for the vertical scroll bar; with the horizontal bar switched off, content that didn't
    // fit would be cut off.
    scroll->setMinimumWidth(kContentWidth + 24);
    scroll->setMinimumHeight(640);
    scroll->setObjectName(QStringLiteral("customerDialogScroll"));
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(pick("Abbrechen", "Cancel"));
    _cancel->setObjectName(QStringLiteral("customerDialogCancel"));
    _cancel->setFlat(true);
    actions->addWidget(_cancel);
    _confirm = new QPushButton(_model->isEdit() ? pick("Speichern", "Save") : pick("Erstellen", "Create"));
    setRecordButtonIcon(_confirm, LineIcon::personAdd);
    _confirm->setObjectName(QStringLiteral("customerDialogConfirm"));
    // The spinner stands in the button, where its icon is while nothing is saved.
    _saving = new Spinner(_confirm, 18);
    // The spinner is a child of the button but in no layout, so sync() has to position it each
    // time before showing it.
    _saving->setObjectName(QStringLiteral("customerDialogSaving"));
    _saving->hide();
    _confirm->setDefault(true);
    actions->addWidget(_confirm);
    root->addLayout(actions);

    // `activated` fires for choices by the user, not for setCurrentIndex(), so the initial
    // selection above does not write back to the model.
    connect(_type, &QComboBox::activated, this,
            [this](int index) { _model->setCustomerType(CustomerType(_type->itemData(index).toInt())); });
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this,
            [this] { fireAndForget(submit(), _context.log(), QStringLiteral("Customer save")); });
    connect(_model, &ChangeNotifier::changed, this, &CustomerCreateDialog::sync);
    // The first state is applied by hand, since no change notice has come yet. This has to stay
    // last because sync() touches nearly all the widgets created above.
    sync();
}

CustomerCreateDialog::~CustomerCreateDialog() = default;

// A dialog can be shown more than once, and a second show can come before the timer fires. The
// flag is therefore tested here and again in startLoads().
void CustomerCreateDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_loadsStarted)
        return;
    // After the first frame, and only while the dialog still exists.
    QTimer::singleShot(0, this, &CustomerCreateDialog::startLoads);
}

void CustomerCreateDialog::startLoads()
{
    if (_loadsStarted)
        return;
    // Set before the requests start, so a further call returns early even while they are still
    // running. A failed load is not repeated from here either.
    _loadsStarted = true;
    fireAndForget(_model->loadTemplates(), _context.log(), QStringLiteral("Customer templates load"));
    if (_priceLists)
        fireAndForget(_priceLists->load(), _context.log(), QStringLiteral("Customer price lists load"));
}

// Shows the company name for companies and the first and last name for private customers. Hiding a
// row does not clear it: submit() still reads the text of the hidden fields.
void CustomerCreateDialog::syncType()
{
    const bool company = _model->customerType() == CustomerType::company;
    _companyRow->setVisible(company);
    _privateRow->setVisible(!company);
}

void CustomerCreateDialog::sync()
{
    const bool saving = _model->saving();
    _error->setVisible(_model->error().has_value());
    _error->setText(_model->error().value_or(QString()));
    paintAsError(_error);
    syncType();
    // Locks inputs and both buttons while a save runs, so the form can't be edited or submitted a
    // second time from here. They are enabled again when the save ends, including after a failure.
    for (QWidget *field : std::initializer_list<QWidget *>{_type, _companyName, _firstName, _lastName, _email, _phone,
                                                            _taxNumber, _vatId, _invoiceLanguage, _paymentTerms,
                                                            _billingAddress, _note, _cancel, _confirm})
        field->setEnabled(!saving);
    // Icon and spinner are switched only when the saving state differs from what is on screen, so
    // other notices during a save don't move the spinner.
    if (saving != _saving->isVisible()) {
        if (saving) {
            // A transparent icon of the same kind keeps its space, so the button text does not
            // shift under the spinner.
            _confirm->setIcon(lineIcon(LineIcon::personAdd, Qt::transparent));
            // Estimates icon, gap and text as one centred block and puts the spinner at its left
            // edge. With a button 120 by 36, an 18 wide icon and 60 wide text, the block is 82, so
            // the spinner goes to x 19, y 9. If the block is wider than the button, x is held at
            // 4.
            const int content = _confirm->iconSize().width() + 4 + _confirm->fontMetrics().horizontalAdvance(_confirm->text());
            _saving->move(std::max(4, (_confirm->width() - content) / 2), (_confirm->height() - 18) / 2);
        } else {
            setRecordButtonIcon(_confirm, LineIcon::personAdd);
        }
        _saving->setVisible(saving);
    }
    if (_priceListSection)
        _priceListSection->setSaving(saving);
}

QCoro::Task<> CustomerCreateDialog::submit()
{
    // Positional initialisation: the order here must match the members of CustomerForm. As nearly
    // all are plain strings, a swapped pair would compile and save values under the wrong field.
    // The texts are read before the wait, so the request carries what stood there at the click.
    CustomerForm form{_companyName->text(),     _firstName->text(),       _lastName->text(), _email->text(),
                      _phone->text(),           _taxNumber->text(),       _vatId->text(),    _invoiceLanguage->text(),
                      _paymentTerms->text(),    _billingAddress->toPlainText(), _note->toPlainText()};
    Mounted mounted(this);
    auto saving = _model->submit(std::move(form));
    const std::optional<Customer> saved = co_await std::move(saving);
    // Without a saved customer the dialog stays open with its input intact, ready for another try.
    // If the dialog was destroyed during the wait, no member may be touched.
    if (!mounted || !saved)
        co_return;
    // Must come before accept(), which emits accepted at once; the handler in openCustomerDialog()
    // reads saved() at that moment.
    _saved = saved;
    accept();
}

namespace {

// Shared by creating and editing. The customer is copied out on acceptance, so the return value
// does not depend on the dialog still existing after the wait; on cancel it stays empty.
QCoro::Task<std::optional<Customer>> openCustomerDialog(QWidget *anchor, CustomerCreateDialog *dialog)
{
    auto saved = std::make_shared<std::optional<Customer>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->saved(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *saved;
}

} // namespace

QCoro::Task<std::optional<Customer>> showCustomerCreateDialog(EngineContext &context, QWidget *anchor, QString companyId)
{
    // Without an anchor no dialog is built and the caller gets a finished task with an empty
    // result. The value is passed as a parameter rather than captured, because a coroutine keeps
    // its parameters but not the captures of a temporary lambda.
    if (!anchor)
        return [](std::optional<Customer> none) -> QCoro::Task<std::optional<Customer>> { co_return none; }(std::nullopt);
    return openCustomerDialog(anchor, new CustomerCreateDialog(context, std::move(companyId), std::nullopt, std::nullopt));
}

QCoro::Task<std::optional<Customer>> showCustomerEditDialog(EngineContext &context, QWidget *anchor, QString companyId,
                                                            Customer customer, QString customerId)
{
    if (!anchor)
        return [](std::optional<Customer> none) -> QCoro::Task<std::optional<Customer>> { co_return none; }(std::nullopt);
    return openCustomerDialog(anchor, new CustomerCreateDialog(context, std::move(companyId), std::move(customerId),
                                                               std::move(customer)));
}

} // namespace palvero
