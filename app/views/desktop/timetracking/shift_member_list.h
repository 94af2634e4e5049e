#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

namespace palvero {

/// The members of one shift, painted as rows of names with a remove control each for managers.
/// A crowded week has thousands of such rows; one widget per shift keeps its rebuild and layout
/// short where a label and a button per row would not.
class ShiftMemberList final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString name;
        QString userId;
        /// The member's own appointment in the shift: one user may be planned twice in a group.
        QString appointmentId;
    };

    /// `removable`: managers get a remove control per row; `locked`: they are shown but disabled
    /// under `lockedTip` (a shift in the past).
    ShiftMemberList(QList<Row> rows, bool removable, bool locked, QString removeTip, QWidget *parent = nullptr);

    QStringList names() const;
    bool hasRemoveControls() const { return _removable; }
    /// The remove control of `row` in widget coordinates; empty without controls.
    QRect removeRect(int row) const;
    int currentRow() const { return _current; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void removeRequested(const QString &appointmentId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    static constexpr int kRowHeight = 24;
    static constexpr int kSpacing = 2;

    int rowAt(const QPoint &point) const;
    bool removeEnabled() const { return _removable && !_locked; }
    void request(int row);

    QList<Row> _rows;
    bool _removable;
    bool _locked;
    QString _removeTip;
    int _hovered = -1;
    int _current = 0;
};

} // namespace palvero
