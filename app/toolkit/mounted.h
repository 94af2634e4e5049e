#pragma once

#include <QtCore/QPointer>

namespace palvero {

/// Guards a coroutine against its owner dying while it is suspended: take it before the first
/// `co_await`, then `if (!mounted) co_return;` after each one.
template <typename T>
class Mounted final {
public:
    explicit Mounted(T *object) : _object(object) {}

    explicit operator bool() const { return !_object.isNull(); }
    bool isMounted() const { return !_object.isNull(); }
    T *get() const { return _object.data(); }
    T *operator->() const { return _object.data(); }

private:
    QPointer<T> _object;
};

template <typename T>
Mounted(T *) -> Mounted<T>;

} // namespace palvero
