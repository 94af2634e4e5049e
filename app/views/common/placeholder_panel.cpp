#include "views/common/placeholder_panel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

PlaceholderPanel::PlaceholderPanel(const QString &name, const QString &details, QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
        return;
    }
    auto *label = new QLabel(details.isEmpty() ? name : name + QLatin1Char(' ') + details, this);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace palvero
