/*
 * Backs the dialog that creates or edits a supplier. The constructor fixes the mode by the
 * supplier id and fills the opening form; on submit the typed form is checked, turned into a
 * request body and handed to the base class's saveRecord, together with the call that fits the
 * mode. The typed texts are not kept here, so each submit depends on the form passed in.
 */
#include "viewmodels/accounting/purchasing/supplier_dialog_view_model.h"

#include "viewmodels/accounting/invoices/sales_texts.h"

#include <limits>

namespace palvero {

using mervane_shared::Supplier;

// The mode is read from the _supplierId member, which therefore has to stay declared before
// _isEdit. The id alone decides: with an id but no supplier the dialog still edits, starting from
// the default form.
SupplierDialogViewModel::SupplierDialogViewModel(Api &api, RecordLanguage language, QString companyId,
                                                 std::optional<QString> supplierId, std::optional<Supplier> supplier,
                                                 QObject *parent)
    : RecordDialogViewModel(parent),
      _api(api),
      _language(std::move(language)),
      _companyId(std::move(companyId)),
      _supplierId(supplierId.value_or(QString())),
      _isEdit(!_supplierId.trimmed().isEmpty())
{
    if (!supplier)
        return;
    fillContactForm(_initial, *supplier);
}

bool SupplierDialogViewModel::isValid(const SupplierForm &form)
{
    // Names are trimmed for the test, so a field holding only blanks does not count as a name.
    return !form.companyName.trimmed().isEmpty() || !form.firstName.trimmed().isEmpty() ||
           !form.lastName.trimmed().isEmpty();
}

Json SupplierDialogViewModel::saveBody(const SupplierForm &form) const
{
    Supplier supplier;
    if (_isEdit)
        supplier.id = _supplierId;
    supplier.companyName = noneIfEmpty(form.companyName);
    supplier.firstName = noneIfEmpty(form.firstName);
    supplier.lastName = noneIfEmpty(form.lastName);
    supplier.vatId = noneIfEmpty(form.vatId);
    supplier.taxNumber = noneIfEmpty(form.taxNumber);
    supplier.phone = noneIfEmpty(form.phone);
    supplier.email = noneIfEmpty(form.email);
    supplier.note = noneIfEmpty(form.note);
    // Terms that do not read as an integer, or do not fit an int, leave the supplier's own default
    // in place. 3000000000, for example, exceeds 2147483647 and would be changed by the cast.
    if (const std::optional<qint64> terms = integerOf(form.paymentTerms);
        terms && *terms >= std::numeric_limits<int>::min() && *terms <= std::numeric_limits<int>::max())
        supplier.paymentTermsDays = int(*terms);
    supplier.active = true;

    Json body = Json::object();
    body["company_id"] = _companyId.toStdString();
    if (_isEdit)
        body["supplier_id"] = _supplierId.toStdString();
    body["supplier"] = supplier.toJson();
    return body;
}

// Not a coroutine itself: the check and the body are finished before saveRecord is called, so the
// form need not outlive this function. The lambda uses members through this when it runs.
QCoro::Task<std::optional<Supplier>> SupplierDialogViewModel::submit(SupplierForm form)
{
    std::optional<QString> invalid;
    if (!isValid(form))
        invalid = _language.pick(QStringLiteral("Name ist erforderlich"), QStringLiteral("Name is required"));
    return saveRecord<Supplier>(
        std::move(invalid), saveBody(form),
        [this](Json body) { return _isEdit ? _api.updateSupplier(std::move(body)) : _api.createSupplier(std::move(body)); },
        QStringLiteral("The saved supplier could not be read"));
}

} // namespace palvero
