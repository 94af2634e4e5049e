#pragma once

#include "mervane_shared/json.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <vector>

namespace palvero {

/// The engine's event bus. Events are JSON objects named by their "request_id"; the bus reads
/// nothing else of them. Persistent listeners are kept per id in registration order; each id
/// also has at most one one-shot handler. Delivery is synchronous.
class EventDispatcher final {
public:
    using Listener = std::function<void(const Json &event)>;

    /// Names one registration; unregistering takes it back. The same function registered twice
    /// gets two handles and is called twice.
    struct ListenerHandle {
        quint64 id = 0;
        bool isValid() const { return id != 0; }
        friend bool operator==(ListenerHandle, ListenerHandle) = default;
    };

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher &) = delete;
    EventDispatcher &operator=(const EventDispatcher &) = delete;

    ListenerHandle registerListener(const QString &requestId, Listener listener);
    /// Removes that registration; an unknown id or handle changes nothing.
    void unregisterListener(const QString &requestId, ListenerHandle handle);

    /// Sets the one-shot handler of the id, replacing any earlier one.
    void registerEvent(const QString &requestId, Listener handler);
    /// Drops the one-shot handler of the id, if any (a request that failed or timed out).
    void removeEvent(const QString &requestId);
    bool hasEventHandler(const QString &requestId) const { return _eventHandlers.contains(requestId); }

    /// True when the id has a persistent listener; a one-shot handler does not count.
    bool hasListeners(const QString &requestId) const;

    /// Drops an event whose "request_id" is not a non-empty text. Otherwise calls the id's
    /// listeners as registered when the call began, then its one-shot handler, which is removed
    /// once it has returned. An exception of a listener or handler ends the delivery and reaches
    /// the caller; a handler that threw stays registered.
    void dispatchEvent(const Json &event);
    void dispatch(const Json &event) { dispatchEvent(event); }

private:
    struct Registration {
        ListenerHandle handle;
        Listener listener;
    };
    struct OneShot {
        quint64 serial = 0;
        Listener handler;
    };

    QHash<QString, std::vector<Registration>> _listeners;
    QHash<QString, OneShot> _eventHandlers;
    quint64 _nextId = 1;
};

} // namespace palvero
