#pragma once

#include "mervane_shared/json.h"
#include "toolkit/change_notifier.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QString>

#include <optional>

namespace palvero {

class Api;
class SessionState;

/**
 * The OSS report section without its widgets: the period and currency to ask for, and the
 * report of the last successful run.
 *
 * Nothing is sent before `run`. A failed run keeps the report shown; a run without a company
 * drops it. The totals are labelled with the currency selected when they are drawn.
 */
class OssReportState final : public ChangeNotifier {
    Q_OBJECT
public:
    struct Report {
        /// The reply body; an empty object when it was JSON but no object.
        Json body;
    };

    /// Starts on the month of `today` in "EUR".
    OssReportState(SessionState &session, Api &api, RecordLanguage language, QDate today, QObject *parent = nullptr);

    QDate periodStart() const { return _periodStart; }
    QDate periodEnd() const { return _periodEnd; }
    const QString &currency() const { return _currency; }
    bool busy() const { return _busy; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<Report> &report() const { return _report; }
    const RecordLanguage &language() const { return _language; }

    /// Stores both days; the report stays until the next run.
    void setPeriod(QDate start, QDate end);
    void setCurrency(const QString &code);
    QCoro::Task<> run();

private:
    SessionState &_session;
    Api &_api;
    RecordLanguage _language;
    QDate _periodStart;
    QDate _periodEnd;
    QString _currency = QStringLiteral("EUR");
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<Report> _report;
};

} // namespace palvero
