/*
 * Lays out a title, an account filter and two buttons, in one row or in two, according to the
 * width. The constructor builds the title and the captioned filter but places nothing in the rows;
 * the first resize event does that through `arrange()`. Later resizes rebuild the rows only when
 * the width crosses `_wideFrom`, and in the narrow form otherwise just adapt the filter's width.
 */
#include "views/desktop/accounting/payments/account_filter_header.h"

#include "toolkit/flow_layout.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

AccountFilterHeader::AccountFilterHeader(const QString &name, QPushButton *refresh, QPushButton *add, QWidget *parent)
    : QWidget(parent),
      _title(new QLabel),
      _filterField(new QWidget),
      _caption(new QLabel),
      _filter(new ElidedComboBox),
      _refresh(refresh),
      _add(add),
      _root(new QVBoxLayout(this)),
      _row(new QHBoxLayout),
      _flowHolder(new QWidget),
      _flow(new FlowLayout(_flowHolder, 12, 8))
{
    setObjectName(name + QStringLiteral("Header"));
    _title->setObjectName(name + QStringLiteral("Title"));
    QFont headline = _title->font();
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    _title->setFont(headline);
    _filter->setObjectName(name + QStringLiteral("AccountFilter"));
    _filterField->setObjectName(name + QStringLiteral("AccountFilterField"));
    // Long account names are cut with an ellipsis, in the box and in its list, never widen it.
    _filter->view()->setTextElideMode(Qt::ElideRight);
    QFont small = _caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _caption->setFont(small);
    auto *field = new QVBoxLayout(_filterField);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(2);
    field->addWidget(_caption);
    field->addWidget(_filter);

    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(12);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _flow->setContentsMargins(0, 0, 0, 0);
    _root->addLayout(_row);
    _root->addWidget(_flowHolder);
    _title->setParent(this);
    _filterField->setParent(this);
    // The buttons join the header's rows at its first size, once the page has let them go.
}

void AccountFilterHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With the default limit of 900, a width of 900 gives one row and 899 gives two.
    arrange(event->size().width() >= _wideFrom);
}

void AccountFilterHeader::arrange(bool wide)
{
    // `_wide` starts as false, so without `_arranged` a header that is narrow at first would count
    // as already laid out and its rows would stay empty.
    if (_arranged && wide == _wide) {
        if (!wide)
            _filterField->setFixedWidth(qMax(1, width()));
        return;
    }
    _arranged = true;
    _wide = wide;
    for (QWidget *widget : {static_cast<QWidget *>(_title), _filterField, static_cast<QWidget *>(_refresh),
                            static_cast<QWidget *>(_add)}) {
        _row->removeWidget(widget);
        _flow->removeWidget(widget);
    }
    // The widgets are out of the row by now, so what is left are the spacers of the wide form;
    // kept, they would add up with each switch.
    while (QLayoutItem *item = _row->takeAt(0))
        delete item;
    if (wide) {
        _filterField->setFixedWidth(_filterWidth);
        _row->addWidget(_title, 1);
        _row->addSpacing(12);
        _row->addWidget(_filterField);
        _row->addSpacing(12);
        _row->addWidget(_refresh);
        _row->addSpacing(8);
        _row->addWidget(_add);
        _flowHolder->hide();
    } else {
        // Fixing the filter at the full width leaves no room beside it, so the buttons wrap to the
        // next line.
        _filterField->setFixedWidth(qMax(1, width()));
        _row->addWidget(_title, 1);
        _flow->addWidget(_filterField);
        _flow->addWidget(_refresh);
        _flow->addWidget(_add);
        _flowHolder->show();
    }
    // Giving a widget a new parent hides it in Qt, so each one is shown again.
    _title->show();
    _filterField->show();
    _refresh->show();
    _add->show();
}

} // namespace palvero
