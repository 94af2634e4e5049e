/*
 * Provides a text field whose label moves between placeholder and caption. Changes of label, text
 * and focus all lead to place(), which works out the arrangement afresh from labelFloats(), so no
 * separate state has to be kept in step.
 */
#include "views/desktop/accounting/reports/report_account_field.h"

#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

ReportAccountField::ReportAccountField(const QString &name, QWidget *parent)
    : QLineEdit(parent), _label(new QLabel(this))
{
    setObjectName(name);
    _label->setObjectName(name + QStringLiteral("Label"));
    _label->setProperty("styleRole", QStringLiteral("inputLabel"));
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = _label->font();
    // A 10 point font becomes 8.5 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _label->setFont(small);
    auto *icon = new QLabel;
    icon->setObjectName(name + QStringLiteral("Icon"));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setRecordLabelIcon(icon, LineIcon::search);
    auto *inside = new QHBoxLayout(this);
    inside->setContentsMargins(10, 0, 4, 0);
    inside->addWidget(icon);
    inside->addStretch();
    // As tall as the date fields beside it.
    setMinimumHeight(48);
    connect(this, &QLineEdit::textChanged, this, &ReportAccountField::place);
    place();
}

void ReportAccountField::setLabel(const QString &label)
{
    _label->setText(label);
    // The label is in no layout, so it must be resized by hand when its text changes.
    _label->adjustSize();
    place();
}

QString ReportAccountField::label() const
{
    return _label->text();
}

bool ReportAccountField::labelFloats() const
{
    return hasFocus() || !text().isEmpty();
}

void ReportAccountField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    place();
}

void ReportAccountField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    place();
}

// Leaves the field's text alone, so it does not set off textChanged and call itself again.
void ReportAccountField::place()
{
    const bool floats = labelFloats();
    // Resting, the label is the field's placeholder; floating, a small caption above the text.
    setPlaceholderText(floats ? QString() : _label->text());
    _label->setVisible(floats);
    _label->move(38, 4);
    // The left margin keeps the text clear of the icon; the top margin of 12 pushes it below the
    // caption.
    setTextMargins(28, floats ? 12 : 0, 4, 0);
}

} // namespace palvero
