#include "toolkit/collapsible_section.h"

#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

CollapsibleSection::CollapsibleSection(const QString &title, bool expanded, QWidget *parent)
    : QWidget(parent), _header(new QToolButton(this)), _body(new QWidget(this)), _expanded(expanded)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _header->setObjectName(QStringLiteral("collapsibleSectionHeader"));
    _header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header->setAutoRaise(true);
    _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = _header->font();
    bold.setBold(true);
    _header->setFont(bold);
    _header->setText(title);
    connect(_header, &QToolButton::clicked, this, [this] { setExpanded(!_expanded); });
    layout->addWidget(_header);
    _body->setObjectName(QStringLiteral("collapsibleSectionBody"));
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 4, 0, 4);
    _bodyLayout->setSpacing(4);
    layout->addWidget(_body);
    _body->setVisible(_expanded);
    syncArrow();
}

void CollapsibleSection::setExpanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _body->setVisible(expanded);
    syncArrow();
    Q_EMIT expandedChanged(expanded);
}

void CollapsibleSection::setTitle(const QString &title)
{
    _header->setText(title);
}

void CollapsibleSection::syncArrow()
{
    _header->setArrowType(_expanded ? Qt::DownArrow : Qt::RightArrow);
}

} // namespace palvero
