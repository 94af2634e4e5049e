/*
 * Keeps the price lists and one customer's assignments for the dialog section and sends each
 * change to the backend. A change goes through runChange, which marks the model busy, awaits the
 * request and, on success, calls load to fetch both lists again. Failures end up as text in the
 * shared error field, and listeners are told at the start and end of each busy period. Every
 * coroutine that suspends checks that the model is still mounted before it touches a member again.
 */
#include "viewmodels/accounting/customers/customer_price_lists_model.h"

#include "api/accounting/accounting_request.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

namespace palvero {

using mervane_shared::AccountingCustomerPriceList;
using mervane_shared::AccountingPriceList;

std::optional<QString> dateOnlyText(const std::optional<QDate> &date)
{
    // A QDate that is set but invalid counts as unset, so neither the period text nor the request
    // carries a broken date.
    if (!date || !date->isValid())
        return std::nullopt;
    // Zero-padded to fixed widths: 5 March 2026 gives 2026-03-05.
    return QStringLiteral("%1-%2-%3")
        .arg(date->year(), 4, 10, QLatin1Char('0'))
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->day(), 2, 10, QLatin1Char('0'));
}

CustomerPriceListsModel::CustomerPriceListsModel(Api &api, RecordLanguage language, QString companyId,
                                                 QString customerId, QObject *parent)
    : ChangeNotifier(parent),
      _api(api),
      _language(std::move(language)),
      _companyId(std::move(companyId)),
      _customerId(std::move(customerId))
{
}

QString CustomerPriceListsModel::titleOf(const AccountingCustomerPriceList &assignment) const
{
    // The first list with a matching id wins. Inactive lists are searched too, so an assignment
    // keeps its name after its list was switched off.
    for (const AccountingPriceList &list : _priceLists) {
        if (list.id == assignment.priceListId)
            return list.name;
    }
    return assignment.priceListId;
}

QString CustomerPriceListsModel::periodOf(const AccountingCustomerPriceList &assignment) const
{
    QStringList parts;
    if (const auto from = dateOnlyText(assignment.validFrom))
        parts.append(_language.pick(QStringLiteral("Von"), QStringLiteral("From")) + u' ' + *from);
    if (const auto to = dateOnlyText(assignment.validTo))
        parts.append(_language.pick(QStringLiteral("Bis"), QStringLiteral("To")) + u' ' + *to);
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(u' ');
}

QList<AccountingPriceList> CustomerPriceListsModel::offered() const
{
    QList<AccountingPriceList> offered;
    for (const AccountingPriceList &list : _priceLists) {
        // The id is what an assignment is sent with, so a list without one cannot be offered.
        if (list.id && list.active)
            offered.append(list);
    }
    return offered;
}

QCoro::Task<> CustomerPriceListsModel::loadLists()
{
    // The dialog that owns the model may close while a list is on its way.
    Mounted mounted(this);
    auto listsRequest = _api.priceLists(_companyId);
    const ApiReply lists = co_await expectStatus(std::move(listsRequest));
    if (!mounted)
        co_return;
    QList<AccountingPriceList> priceLists;
    for (const Json &entry : decodeRecordList(lists, QStringLiteral("price_lists"))) {
        // An entry that cannot be read is left out; it does not fail the whole load.
        if (auto read = AccountingPriceList::fromJson(entry))
            priceLists.append(std::move(*read));
    }
    auto assignedRequest = _api.customerPriceLists(_companyId, _customerId);
    const ApiReply assigned = co_await expectStatus(std::move(assignedRequest));
    if (!mounted)
        co_return;
    QList<AccountingCustomerPriceList> assignments;
    for (const Json &entry : decodeRecordList(assigned, QStringLiteral("assignments"))) {
        if (auto read = AccountingCustomerPriceList::fromJson(entry))
            assignments.append(std::move(*read));
    }
    // Both members are replaced only after both replies were read. If the second request fails,
    // the previous pair stays, and names and assignments still belong together.
    _priceLists = std::move(priceLists);
    _assignments = std::move(assignments);
}

QCoro::Task<> CustomerPriceListsModel::load()
{
    if (!enabled())
        co_return;
    // runChange calls load while _busy is already set. Only the call that found the flag clear may
    // clear it again, otherwise the busy period would end before the change has finished.
    const bool outer = !_busy;
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        co_await loadLists();
    } catch (...) { // the section's subtitle
        // Held until the mounted check below, because the model may have been destroyed during the
        // await and _error with it.
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    if (outer)
        _busy = false;
    notifyListeners();
}

QCoro::Task<> CustomerPriceListsModel::runChange(QCoro::Task<std::optional<ApiReply>> change)
{
    _busy = true;
    _error.reset();
    notifyListeners();
    Mounted mounted(this);
    std::exception_ptr failure;
    try {
        co_await expectStatus(std::move(change));
    } catch (...) { // the section's subtitle
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    // A failed change skips the reload and leaves the lists as they were. After a successful one,
    // load may still set _error itself, for instance when the change went through but the lists
    // could not be fetched.
    if (failure) {
        _error = accountingFailureText(failure);
    } else {
        co_await load();
        // The reload suspended as well, so the earlier check no longer holds.
        if (!mounted)
            co_return;
    }
    _busy = false;
    notifyListeners();
}

QCoro::Task<> CustomerPriceListsModel::assign(AssignDialog dialog)
{
    // An empty std::function would throw when called, so it is turned away together with a new
    // customer and a running change.
    if (!enabled() || _busy || !dialog)
        co_return;
    const QList<AccountingPriceList> choices = offered();
    if (choices.isEmpty()) {
        _error = _language.pick(QStringLiteral("Keine aktiven Preislisten verfügbar"),
                                QStringLiteral("No active price lists available"));
        notifyListeners();
        co_return;
    }
    Mounted mounted(this);
    // The callable stays in this coroutine's frame until its task is done. If it is a coroutine
    // lambda, its captures live in the callable and not in the task, so it must outlive the await.
    const AssignDialog open = std::move(dialog);
    auto opening = open(choices);
    const std::optional<PriceListAssignment> chosen = co_await std::move(opening);
    if (!mounted || !chosen)
        co_return;
    // An open end is sent as an explicit null; both date keys are present in every request.
    const auto dateOrNull = [](const std::optional<QDate> &date) {
        const std::optional<QString> text = dateOnlyText(date);
        return text ? Json(text->toStdString()) : Json(nullptr);
    };
    Json assignment = Json::object();
    assignment["customer_id"] = _customerId.toStdString();
    assignment["price_list_id"] = chosen->priceListId.toStdString();
    assignment["is_default"] = chosen->isDefault;
    assignment["valid_from"] = dateOrNull(chosen->validFrom);
    assignment["valid_to"] = dateOrNull(chosen->validTo);
    co_await runChange(_api.assign(_companyId, std::move(assignment)));
}

QCoro::Task<> CustomerPriceListsModel::setDefault(QString priceListId)
{
    if (!enabled() || _busy)
        co_return;
    co_await runChange(_api.setDefault(_companyId, _customerId, std::move(priceListId)));
}

QCoro::Task<> CustomerPriceListsModel::unassign(QString priceListId)
{
    if (!enabled() || _busy)
        co_return;
    co_await runChange(_api.unassign(_companyId, _customerId, std::move(priceListId)));
}

} // namespace palvero
