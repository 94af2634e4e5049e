#pragma once

#include "viewmodels/accounting/reports/report_params.h"

#include <QtWidgets/QWidget>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;

namespace palvero {

/// A report page's date control: its label, the day it holds and the way to pick another.
/// The field form is an outlined field whose calendar button alone opens the picker; the chip
/// form is one bordered box, clickable anywhere, reading "<label>: <value>" and a calendar icon.
class ReportDateChip final : public QWidget {
    Q_OBJECT
public:
    ReportDateChip(ReportParams::ChipForm form, const QString &name, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    QString value() const { return _value; }
    /// The tooltip of the control that opens the picker.
    void setPickToolTip(const QString &tip);
    /// Off while the page is busy: the control draws disabled and opens nothing.
    void setPickable(bool pickable);
    /// What the user clicks to pick: the calendar button or the whole box.
    QAbstractButton *trigger() const { return _trigger; }

Q_SIGNALS:
    void pickRequested();

private:
    ReportParams::ChipForm _form;
    QString _value;
    QLabel *_label;
    QLabel *_valueLabel;
    QAbstractButton *_trigger = nullptr;
    QGraphicsOpacityEffect *_faint;
};

} // namespace palvero
