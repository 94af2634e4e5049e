/*
 * Keeps two tables keyed by request id and routes each incoming event through them: persistent
 * listeners first, then the one-shot handler. Both kinds of registration draw their number from
 * the same counter. Delivery runs on copies taken from the tables, so a callback may register or
 * unregister while it is being called.
 */
#include "global/event_dispatcher.h"

#include <algorithm>

namespace palvero {

EventDispatcher::ListenerHandle EventDispatcher::registerListener(const QString &requestId,
                                                                  Listener listener)
{
    // Numbers start at 1, so a default-made handle with id 0 matches no registration.
    const ListenerHandle handle{_nextId++};
    _listeners[requestId].push_back({handle, std::move(listener)});
    return handle;
}

void EventDispatcher::unregisterListener(const QString &requestId, ListenerHandle handle)
{
    const auto it = _listeners.find(requestId);
    if (it == _listeners.end())
        return;
    auto &list = it.value();
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [handle](const Registration &r) { return r.handle == handle; });
    if (entry == list.end())
        return;
    list.erase(entry);
    if (list.empty())
        _listeners.erase(it);
}

void EventDispatcher::registerEvent(const QString &requestId, Listener handler)
{
    // The fresh serial lets dispatchEvent recognise a replacement: if the handler with serial 5
    // registers another for the same id, the table then holds 6, which differs from 5.
    _eventHandlers.insert(requestId, OneShot{_nextId++, std::move(handler)});
}

void EventDispatcher::removeEvent(const QString &requestId)
{
    _eventHandlers.remove(requestId);
}

bool EventDispatcher::hasListeners(const QString &requestId) const
{
    const auto it = _listeners.constFind(requestId);
    return it != _listeners.constEnd() && !it.value().empty();
}

void EventDispatcher::dispatchEvent(const Json &event)
{
    if (!event.is_object())
        return;
    const auto idValue = event.find("request_id");
    if (idValue == event.end() || !idValue->is_string())
        return;
    const QString requestId = QString::fromStdString(idValue->get<std::string>());
    if (requestId.isEmpty())
        return;

    // A copy: listeners that register or unregister during delivery count from the next event.
    if (const auto it = _listeners.constFind(requestId); it != _listeners.constEnd()) {
        const std::vector<Registration> snapshot = it.value();
        for (const Registration &registration : snapshot)
            registration.listener(event);
    }

    // Looked up after the listeners have run, so a one-shot handler that a listener just set or
    // removed is respected.
    const auto handlerIt = _eventHandlers.constFind(requestId);
    if (handlerIt == _eventHandlers.constEnd())
        return;
    // The copy keeps the function alive while it runs, even if it replaces or removes its own
    // table entry.
    const OneShot oneShot = handlerIt.value();
    oneShot.handler(event);
    // Only the handler just called goes; one it registered for the same id in its place stays.
    const auto after = _eventHandlers.find(requestId);
    if (after != _eventHandlers.end() && after->serial == oneShot.serial)
        _eventHandlers.erase(after);
}

} // namespace palvero
