/*
 * Shows a small, half-transparent line of text that adapts to the page behind it. Changes of
 * darkness, palette or style lead to restyle, which builds the style sheet afresh and sets it only
 * if it differs.
 */
#include "views/desktop/login/app_version_badge.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"

#include <QtCore/QEvent>

namespace palvero {

namespace {
constexpr double kOpacity = 0.55;
constexpr double kSmallTextScale = 0.85;
} // namespace

AppVersionBadge::AppVersionBadge(const QString &text, bool dark, QWidget *parent)
    : QLabel(text, parent), _dark(dark)
{
    setObjectName(QStringLiteral("appVersionBadge"));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * kSmallTextScale);
    setFont(small);
    restyle();
}

void AppVersionBadge::setDark(bool dark)
{
    if (dark == _dark)
        return;
    _dark = dark;
    restyle();
}

void AppVersionBadge::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // setStyleSheet itself causes a StyleChange, so this handler runs again from within restyle;
    // the comparison there ends the loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
}

void AppVersionBadge::restyle()
{
    QColor color = _dark ? QColor(Qt::white) : themeColorsOf(this).onSurface;
    color.setAlphaF(float(kOpacity));
    // HexArgb puts the alpha first: white at 0.55 becomes #8cffffff.
    const QString sheet = QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace palvero
