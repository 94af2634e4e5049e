#include "views/common/application_theme.h"

#include "global/app_theme.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QWidget>

namespace palvero {

namespace {

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

void installThemeOnApplication(AppTheme &theme)
{
    theme.installOnApplication([](const ThemeData &data) {
        QApplication::setPalette(data.palette());
        qApp->setStyleSheet(data.styleSheet());
    });
}

void applyCardElevation(QWidget *card, const ThemeData &theme)
{
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(card);
        card->setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(2.0 * ThemeData::kCardElevation + 2.0);
    shadow->setOffset(0, 1);
    shadow->setColor(withAlpha(theme.colors.shadow, theme.dark ? 0.45 : 0.18));
}

} // namespace palvero
