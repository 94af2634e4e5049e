#pragma once

// The two load shapes the view model's parts share; included by its .cpp files only.

#include "viewmodels/plantrail/plantrail_view_model.h"

namespace palvero {

/// The text trimmed; none when that leaves nothing.
inline std::optional<QString> trimmedNonBlank(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// What an operation answers when its needs are not met. Returning these keeps the operations
// that only hand over to a load or a busy change plain functions: GCC 12 destroys a lambda
// turned into a std::function inside a co_await expression twice.
inline QCoro::Task<bool> readyTask(bool value)
{
    co_return value;
}

inline QCoro::Task<> readyTask()
{
    co_return;
}

template <typename V>
QCoro::Task<>
PlantrailViewModel::loadCached(PlantrailKeyedCache<V> &cache, QString key, bool force,
                               std::function<QCoro::Task<V>(const QString &, const QString &)> load)
{
    const auto company = companyId();
    key = key.trimmed();
    if (!company || key.isEmpty())
        co_return;
    if (!force && cache.entries.contains(key))
        co_return;
    if (cache.loading.contains(key))
        co_return;
    cache.loading.insert(key);
    cache.errors.remove(key);
    notify();

    Guard guard(this);
    const quint64 epoch = cache.epoch;
    std::optional<V> value;
    std::optional<QString> failure;
    try {
        value = co_await load(*company, key);
    } catch (...) { // the key's error entry shows it
        failure = failureText(std::current_exception());
    }
    if (!guard || cache.epoch != epoch)
        co_return;
    if (value)
        cache.entries.insert(key, std::move(*value));
    else
        cache.errors.insert(key, failure.value_or(QString()));
    cache.loading.remove(key);
    notify();
}

template <typename T>
QCoro::Task<> PlantrailViewModel::loadSlot(
    PlantrailSlot<T> &slot, QString ownerId, bool force,
    std::function<QCoro::Task<QList<T>>(const QString &, const QString &)> load)
{
    const auto company = companyId();
    const QString id = ownerId.trimmed();
    if (!company || id.isEmpty())
        co_return;
    if (!force && slot.ownerId == id && !slot.items.isEmpty())
        co_return;
    if (slot.loading && slot.ownerId == id)
        co_return;
    slot.loading = true;
    slot.error.reset();
    slot.ownerId = id;
    notify();

    Guard guard(this);
    std::optional<QList<T>> items;
    std::optional<QString> failure;
    try {
        items = co_await load(*company, id);
    } catch (...) { // the slot's error shows it
        failure = failureText(std::current_exception());
    }
    // Another owner took the slot meanwhile: its own load ends the loading state.
    if (!guard || slot.ownerId != id)
        co_return;
    if (items)
        slot.items = std::move(*items);
    else
        slot.error = failure;
    slot.loading = false;
    notify();
}

} // namespace palvero
