#pragma once

// The lists inside the dashboard's panels. Their rows are kept by key between updates, so that a
// dashboard whose figures change with every answer of a load moves and relabels rows instead of
// building them all again.

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace palvero {

class PlantrailCountBar;

/// Rows separated by dividers, scrolling within the panel.
class PlantrailDashboardRows final : public QScrollArea {
    Q_OBJECT
public:
    explicit PlantrailDashboardRows(QWidget *parent);

    /// Shows one row per key in that order: a row whose key was shown before is kept, a new one
    /// comes from `make`, one whose key is gone is deleted; `fill` then brings each row up to date.
    void setRows(const QStringList &keys, const std::function<QWidget *(const QString &key)> &make,
                 const std::function<void(QWidget *row, qsizetype index)> &fill);
    qsizetype rowCount() const { return _keys.size(); }

private:
    struct Row {
        QWidget *holder = nullptr;
        QWidget *divider = nullptr;
        QWidget *row = nullptr;
    };

    QVBoxLayout *_layout;
    QStringList _keys;
    QHash<QString, Row> _rows;
};

/// A row that reacts to a click, while it has something to do.
class PlantrailClickRow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setOnClick(std::function<void()> onClick);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onClick;
};

/// A row of the column panel: the name, the count in bold and a bar of the count's share.
class PlantrailColumnRow final : public QWidget {
    Q_OBJECT
public:
    explicit PlantrailColumnRow(QWidget *parent);
    void set(const QString &name, int count, double share, const QColor &fill, const QColor &track);

private:
    QLabel *_name;
    QLabel *_count;
    PlantrailCountBar *_bar;
};

/// A row of the projects panel: the name and the total in bold, and a chevron where it opens.
class PlantrailProjectRow final : public PlantrailClickRow {
    Q_OBJECT
public:
    explicit PlantrailProjectRow(QWidget *parent);
    void set(const QString &name, int total, std::function<void()> open);

private:
    QLabel *_name;
    QLabel *_total;
    QLabel *_chevron;
};

/// A row of the spaces panel: a radio glyph, checked for the selected space, the name, a chevron.
class PlantrailSpaceRow final : public PlantrailClickRow {
    Q_OBJECT
public:
    explicit PlantrailSpaceRow(QWidget *parent);
    void set(const QString &name, bool current, std::function<void()> open);

private:
    QLabel *_radio;
    QLabel *_name;
    std::optional<bool> _current;
};

} // namespace palvero
