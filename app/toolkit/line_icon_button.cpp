/*
 * Draws a pictogram on a button in one of its theme's colours and draws it again when the button's
 * palette, style or parent changes. The chosen icon, tone and size live in an event filter owned
 * by the button. First draws and redraws alike go through one painting function that looks the
 * theme colours up afresh.
 */
#include "toolkit/line_icon_button.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractButton>

namespace palvero {

namespace {

QColor toneColour(const QWidget *widget, LineIconTone tone)
{
    const ThemeColors colors = themeColorsOf(widget);
    switch (tone) {
    case LineIconTone::onSurface:
        return colors.onSurface;
    case LineIconTone::primary:
        return colors.primary;
    case LineIconTone::onPrimary:
        return colors.onPrimary;
    case LineIconTone::muted:
        break;
    }
    // The muted tone falls back to onSurface when the theme gives no valid variant colour.
    return colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : colors.onSurface;
}

void paint(QAbstractButton *button, LineIcon icon, LineIconTone tone, int size)
{
    QColor disabled = themeColorsOf(button).onSurface;
    disabled.setAlphaF(0.38f);
    QIcon drawn = lineIcon(icon, toneColour(button, tone), size);
    // With its own Disabled pixmap the icon shows this faded onSurface version, where Qt would
    // otherwise derive a greyed one from the normal pixmap.
    drawn.addPixmap(lineIcon(icon, disabled, size).pixmap(size, size), QIcon::Disabled);
    button->setIcon(drawn);
    button->setIconSize(QSize(size, size));
}

/// Draws the icon again when the theme (palette) changes or the button finds its window.
class LineIconKeeper final : public QObject {
public:
    LineIconKeeper(QAbstractButton *button, LineIcon icon, LineIconTone tone, int size)
        : QObject(button), _icon(icon), _tone(tone), _size(size)
    {
        // The button is also the parent, so the filter goes when the button does.
        button->installEventFilter(this);
    }
    void set(LineIcon icon, LineIconTone tone, int size)
    {
        _icon = icon;
        _tone = tone;
        _size = size;
    }
    void paintOn(QAbstractButton *button) const { paint(button, _icon, _tone, _size); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
            || event->type() == QEvent::ParentChange)
            paintOn(static_cast<QAbstractButton *>(watched));
        // False passes the event on, so the button still handles the change itself.
        return false;
    }

private:
    LineIcon _icon;
    LineIconTone _tone;
    int _size;
};

} // namespace

void setLineIcon(QAbstractButton *button, LineIcon icon, LineIconTone tone, int size)
{
    button->setText(QString());
    auto *keeper = button->findChild<LineIconKeeper *>(QString(), Qt::FindDirectChildrenOnly);
    if (keeper)
        keeper->set(icon, tone, size);
    else
        keeper = new LineIconKeeper(button, icon, tone, size);
    keeper->paintOn(button);
}

} // namespace palvero
