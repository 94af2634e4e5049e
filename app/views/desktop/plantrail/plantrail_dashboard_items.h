#pragma once

// The dashboard's building blocks: a card or panel frame that the user drags after a long press,
// the parts that take a long press without effect, and the loading layer.

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <chrono>

namespace palvero {

/// A card or panel that starts a drag after a long press on itself or its drag handle, follows
/// the pointer raised above the others while dragged, and reports where it was let go.
class PlantrailDashboardItem final : public QFrame {
    Q_OBJECT
public:
    PlantrailDashboardItem(QString id, std::chrono::milliseconds longPress, QWidget *parent);

    const QString &id() const { return _id; }
    bool isDragging() const { return _dragging; }
    /// A press that may become a drag (from the item or its handle), at a global position.
    void beginPress(const QPoint &globalPos);

Q_SIGNALS:
    /// A press began; `pressEnded` follows when it ends, a drag or not.
    void pressStarted();
    void pressEnded();
    void dragStarted();
    /// Let go at `globalPos` after a drag.
    void dropped(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();
    void endPress(const QPoint &globalPos);

    QString _id;
    QTimer _longPress;
    bool _pressed = false;
    bool _dragging = false;
    QPoint _pressGlobal;
    QPoint _startPos;
    friend class PlantrailDashboardHandle;
};

/// The drag-indicator glyph of an item: a press here may start the item's drag.
class PlantrailDashboardHandle final : public QWidget {
    Q_OBJECT
public:
    PlantrailDashboardHandle(PlantrailDashboardItem *item, const QString &tooltip, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<PlantrailDashboardItem> _item;
};

/// A part of an item (its title row, a panel's content) that takes a press itself, so that a
/// long press there starts no drag.
class PlantrailPressSink final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

/// The layer over a loading card or panel: the surface colour at alpha 140 with rounded corners
/// and a spinner in its centre; pointer input passes through it.
class PlantrailLoadingLayer final : public QWidget {
    Q_OBJECT
public:
    explicit PlantrailLoadingLayer(QWidget *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace palvero
