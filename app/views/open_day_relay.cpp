/*
 * Turns one bus event into a company selection, a route change and a second bus event. The handler
 * reads the payload and selects the company, a zero-delay timer then navigates and starts polling,
 * and each tick looks for a listener of the target event. The payload, timer and tick count belong
 * to one polling run and are replaced together when the next run starts.
 */
#include "views/open_day_relay.h"

#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "utils/fire_and_forget.h"
#include "utils/session_log.h"

#include <QtCore/QTimer>

namespace palvero {

namespace {

// A failed step does not end the relay; the log keeps its reason.
void logFailedStep(EngineContext &context, const char *step)
{
    // Call this only from inside a catch block: the reason comes from the exception being handled
    // at that moment.
    context.log().warn(QString::fromUtf8(step) + QStringLiteral(" failed: ")
                       + exceptionReason(std::current_exception()));
}

} // namespace

OpenDayRelay::OpenDayRelay(EngineContext &context, std::function<void(const QString &)> go,
                           std::chrono::milliseconds tickInterval, QObject *parent)
    : QObject(parent), _context(context), _go(std::move(go)), _interval(tickInterval)
{
    _listener = context.events()
                    .registerListener(QLatin1String(kRequestId),
                                      [this](const Json &event) { onOpenTimetrackingDayFromPopup(event); })
                    .id;
}

OpenDayRelay::~OpenDayRelay()
{
    if (_timer)
        _timer->stop();
    // The registered lambda holds a plain `this`, so the registration must not outlive the relay.
    _context.events().unregisterListener(QLatin1String(kRequestId), EventDispatcher::ListenerHandle{_listener});
}

bool OpenDayRelay::isPolling() const
{
    return _timer && _timer->isActive();
}

void OpenDayRelay::onOpenTimetrackingDayFromPopup(const Json &event)
{
    Json payload = Json::object();
    if (event.is_object()) {
        const auto member = event.find("payload");
        if (member != event.end() && member->is_object())
            payload = *member;
    }
    QString companyId;
    const auto company = payload.find("company_id");
    // A numeric id is read through its JSON text, so 42 and "42" both give "42". A missing, null
    // or blank id ends the request before anything is selected or opened.
    if (company != payload.end() && !company->is_null())
        companyId = company->is_string() ? QString::fromStdString(company->get<std::string>())
                                         : QString::fromStdString(company->dump());
    companyId = companyId.trimmed();
    if (companyId.isEmpty())
        return;
    try {
        SessionState &session = _context.session();
        // An id that matches no company leaves the selection alone, and the navigation below still
        // follows.
        for (const mervane_shared::Company &candidate : session.companies().value_or(QList<mervane_shared::Company>{})) {
            if (candidate.companyId.value_or(QString()).trimmed() == companyId) {
                session.setSelectedCompany(candidate);
                break;
            }
        }
    } catch (...) {
        logFailedStep(_context, "Open day relay: selecting the company");
    }
    // After the next frame, as the company change has been drawn.
    QTimer::singleShot(0, this, [this, payload = std::move(payload)]() mutable {
        try {
            // A failed navigation is logged and polling starts all the same.
            if (_go)
                _go(QStringLiteral("/activity/appointments"));
        } catch (...) {
            logFailedStep(_context, "Open day relay: opening the appointments");
        }
        startPolling(std::move(payload));
    });
}

void OpenDayRelay::startPolling(Json payload)
{
    if (_timer) {
        // Deletion is deferred, so without the stop the old timer could still tick and count
        // against the new run.
        _timer->stop();
        _timer->deleteLater();
    }
    _payload = std::move(payload);
    _ticks = 0;
    _timer = new QTimer(this);
    _timer->setInterval(_interval);
    connect(_timer, &QTimer::timeout, this, &OpenDayRelay::tick);
    _timer->start();
}

void OpenDayRelay::tick()
{
    ++_ticks;
    if (_context.events().hasListeners(QLatin1String(kTargetId))) {
        _timer->stop();
        try {
            _context.events().dispatchEvent(Json{{"request_id", kTargetId}, {"payload", _payload}});
        } catch (...) {
            logFailedStep(_context, "Open day relay: handing over the day");
        }
        return;
    }
    // The listener check comes first, so tick 25 can still deliver. At the default 100 ms the wait
    // is about 2.5 seconds.
    if (_ticks >= kMaxTicks)
        _timer->stop();
}

} // namespace palvero
