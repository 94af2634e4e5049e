/*
 * Presents a date as a labelled control in one of two looks and reports when the user wants to
 * change it. The constructor builds either an outlined field with a calendar button or one
 * chip-like button, and leaves the clickable part in `_trigger` so that the setters can treat both
 * alike. No picker is opened here: a click emits pickRequested, and a new text comes in through
 * setValue().
 */
#include "views/desktop/accounting/reports/report_date_chip.h"

#include "views/desktop/accounting/records/record_icons.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace report_chip_local {

/// A one-line label that cuts its text with an ellipsis when it is narrower than the text.
class ElidingLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // A minimum width of 0 lets a layout make the label narrower than its text, which is when the
    // ellipsis comes into play.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is cut only while painting, so text() still returns it in full. Drawing by hand
    // skips the label's own disabled look, hence the choice of palette group.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), int(alignment()), shown);
    }
};

} // namespace report_chip_local

ReportDateChip::ReportDateChip(ReportParams::ChipForm form, const QString &name, QWidget *parent)
    : QWidget(parent),
      _form(form),
      _label(new QLabel),
      _valueLabel(new report_chip_local::ElidingLabel),
      _faint(new QGraphicsOpacityEffect(this))
{
    setObjectName(name);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _valueLabel->setObjectName(name + QStringLiteral("Value"));
    _valueLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The width of the text does not count in the layout, so a long value cannot widen the
    // control; the stretch factor gives the label its room.
    _valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    if (form == ReportParams::ChipForm::field) {
        auto *frame = new QFrame;
        frame->setProperty("styleRole", QStringLiteral("outlinedField"));
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(12, 4, 4, 4);
        column->setSpacing(0);
        _label->setProperty("styleRole", QStringLiteral("inputLabel"));
        QFont small = _label->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        _label->setFont(small);
        column->addWidget(_label);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(_valueLabel, 1);
        auto *button = new QToolButton;
        button->setObjectName(name + QStringLiteral("Pick"));
        setRecordButtonIcon(button, LineIcon::calendarToday, 20);
        button->setAutoRaise(true);
        row->addWidget(button);
        column->addLayout(row);
        outer->addWidget(frame);
        _trigger = button;
    } else {
        auto *box = new QPushButton;
        box->setObjectName(name + QStringLiteral("Pick"));
        box->setProperty("styleRole", QStringLiteral("chip"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 6, 10, 6);
        row->setSpacing(0);
        QFont semiBold = _label->font();
        semiBold.setWeight(QFont::DemiBold);
        _label->setFont(semiBold);
        auto *icon = new QLabel;
        icon->setObjectName(name + QStringLiteral("Icon"));
        setRecordLabelIcon(icon, LineIcon::calendarToday, 16);
        for (QLabel *part : {_label, static_cast<QLabel *>(_valueLabel), icon}) {
            // The box takes every click.
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(part, part == _valueLabel ? 1 : 0);
        }
        // A push button takes its size hint from its own text, which is empty here, and not from
        // the layout inside it, so the height is set by hand: a font height of 16 gives 36.
        box->setMinimumHeight(box->fontMetrics().height() + 20);
        outer->addWidget(box);
        _trigger = box;
    }
    _faint->setOpacity(0.38);
    // Off until setPickable(false), so the control starts at full opacity.
    _faint->setEnabled(false);
    setGraphicsEffect(_faint);
    // A disabled button emits no clicked(), so setPickable(false) also stops pickRequested.
    connect(_trigger, &QAbstractButton::clicked, this, &ReportDateChip::pickRequested);
}

void ReportDateChip::setLabel(const QString &label)
{
    // In the chip form label and value share a line, so "From" becomes "From: ". In the field form
    // the label stands above the value and stays as given.
    _label->setText(_form == ReportParams::ChipForm::chip ? label + QStringLiteral(": ") : label);
}

void ReportDateChip::setValue(const QString &value)
{
    _value = value;
    _valueLabel->setText(value);
}

void ReportDateChip::setPickToolTip(const QString &tip)
{
    _trigger->setToolTip(tip);
}

void ReportDateChip::setPickable(bool pickable)
{
    _trigger->setEnabled(pickable);
    _label->setEnabled(pickable);
    _valueLabel->setEnabled(pickable);
    // The theme's label colour would hide the disabled palette: the whole control fades instead.
    _faint->setEnabled(!pickable);
}

} // namespace palvero
