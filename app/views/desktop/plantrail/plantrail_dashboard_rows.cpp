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
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

/// A count bar with rounded ends on a track.
class PlantrailCountBar final : public QWidget {
public:
    explicit PlantrailCountBar(QWidget *parent) : QWidget(parent) { setFixedHeight(10); }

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

PlantrailDashboardRows::PlantrailDashboardRows(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *content = new QWidget;
    _layout = new QVBoxLayout(content);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addStretch(1);
    setWidget(content);
}

void PlantrailDashboardRows::setRows(const QStringList &keys,
                                     const std::function<QWidget *(const QString &)> &make,
                                     const std::function<void(QWidget *, qsizetype)> &fill)
{
    QWidget *content = widget();
    const QSet<QString> kept(keys.cbegin(), keys.cend());
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        _layout->removeWidget(it->holder);
        delete it->holder;
        it = _rows.erase(it);
    }
    QList<QWidget *> order;
    order.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto it = _rows.find(keys.at(i));
        if (it == _rows.end()) {
            Row row;
            row.holder = new QWidget(content);
            auto *holderLayout = new QVBoxLayout(row.holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            holderLayout->setSpacing(0);
            row.divider = plantrail_ui::divider(row.holder);
            row.row = make(keys.at(i));
            holderLayout->addWidget(row.divider);
            holderLayout->addWidget(row.row);
            it = _rows.insert(keys.at(i), row);
        }
        it->divider->setVisible(i > 0);
        fill(it->row, i);
        order.append(it->holder);
    }
    // Moved only where the order changed: the layout is laid out again once, not per row.
    bool inOrder = _layout->count() == order.size() + 1;
    for (qsizetype i = 0; inOrder && i < order.size(); ++i)
        inOrder = _layout->itemAt(int(i))->widget() == order.at(i);
    if (!inOrder) {
        for (QWidget *holder : std::as_const(order))
            _layout->removeWidget(holder);
        for (qsizetype i = 0; i < order.size(); ++i)
            _layout->insertWidget(int(i), order.at(i));
    }
    _keys = keys;
}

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
    if (_current != current) {
        _current = current;
        plantrail_icons::setPicture(_radio, current ? LineIcon::radioChecked : LineIcon::circle,
                                    current ? plantrail_icons::Ink::primary : plantrail_icons::Ink::muted);
    }
    setTextOf(_name, name);
    setOnClick(std::move(open));
}

} // namespace palvero
