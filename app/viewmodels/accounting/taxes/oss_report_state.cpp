/*
 * Runs the OSS report request and keeps its outcome for whoever listens. A run copies its
 * parameters, announces that it is busy, awaits the reply, then stores either the error or the new
 * report and notifies again. The object may be destroyed during the wait, so everything needed up
 * to the check afterwards lives in locals.
 */
#include "viewmodels/accounting/taxes/oss_report_state.h"

#include "api/accounting/accounting_request.h"
#include "api/accounting/taxes/tax_endpoints.h"
#include "toolkit/mounted.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"

namespace palvero {

OssReportState::OssReportState(SessionState &session, Api &api, RecordLanguage language, QDate today, QObject *parent)
    : ChangeNotifier(parent), _session(session), _api(api), _language(std::move(language))
{
    std::tie(_periodStart, _periodEnd) = vat_taxes::monthOf(today);
}

void OssReportState::setPeriod(QDate start, QDate end)
{
    _periodStart = start;
    _periodEnd = end;
    notifyListeners();
}

void OssReportState::setCurrency(const QString &code)
{
    _currency = code;
    notifyListeners();
}

QCoro::Task<> OssReportState::run()
{
    const std::optional<QString> company = selectedCompanyIdOf(_session);
    if (!company) {
        _report.reset();
        _error = _language.noCompany();
        notifyListeners();
        co_return;
    }
    // The run's parameters: a change while it is under way belongs to the next run.
    const QDate start = _periodStart;
    const QDate end = _periodEnd;
    const QString currency = _currency;
    // Set only after the company check, so the early return above has no busy state to undo.
    _busy = true;
    _error.reset();
    notifyListeners();

    Mounted mounted(this);
    std::exception_ptr failure;
    Json body;
    try {
        auto request = requestOssReport(_api, *company, start, end, currency);
        const ApiReply reply = co_await std::move(request);
        body = replyJson(reply);
        if (!body.is_object())
            body = Json::object();
    } catch (...) { // becomes the section's error text below
        // Kept in a local, not written to _error here, because this object may already be gone
        // when the exception arrives.
        failure = std::current_exception();
    }
    // Must stay ahead of the first member access after the co_await.
    if (!mounted)
        co_return;
    if (failure)
        _error = accountingFailureText(failure);
    else
        _report = Report{std::move(body)};
    _busy = false;
    notifyListeners();
}

} // namespace palvero
