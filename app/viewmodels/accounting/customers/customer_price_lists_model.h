#pragma once

#include "api/accounting/customers_api.h"
#include "mervane_shared/models/accounting_price_list.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>

#include <functional>
#include <optional>

namespace palvero {

/// What the assign dialog returns.
struct PriceListAssignment {
    QString priceListId;
    bool isDefault = false;
    std::optional<QDate> validFrom;
    std::optional<QDate> validTo;
};

/// "yyyy-MM-dd" of the day as it is, none for none.
std::optional<QString> dateOnlyText(const std::optional<QDate> &date);

/**
 * The price lists assigned to the customer being edited. Every change is sent at once and then
 * both lists load again, all inside one busy period; a change outlives the dialog's Cancel. For
 * a new customer (no id) every operation does nothing.
 */
class CustomerPriceListsModel final : public ChangeNotifier {
    Q_OBJECT
public:
    /// Opens the assign dialog with the offered price lists; none when cancelled.
    using AssignDialog = std::function<QCoro::Task<std::optional<PriceListAssignment>>(
        QList<mervane_shared::AccountingPriceList> offered)>;

    CustomerPriceListsModel(Api &api, RecordLanguage language, QString companyId, QString customerId,
                            QObject *parent = nullptr);

    bool enabled() const { return !_customerId.isEmpty(); }
    const RecordLanguage &language() const { return _language; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const QList<mervane_shared::AccountingPriceList> &priceLists() const { return _priceLists; }
    const QList<mervane_shared::AccountingCustomerPriceList> &assignments() const { return _assignments; }

    /// The name of the assignment's price list, or its id when none loaded has it.
    QString titleOf(const mervane_shared::AccountingCustomerPriceList &assignment) const;
    /// "Von 2026-01-01 Bis 2026-12-31", either half alone, or "—".
    QString periodOf(const mervane_shared::AccountingCustomerPriceList &assignment) const;
    /// The active price lists with an id, in loaded order.
    QList<mervane_shared::AccountingPriceList> offered() const;

    QCoro::Task<> load();
    QCoro::Task<> assign(AssignDialog dialog);
    QCoro::Task<> setDefault(QString priceListId);
    QCoro::Task<> unassign(QString priceListId);

private:
    QCoro::Task<> loadLists();
    /// Runs `change`, then reloads when it succeeded; failures become the error text.
    QCoro::Task<> runChange(QCoro::Task<std::optional<ApiReply>> change);

    CustomersApi _api;
    RecordLanguage _language;
    QString _companyId;
    QString _customerId;
    bool _busy = false;
    std::optional<QString> _error;
    QList<mervane_shared::AccountingPriceList> _priceLists;
    QList<mervane_shared::AccountingCustomerPriceList> _assignments;
};

} // namespace palvero
