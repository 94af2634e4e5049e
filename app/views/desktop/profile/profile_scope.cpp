#include "views/desktop/profile/profile_scope.h"

namespace palvero {

ProfileScope::ProfileScope(QWidget * child, QWidget *parent)
    : PlaceholderPanel(QStringLiteral("ProfileScope"), child, parent)
{
}

} // namespace palvero
