/*
 * Gives widgets only to the list rows in view, and supplies the row types that go into such lists.
 * New rows, a resize and a scroll step all end in place(), which sizes the content from the row
 * count and one measured height, deletes rows that left the view, makes missing ones and fills
 * those in view. Rows are found by key, so one whose index changed is moved and relabelled. As
 * filling runs on each scroll step, the setters compare texts, bars and the radio glyph with what
 * is shown before changing them.
 */
#include "views/desktop/plantrail/plantrail_dashboard_rows.h"

#include "toolkit/elided_label.h"
#include "views/desktop/plantrail/plantrail_line_icons.h"
#include "views/desktop/plantrail/plantrail_screen_icons.h"
#include "views/desktop/plantrail/plantrail_screen_widgets.h"
#include "views/desktop/shared/module_dashboard_page_parts.h"

#include <QtCore/QSet>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

/// A count bar with rounded ends on a track.
class PlantrailCountBar final : public QWidget {
public:
    explicit PlantrailCountBar(QWidget *parent) : QWidget(parent) { setFixedHeight(10); }

    // The initial share of -1 differs from a real share of 0 or more, so the first call is not
    // skipped.
    void set(double share, const QColor &fill, const QColor &track)
    {
        if (share == _share && fill == _fill && track == _track)
            return;
        _share = share;
        _fill = fill;
        _track = track;
        setProperty("share", share);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_track);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setBrush(_fill);
        // The share is clamped only for drawing: on a bar 200 wide, 0.25 paints 50 and 1.2 paints
        // the full 200.
        painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(_share, 0.0, 1.0), height()), 5, 5);
    }

private:
    double _share = -1;
    QColor _fill;
    QColor _track;
};

namespace {

QLabel *boldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// An elided label is compared and set through its full text, so a name cut to fit does not count
// as changed.
void setTextOf(QLabel *label, const QString &text)
{
    if (auto *cut = qobject_cast<ElidedLabel *>(label)) {
        if (cut->fullText() != text)
            cut->setFullText(text);
    } else if (label->text() != text) {
        label->setText(text);
    }
}

} // namespace

PlantrailDashboardRows::PlantrailDashboardRows(QWidget *parent)
    : QScrollArea(parent), _content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // place() sizes the content itself, as its rows sit in no layout; a resizable widget would be
    // fitted to the viewport instead.
    setWidgetResizable(false);
    setWidget(_content);
}

// Keys must be unique: a repeated key would share one holder, left at its last place in view. A
// kept row stays the widget an earlier `make` built, and only the new `fill` runs on it.
void PlantrailDashboardRows::setRows(QStringList keys, Make make, Fill fill)
{
    _keys = std::move(keys);
    _make = std::move(make);
    _fill = std::move(fill);
    place();
}

void PlantrailDashboardRows::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    place();
}

void PlantrailDashboardRows::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    place();
}

PlantrailDashboardRows::Row PlantrailDashboardRows::makeRow(const QString &key)
{
    Row row;
    // The holder owns divider and row, as its layout reparents them, so deleting the holder in
    // place() frees all three.
    row.holder = new QWidget(_content);
    auto *holderLayout = new QVBoxLayout(row.holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    row.divider = plantrail_ui::divider(row.holder);
    row.row = _make(key);
    holderLayout->addWidget(row.divider);
    holderLayout->addWidget(row.row);
    return row;
}

void PlantrailDashboardRows::place()
{
    const auto n = int(_keys.size());
    const int width = viewport()->width();
    // Measured once, on a row with its divider but not yet filled, and used for every row, so the
    // height must not depend on key or content. Polishing first lets the style count in the size
    // hint; the minimum of 1 keeps the divisions below valid.
    if (n > 0 && _slot == 0) {
        const Row first = makeRow(_keys.first());
        first.holder->ensurePolished();
        _slot = std::max(1, first.holder->sizeHint().height());
        _rows.insert(_keys.first(), first);
    }
    // Resized before the scroll bar is read, because a shorter list can pull its value back.
    _content->resize(width, n * _slot);
    int from = 0;
    int to = -1;
    if (n > 0) {
        const int top = verticalScrollBar()->value();
        // With slots of 40, a viewport 200 high scrolled to 100 gets rows 100 / 40 = 2 to 300 / 40
        // = 7.
        from = std::clamp(top / _slot, 0, n - 1);
        to = std::min(n - 1, (top + viewport()->height()) / _slot);
    }
    QSet<QString> inView;
    for (int i = from; i <= to; ++i)
        inView.insert(_keys.at(i));
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (inView.contains(it.key())) {
            ++it;
            continue;
        }
        delete it->holder;
        it = _rows.erase(it);
    }
    for (int i = from; i <= to; ++i) {
        auto it = _rows.find(_keys.at(i));
        if (it == _rows.end())
            it = _rows.insert(_keys.at(i), makeRow(_keys.at(i)));
        // Set on each pass, since a kept row may have moved to or from the top.
        it->divider->setVisible(i > 0);
        it->holder->setGeometry(0, i * _slot, width, _slot);
        _fill(it->row, i);
        // A child added to a parent that is already visible stays hidden until it is shown.
        it->holder->show();
    }
}

// An empty function switches the row off: the cursor is reset and a release does nothing.
void PlantrailClickRow::setOnClick(std::function<void()> onClick)
{
    _onClick = std::move(onClick);
    if (_onClick)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PlantrailClickRow::mouseReleaseEvent(QMouseEvent *)
{
    if (_onClick)
        _onClick();
}

PlantrailColumnRow::PlantrailColumnRow(QWidget *parent)
    : QWidget(parent), _name(moduleDashboardCutLabel(QString(), this)), _count(boldLabel(this)),
      _bar(new PlantrailCountBar(this))
{
    setObjectName(QStringLiteral("columnRow"));
    auto *line = new QHBoxLayout;
    line->addWidget(_name, 1);
    line->addWidget(_count);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addLayout(line);
    layout->addWidget(_bar);
}

void PlantrailColumnRow::set(const QString &name, int count, double share, const QColor &fill,
                             const QColor &track)
{
    setTextOf(_name, name);
    setTextOf(_count, QString::number(count));
    _bar->set(share, fill, track);
}

PlantrailProjectRow::PlantrailProjectRow(QWidget *parent)
    : PlantrailClickRow(parent), _name(moduleDashboardCutLabel(QString(), this)), _total(boldLabel(this)),
      _chevron(plantrail_icons::picture(this, LineIcon::chevronRight))
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(_name, 1);
    line->addWidget(_total);
    line->addWidget(_chevron);
}

void PlantrailProjectRow::set(const QString &name, int total, std::function<void()> open)
{
    setTextOf(_name, name);
    setTextOf(_total, QString::number(total));
    // Tested before the move below, after which `open` can no longer be relied on.
    _chevron->setVisible(bool(open));
    setOnClick(std::move(open));
}

PlantrailSpaceRow::PlantrailSpaceRow(QWidget *parent)
    : PlantrailClickRow(parent), _radio(new QLabel(this)), _name(moduleDashboardCutLabel(QString(), this))
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 8, 0, 8);
    line->addWidget(_radio);
    line->addWidget(_name, 1);
    line->addWidget(plantrail_icons::picture(this, LineIcon::chevronRight));
}

void PlantrailSpaceRow::set(const QString &name, bool current, std::function<void()> open)
{
    // `_current` holds no value at first, so the first call sets the glyph for false as well.
    if (_current != current) {
        _current = current;
        plantrail_icons::setPicture(_radio, current ? LineIcon::radioChecked : LineIcon::circle,
                                    current ? plantrail_icons::Ink::primary : plantrail_icons::Ink::muted);
    }
    setTextOf(_name, name);
    setOnClick(std::move(open));
}

} // namespace palvero
