#pragma once

#include "api/accounting/accounting_request.h"
#include "toolkit/change_notifier.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_lookups.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace palvero {

/// What the contact record dialogs share: one save at a time, the saving flag and the error line
/// around the save request, and the reply read as the saved record.
class RecordDialogViewModel : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    bool saving() const { return _saving; }
    const std::optional<QString> &error() const { return _error; }

protected:
    using SaveRequest = std::function<QCoro::Task<std::optional<ApiReply>>(Json body)>;

    /// Sends `body` through `send` and answers the record of the reply (a reply that is JSON but
    /// no object reads as an empty record). None while a save runs, for an `invalid` form (its
    /// text becomes the error) and when the request fails or the record cannot be read (the
    /// error says which).
    template <class Record>
    QCoro::Task<std::optional<Record>> saveRecord(std::optional<QString> invalid, Json body,
                                                  SaveRequest send, QString unreadable);

private:
    bool _saving = false;
    std::optional<QString> _error;
};

template <class Record>
QCoro::Task<std::optional<Record>> RecordDialogViewModel::saveRecord(std::optional<QString> invalid,
                                                                     Json body, SaveRequest send,
                                                                     QString unreadable)
{
    if (_saving)
        co_return std::nullopt;
    if (invalid) {
        _error = std::move(invalid);
        notifyListeners();
        co_return std::nullopt;
    }
    _saving = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::optional<Record> saved;
    std::exception_ptr failure;
    try {
        auto request = send(std::move(body));
        const ApiReply reply = co_await expectStatus(std::move(request));
        saved = Record::fromJson(salesReplyObject(reply));
        if (!saved)
            throw AccountingJsonError(unreadable);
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

/// Copies the name and contact fields every contact record has into a dialog's form, untrimmed;
/// the terms only when the record has them.
template <class Form, class Record> void fillContactForm(Form &form, const Record &record)
{
    form.companyName = record.companyName.value_or(QString());
    form.firstName = record.firstName.value_or(QString());
    form.lastName = record.lastName.value_or(QString());
    form.email = record.email.value_or(QString());
    form.phone = record.phone.value_or(QString());
    form.taxNumber = record.taxNumber.value_or(QString());
    form.vatId = record.vatId.value_or(QString());
    if (record.paymentTermsDays)
        form.paymentTerms = QString::number(*record.paymentTermsDays);
    form.note = record.note.value_or(QString());
}

} // namespace palvero
