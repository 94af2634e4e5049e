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

/// Rows separated by dividers, scrolling within the panel. Only the rows in view exist: a list of
/// every project of a company costs what a panel shows, not what the company holds.
class PlantrailDashboardRows final : public QScrollArea {
    Q_OBJECT
public:
    using Make = std::function<QWidget *(const QString &key)>;
    using Fill = std::function<void(QWidget *row, qsizetype index)>;

    explicit PlantrailDashboardRows(QWidget *parent);

    /// Shows one row per key in that order. The rows in view come from `make` and are brought up
    /// to date by `fill`, which keeps what it needs for the rows scrolled to later; a row in view
    /// whose key was shown before is kept, one scrolled out of view is deleted.
    void setRows(QStringList keys, Make make, Fill fill);
    qsizetype rowCount() const { return _keys.size(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        QWidget *holder = nullptr;
        QWidget *divider = nullptr;
        QWidget *row = nullptr;
    };

    Row makeRow(const QString &key);
    void place();

    QWidget *_content;
    QStringList _keys;
    Make _make;
    Fill _fill;
    /// The height of one row with its divider, measured on the first row made.
    int _slot = 0;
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
