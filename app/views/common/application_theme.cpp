#include "views/common/application_theme.h"

#include "global/app_theme.h"
#include "toolkit/styled_shadow_effect.h"

#include <QtCore/QEvent>
#include <QtGui/QPixmapCache>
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

bool isCard(const QObject *object)
{
    return object->isWidgetType() && object->property("styleRole").toString() == u"card";
}

/// Gives every card of the application its shadow as it is first polished, and again at a
/// theme switch: the style sheet draws the cards' fill and corners but cannot draw a shadow.
class CardElevation final : public QObject {
public:
    explicit CardElevation(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("cardElevation"));
        qApp->installEventFilter(this);
    }
    void follow(const ThemeData &theme)
    {
        _theme = theme;
        for (QWidget *widget : QApplication::allWidgets()) {
            if (isCard(widget))
                elevate(widget);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && isCard(watched))
            elevate(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void elevate(QWidget *card) const
    {
        // A card that runs an effect of its own (a fade) keeps it.
        if (!card->graphicsEffect() || qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect()))
            applyCardElevation(card, _theme);
    }

    ThemeData _theme;
};

} // namespace

void installThemeOnApplication(AppTheme &theme)
{
    QPixmapCache::setCacheLimit(kStylePixmapCacheKiB);
    theme.installOnApplication([](const ThemeData &data) {
        QApplication::setPalette(data.palette());
        qApp->setStyleSheet(data.styleSheet());
        auto *elevation = qApp->findChild<CardElevation *>(QStringLiteral("cardElevation"), Qt::FindDirectChildrenOnly);
        if (!elevation)
            elevation = new CardElevation(qApp);
        elevation->follow(data);
    });
}

void applyCardElevation(QWidget *card, const ThemeData &theme)
{
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
    if (!shadow) {
        shadow = new StyledShadowEffect(card);
        card->setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(2.0 * ThemeData::kCardElevation + 2.0);
    shadow->setOffset(0, 1);
    shadow->setColor(withAlpha(theme.colors.shadow, theme.dark ? 0.45 : 0.18));
}

} // namespace palvero
