/*
 * Wraps a widget in a padded dialog with a size limit; adding it to the layout makes the dialog
 * its parent and so its owner.
 */
#include "toolkit/desktop_constrained_dialog.h"

#include <QtWidgets/QVBoxLayout>

namespace palvero {

DesktopConstrainedDialog::DesktopConstrainedDialog(QWidget *child, QSize maximum, QMargins padding, QWidget *parent)
    : QDialog(parent), _child(child)
{
    setObjectName(QStringLiteral("desktopConstrainedDialog"));
    setMaximumSize(maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
}

} // namespace palvero
