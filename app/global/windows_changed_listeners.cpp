/*
 * Shares the window facility's single listener slot among several owners. The first subscription
 * creates a FanOut and installs it in the slot; a change then runs the stored listeners in order
 * of subscription.
 */
#include "global/windows_changed_listeners.h"

#include "engine/multi_window.h"

#include <QtCore/QPointer>

#include <vector>

namespace palvero::windows_changed {

namespace {

/// Lives as a child of the facility's object, so it goes with the facility.
class FanOut final : public QObject {
public:
    explicit FanOut(QObject *facility) : QObject(facility) {}

    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> listener;
    };

    void notify()
    {
        // A listener may subscribe or unsubscribe while it runs: walk a copy.
        const std::vector<Entry> current = entries;
        for (const Entry &entry : current) {
            // An owner destroyed by an earlier listener in this round reads as null here and is
            // skipped.
            if (entry.owner && entry.listener)
                entry.listener();
        }
        // Entries of destroyed owners are dropped after the walk.
        std::erase_if(entries, [](const Entry &entry) { return !entry.owner; });
    }

    std::vector<Entry> entries;
};

QObject *facilityObject(engine::MultiWindow &windows)
{
    // The cast gives null when the implementation is not a QObject; subscribe() then does nothing.
    return dynamic_cast<QObject *>(&windows);
}

FanOut *findFanOut(QObject *facility)
{
    return facility ? facility->findChild<FanOut *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void subscribe(engine::MultiWindow &windows, QObject *owner, std::function<void()> listener)
{
    QObject *facility = facilityObject(windows);
    if (!facility || !owner)
        return;
    FanOut *fanOut = findFanOut(facility);
    if (!fanOut) {
        fanOut = new FanOut(facility);
        // The slot may outlive the FanOut, so the callback holds a guarded pointer, not a raw one.
        QPointer<FanOut> guard(fanOut);
        windows.setWindowsChangedListener([guard] {
            if (guard)
                guard->notify();
        });
    }
    // Removing the owner's old entry first keeps one entry per owner and moves a renewed
    // subscription to the end.
    std::erase_if(fanOut->entries, [owner](const FanOut::Entry &entry) { return !entry.owner || entry.owner == owner; });
    fanOut->entries.push_back({owner, std::move(listener)});
}

void unsubscribe(engine::MultiWindow &windows, QObject *owner)
{
    if (FanOut *fanOut = findFanOut(facilityObject(windows)))
        std::erase_if(fanOut->entries, [owner](const FanOut::Entry &entry) { return !entry.owner || entry.owner == owner; });
}

} // namespace palvero::windows_changed
