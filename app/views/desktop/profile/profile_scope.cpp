#include "views/desktop/profile/profile_scope.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

ProfileScope::ProfileScope(QWidget * child, QWidget *parent)
    : QWidget(parent), _label(new QLabel(this))
{
    setObjectName(QStringLiteral("ProfileScope"));
    _label->setObjectName(QStringLiteral("ProfileScopeLabel"));
    _label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
    }
    sync();
}

void ProfileScope::sync()
{
    const QString details = QString();
    _label->setText(details.isEmpty() ? QStringLiteral("ProfileScope") : QStringLiteral("ProfileScope ") + details);
}

} // namespace palvero
