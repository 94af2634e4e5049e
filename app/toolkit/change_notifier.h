#pragma once

#include <QtCore/QObject>

namespace palvero {

/// A state object that tells its listeners when it changed; screens connect `changed()` to
/// their `sync()`.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit ChangeNotifier(QObject *parent = nullptr) : QObject(parent) {}

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

/// A single value that notifies only when it really changes.
template <typename T>
class ValueNotifier : public ChangeNotifier {
public:
    explicit ValueNotifier(T initial = T{}, QObject *parent = nullptr)
        : ChangeNotifier(parent), _value(std::move(initial))
    {
    }

    const T &value() const { return _value; }

    void setValue(T value)
    {
        if (value == _value)
            return;
        _value = std::move(value);
        notifyListeners();
    }

private:
    T _value;
};

} // namespace palvero
