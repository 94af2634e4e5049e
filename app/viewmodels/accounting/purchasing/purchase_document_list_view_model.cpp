/*
 * Loads the purchase documents of one type for the selected company and holds them with the
 * filter, the error and the loading state. Two counters steer overlapping loads: one tells how
 * many requests are still running, the other numbers the loads so that only the newest may change
 * rows or error. Rows are replaced between two signals, which lets a dependent item model bracket
 * its own reset, and other changes are announced through notifyListeners.
 */
#include "viewmodels/accounting/purchasing/purchase_document_list_view_model.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/purchasing_api.h"
#include "l10n/app_localizations.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/records/record_cells.h"
#include "viewmodels/accounting/records/record_list_decoding.h"

#include <QtCore/QStringList>

namespace palvero {

using mervane_shared::PurchaseDocumentListRow;

const QList<QString> &purchaseStatusCodes()
{
    static const QList<QString> codes{QStringLiteral("draft"), QStringLiteral("final"),   QStringLiteral("sent"),
                                      QStringLiteral("paid"),  QStringLiteral("overdue"), QStringLiteral("canceled")};
    return codes;
}

PurchaseDocumentListViewModel::PurchaseDocumentListViewModel(SessionState &session, Api &api, RecordLanguage language,
                                                             QString docType, QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _language(std::move(language)), _docType(std::move(docType))
{
}

void PurchaseDocumentListViewModel::setStatusFilter(std::optional<QString> status)
{
    // A blank status means the same as none, so both are stored alike and switching between them
    // notifies nobody.
    if (status && status->trimmed().isEmpty())
        status.reset();
    if (status == _status)
        return;
    _status = std::move(status);
    notifyListeners();
}

bool PurchaseDocumentListViewModel::setDocType(const QString &docType)
{
    if (docType == _docType)
        return false;
    _docType = docType;
    _status.reset();
    _error.reset();
    // Whatever is still on its way belongs to the old type.
    ++_generation;
    // The running count is left alone: a request of the old type still lowers it on return, so
    // loading() stays true until then.
    setRows({});
    notifyListeners();
    return true;
}

void PurchaseDocumentListViewModel::setRows(QList<PurchaseDocumentListRow> rows)
{
    // Must be emitted while the old rows are still in place, because a Qt model has to announce a
    // reset before its data changes.
    Q_EMIT rowsAboutToReset();
    _rows = std::move(rows);
    Q_EMIT rowsReset();
}

QCoro::Task<> PurchaseDocumentListViewModel::reload()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    // Counted up before the company check, so that a reload without a company also outdates
    // requests still on their way.
    const int generation = ++_generation;
    if (!company) {
        setRows({});
        _error = _language.noCompany();
        notifyListeners();
        co_return;
    }
    QueryEncoder::Params query{{QStringLiteral("company_id"), *company}, {QStringLiteral("doc_type"), _docType}};
    if (_status)
        query.append({QStringLiteral("status"), _status->trimmed()});
    // A count and not a flag: with two loads running, the first to finish lowers it from 2 to 1
    // and loading() stays true.
    ++_running;
    _error.reset();
    notifyListeners();
    // Created before the first suspension, so it can tell afterwards whether this object still
    // exists. No member may be touched after the await until it has been checked.
    Mounted mounted(this);
    QList<PurchaseDocumentListRow> rows;
    std::exception_ptr failure;
    try {
        auto request = PurchasingApi(_api).listDocuments(std::move(query));
        const ApiReply reply = co_await expectStatus(std::move(request));
        for (const Json &entry : decodeRecordList(reply, QStringLiteral("documents"))) {
            // An entry that does not read as a row is left out; the others are still listed.
            if (auto row = PurchaseDocumentListRow::fromJson(entry))
                rows.append(std::move(*row));
        }
    } catch (...) { // shown in the error line; the rows stay
        failure = std::current_exception();
    }
    if (!mounted)
        co_return;
    --_running;
    // If load 1 returns after load 2 has started, its number 1 differs from the current 2, and
    // both its rows and its failure are dropped.
    if (generation == _generation) {
        if (failure)
            _error = accountingFailureText(failure);
        else
            setRows(std::move(rows));
    }
    // Also needed for an outdated reply, since the running count has changed.
    notifyListeners();
}

QString purchaseRowSearchText(const PurchaseDocumentListRow &row)
{
    return (row.number.value_or(row.id) + u'\n' + row.supplierName.value_or(QString()) + u'\n' + row.status).toLower();
}

QString purchaseRowSubtitle(const PurchaseDocumentListRow &row, const AppLocalizations &texts)
{
    QStringList parts;
    const auto add = [&parts](const QString &part) {
        if (!part.trimmed().isEmpty())
            parts.append(part);
    };
    add(row.supplierName.value_or(QString()));
    add(row.issuedDate.value_or(QString()));
    // Without a currency the joined text would be "12.50 " with a trailing blank, which the trim
    // removes.
    add((fixedCell(Json(row.totalGross), 2) + u' ' + row.currency.value_or(QString())).trimmed());
    add(texts.statusValue(row.status));
    return parts.join(QStringLiteral(" · "));
}

} // namespace palvero
