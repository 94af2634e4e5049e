/*
 * Holds the state behind the customer dialog: the opening form values, the chosen customer type
 * and the document template rows. The constructor derives all of it from the optional customer,
 * the setters change type and rows and notify listeners, and submit turns the typed form plus that
 * state into one create or update request. Templates arrive separately through loadTemplates,
 * which may also add a first row. Since the type decides which names are required and sent, it
 * must be set before submit is called.
 */
#include "viewmodels/accounting/customers/customer_dialog_view_model.h"

#include "api/accounting/accounting_request.h"
#include "mervane_shared/json_text.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include <QtCore/QRegularExpression>

namespace palvero {

using mervane_shared::Customer;
using mervane_shared::CustomerType;
using mervane_shared::DocumentTemplate;

namespace {

/// The trimmed text, none when empty.
std::optional<QString> optionalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Accepts only an optional sign and digits after trimming: " 30 " gives 30, while "14.5" and an
// empty text give none. A number too large for 64 bits passes the pattern but fails the
// conversion, and so gives none as well.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression signedWhole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!signedWhole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A stored type wins. Without one, a company name decides before the personal names do, so a
// record holding both opens as a company, and one with no names at all does too.
CustomerType initialType(const std::optional<Customer> &customer)
{
    if (!customer)
        return CustomerType::company;
    if (customer->customerType)
        return *customer->customerType;
    if (!customer->companyName.value_or(QString()).trimmed().isEmpty())
        return CustomerType::company;
    if (!customer->firstName.value_or(QString()).trimmed().isEmpty() ||
        !customer->lastName.value_or(QString()).trimmed().isEmpty())
        return CustomerType::private_;
    return CustomerType::company;
}

} // namespace

// Members initialize in the order the header declares them, so _customerId must stay declared
// before _isEdit, which reads it. The customer is not moved, because the type, the rows and the
// body below all read it.
CustomerDialogViewModel::CustomerDialogViewModel(Api &api, RecordLanguage language, QString companyId,
                                                 std::optional<QString> customerId, std::optional<Customer> customer,
                                                 QObject *parent)
    : RecordDialogViewModel(parent),
      _api(api),
      _language(std::move(language)),
      _companyId(std::move(companyId)),
      _customerId(customerId.value_or(QString())),
      _isEdit(!_customerId.isEmpty()),
      _type(initialType(customer)),
      _rows(templateRowsOf(customer))
{
    _initial.invoiceLanguage = QStringLiteral("de-DE");
    _initial.paymentTerms = QStringLiteral("14");
    if (customer) {
        fillContactForm(_initial, *customer);
        // Set after fillContactForm so that a customer without a language still opens with the
        // default.
        _initial.invoiceLanguage = customer->invoiceLanguage.value_or(QStringLiteral("de-DE"));
        _defaultTemplateId = customer->defaultDocumentTemplateId;
    }
}

void CustomerDialogViewModel::setCustomerType(CustomerType type)
{
    if (type == _type)
        return;
    _type = type;
    notifyListeners();
}

bool CustomerDialogViewModel::isValid(const CustomerForm &form) const
{
    if (_type == CustomerType::company)
        return !form.companyName.trimmed().isEmpty();
    return !form.firstName.trimmed().isEmpty() || !form.lastName.trimmed().isEmpty();
}

// Only the names of the chosen type go into the record. If the user typed a company name and then
// switched to a private customer, that name stays in the form but is not sent.
Json CustomerDialogViewModel::saveBody(const CustomerForm &form) const
{
    Customer customer;
    if (_isEdit)
        customer.id = _customerId;
    customer.customerType = _type;
    if (_type == CustomerType::company) {
        customer.companyName = form.companyName.trimmed();
    } else {
        customer.firstName = form.firstName.trimmed();
        customer.lastName = form.lastName.trimmed();
    }
    customer.email = optionalText(form.email);
    customer.phone = optionalText(form.phone);
    customer.taxNumber = optionalText(form.taxNumber);
    customer.vatId = optionalText(form.vatId);
    customer.invoiceLanguage = optionalText(form.invoiceLanguage);
    customer.paymentTermsDays = wholeNumber(form.paymentTerms);
    customer.documentTemplateAssignments = assignmentsToSave(_rows);
    customer.note = optionalText(form.note);
    customer.active = true;

    Json body = Json::object();
    body["company_id"] = _companyId.toStdString();
    if (_isEdit)
        body["customer_id"] = _customerId.toStdString();
    body["customer"] = customer.toJson();
    body["billing_address_extra"] = form.billingAddress.toStdString();
    return body;
}

QCoro::Task<std::optional<Customer>> CustomerDialogViewModel::submit(CustomerForm form)
{
    // The body is built even for an invalid form; the text set here is what tells saveRecord about
    // the missing names.
    std::optional<QString> invalid;
    if (!isValid(form))
        invalid = _language.pick(QStringLiteral("Bitte die erforderlichen Namensfelder ausfüllen."),
                                 QStringLiteral("Please fill in the required name fields."));
    return saveRecord<Customer>(
        std::move(invalid), saveBody(form),
        [this](Json body) { return _isEdit ? _api.update(std::move(body)) : _api.create(std::move(body)); },
        QStringLiteral("The saved customer could not be read"));
}

bool CustomerDialogViewModel::canAddRow() const
{
    // There can be no more rows than document types. Adding also waits for the templates, because
    // a row added meanwhile would keep loadTemplates from deriving the default one.
    return !saving() && !_templatesLoading && _rows.size() < customerDocTypes().size();
}

void CustomerDialogViewModel::addTemplateRow()
{
    _rows.append(DocTemplateRow{});
    notifyListeners();
}

void CustomerDialogViewModel::removeTemplateRow(int row)
{
    if (row < 0 || row >= _rows.size())
        return;
    _rows.removeAt(row);
    notifyListeners();
}

void CustomerDialogViewModel::setRowDocType(int row, std::optional<QString> docType)
{
    if (row < 0 || row >= _rows.size())
        return;
    _rows[row] = {std::move(docType), std::nullopt};
    notifyListeners();
}

void CustomerDialogViewModel::setRowTemplate(int row, std::optional<QString> templateId)
{
    if (row < 0 || row >= _rows.size())
        return;
    _rows[row].templateId = std::move(templateId);
    notifyListeners();
}

QCoro::Task<> CustomerDialogViewModel::loadTemplates()
{
    _templatesLoading = true;
    _templatesError.reset();
    notifyListeners();
    // The dialog may be gone when the reply arrives. Until the check below, results go only into
    // locals, and no member is touched after the wait.
    Mounted mounted(this);
    std::exception_ptr failure;
    QList<DocumentTemplate> loaded;
    try {
        auto request = _api.documentTemplates(_companyId);
        const ApiReply reply = co_await expectStatus(std::move(request));
        // An entry that does not read as a template is skipped, so it does not cost the user the
        // others.
        for (const Json &entry : decodeRecordList(reply, QStringLiteral("document_templates"))) {
            if (auto read = DocumentTemplate::fromJson(entry))
                loaded.append(std::move(*read));
        }
    } catch (...) { // shown under the section's header
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure) {
        _templatesError = accountingFailureText(failure);
    } else {
        _templates = std::move(loaded);
        // The default template only fills an empty list, so assignments from the record or rows
        // left from before are kept. It is looked up among the templates just stored, hence after
        // the assignment.
        if (_rows.isEmpty()) {
            if (auto derived = rowOfDefaultTemplate(_templates, _defaultTemplateId))
                _rows.append(*derived);
        }
    }
    // Reached on success and on failure alike, so the section leaves its loading state either way
    // and listeners see flag, error and rows change together.
    _templatesLoading = false;
    notifyListeners();
}

} // namespace palvero
