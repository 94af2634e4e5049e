#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace palvero {

/// The scope around a secondary window's root: hosts the root, filling the scope, and is where
/// the root's screens find what the scope provides. The main application's root is never
/// wrapped in it.
class ActivityScope final : public QWidget {
    Q_OBJECT
public:
    /// Takes ownership of `root`.
    explicit ActivityScope(QWidget *root, QWidget *parent = nullptr);

    QWidget *root() const { return _root.data(); }

    /// The scope a widget lives in; null outside every secondary window.
    static ActivityScope *of(const QWidget *widget);

private:
    QPointer<QWidget> _root;
};

} // namespace palvero
