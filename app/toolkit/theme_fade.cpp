/*
 * Softens a change of look by laying a picture of the widget over it and fading that out. Call it
 * before the change, while the old look can still be grabbed.
 */
#include "toolkit/theme_fade.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace palvero {

void fadeFromCurrentLook(QWidget *widget, std::chrono::milliseconds duration)
{
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return;
    // A veil still fading would otherwise be grabbed into the new picture.
    delete widget->findChild<QLabel *>(QStringLiteral("themeFade"), Qt::FindDirectChildrenOnly);
    auto *veil = new QLabel(widget);
    veil->setObjectName(QStringLiteral("themeFade"));
    veil->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The veil is not shown yet, so it stays out of the grab.
    veil->setPixmap(widget->grab());
    veil->setGeometry(widget->rect());
    auto *opacity = new QGraphicsOpacityEffect(veil);
    veil->setGraphicsEffect(opacity);
    veil->show();
    veil->raise();
    auto *fade = new QPropertyAnimation(opacity, "opacity", veil);
    fade->setDuration(int(duration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::Linear);
    // Deleting the veil also deletes the effect and the animation, its children.
    QObject::connect(fade, &QPropertyAnimation::finished, veil, &QObject::deleteLater);
    fade->start();
}

} // namespace palvero
