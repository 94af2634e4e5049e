#include "viewmodels/accounting/purchasing/supplier_dialog_view_model.h"

#include "api/accounting/accounting_request.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"
#include "viewmodels/accounting/invoices/sales_texts.h"

#include <limits>

namespace palvero {

using mervane_shared::Supplier;

SupplierDialogViewModel::SupplierDialogViewModel(Api &api, RecordLanguage language, QString companyId,
                                                 std::optional<QString> supplierId, std::optional<Supplier> supplier,
                                                 QObject *parent)
    : ChangeNotifier(parent),
      _api(api),
      _language(std::move(language)),
      _companyId(std::move(companyId)),
      _supplierId(supplierId.value_or(QString())),
      _isEdit(!_supplierId.trimmed().isEmpty())
{
    if (!supplier)
        return;
    const Supplier &s = *supplier;
    _initial.companyName = s.companyName.value_or(QString());
    _initial.firstName = s.firstName.value_or(QString());
    _initial.lastName = s.lastName.value_or(QString());
    _initial.email = s.email.value_or(QString());
    _initial.phone = s.phone.value_or(QString());
    _initial.taxNumber = s.taxNumber.value_or(QString());
    _initial.vatId = s.vatId.value_or(QString());
    if (s.paymentTermsDays)
        _initial.paymentTerms = QString::number(*s.paymentTermsDays);
    _initial.note = s.note.value_or(QString());
}

bool SupplierDialogViewModel::isValid(const SupplierForm &form)
{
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

QCoro::Task<std::optional<Supplier>> SupplierDialogViewModel::submit(SupplierForm form)
{
    if (_saving)
        co_return std::nullopt;
    if (!isValid(form)) {
        _error = _language.pick(QStringLiteral("Name ist erforderlich"), QStringLiteral("Name is required"));
        notifyListeners();
        co_return std::nullopt;
    }
    _saving = true;
    _error.reset();
    notifyListeners();
    Json body = saveBody(form);
    Mounted mounted(this);
    std::optional<Supplier> saved;
    std::exception_ptr failure;
    try {
        auto request = _isEdit ? _api.updateSupplier(std::move(body)) : _api.createSupplier(std::move(body));
        const ApiReply reply = co_await expectStatus(std::move(request));
        saved = Supplier::fromJson(salesReplyObject(reply));
        if (!saved)
            throw AccountingJsonError(QStringLiteral("The saved supplier could not be read"));
    } catch (...) { // shown in the dialog's error line
        failure = std::current_exception();
    }
    if (!mounted)
        co_return std::nullopt;
    if (failure)
        _error = accountingFailureText(failure);
    _saving = false;
    notifyListeners();
    co_return saved;
}

} // namespace palvero
