#include "views/common/activity_scope.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

ActivityScope::ActivityScope(QWidget *root, QWidget *parent) : QWidget(parent), _root(root)
{
    setObjectName(QStringLiteral("ActivityScope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (root)
        layout->addWidget(root);
}

ActivityScope *ActivityScope::of(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget())
        if (auto *scope = qobject_cast<ActivityScope *>(const_cast<QWidget *>(current)))
            return scope;
    return nullptr;
}

} // namespace palvero
