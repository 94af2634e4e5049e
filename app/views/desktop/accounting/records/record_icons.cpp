/*
 * Puts line icons on buttons, labels and search actions in colours taken from the theme or the
 * palette. For widgets the work goes through keepIcon() to IconKeeper, which filters the widget's
 * events and draws again in apply() after a palette change. A search action is not a widget and
 * gets its icon directly.
 */
#include "views/desktop/accounting/records/record_icons.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace palvero {

namespace {

// The owner must not be null, as its palette is read when the theme has no such colour.
QColor mutedInk(const QWidget *owner)
{
    const ThemeColors colours = themeColorsOf(owner);
    return colours.onSurfaceVariant.isValid() ? colours.onSurfaceVariant : owner->palette().color(QPalette::Text);
}

/// Draws the icon again when the watched widget's palette changes. Without an owner the ink is
/// the widget's own text colour; with one it is the owner's muted theme ink.
class IconKeeper final : public QObject {
public:
    // The widget becomes the keeper's parent, so the keeper is deleted along with it.
    IconKeeper(QWidget *widget, LineIcon icon, int size, const QWidget *owner)
        : QObject(widget), _widget(widget), _icon(icon), _size(size), _owner(owner)
    {
        widget->installEventFilter(this);
        apply();
    }
    void set(LineIcon icon, int size, const QWidget *owner)
    {
        _icon = icon;
        _size = size;
        _owner = owner;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::PaletteChange)
            apply();
        // False lets the widget handle the palette change itself as well.
        return false;
    }

private:
    void apply()
    {
        if (!_widget)
            return;
        if (auto *button = qobject_cast<QAbstractButton *>(_widget.data())) {
            // The disabled look drawn in its own colour: a derived one vanishes on dark buttons.
            const QPalette &palette = button->palette();
            QColor ink = palette.color(QPalette::Active, QPalette::ButtonText);
            QColor faded = palette.color(QPalette::Disabled, QPalette::ButtonText);
            if (_owner) {
                // The owner's ink replaces both button colours, and the disabled one is the same
                // ink at 38 percent. If the owner has been destroyed, the pointer is null and the
                // button's own colours remain.
                ink = faded = mutedInk(_owner);
                faded.setAlphaF(0.38);
            }
            QIcon drawn = lineIcon(_icon, ink, _size);
            // An explicit disabled pixmap keeps Qt from deriving one from the normal icon.
            drawn.addPixmap(lineIcon(_icon, faded, _size).pixmap(_size, _size), QIcon::Disabled);
            button->setIcon(drawn);
            button->setIconSize(QSize(_size, _size));
        } else if (auto *label = qobject_cast<QLabel *>(_widget.data())) {
            // Labels use their own text colour; the owner plays no part here.
            label->setPixmap(lineIcon(_icon, label->palette().color(QPalette::WindowText), _size).pixmap(_size, _size));
        }
    }

    QPointer<QWidget> _widget;
    LineIcon _icon;
    int _size;
    QPointer<const QWidget> _owner;
};

void keepIcon(QWidget *widget, LineIcon icon, int size, const QWidget *owner = nullptr)
{
    if (auto *keeper = widget->findChild<IconKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        keeper->set(icon, size, owner);
    else
        new IconKeeper(widget, icon, size, owner);
}

} // namespace

// A 24 by 24 box around the true middle. QRect::center() rounds down for even sizes: a 30 px
// button at 0 gives 14, so the box runs from 2.5 to 26.5 around 14.5.
QRectF recordIconBox(const QRect &button)
{
    return {button.center().x() - 11.5, button.center().y() - 11.5, 24, 24};
}

void setRecordButtonIcon(QAbstractButton *button, LineIcon icon, int size)
{
    keepIcon(button, icon, size);
}

void setRecordLabelIcon(QLabel *label, LineIcon icon, int size)
{
    keepIcon(label, icon, size);
}

// Fixed at 20 px; a null owner means the button's own text colours.
void setThemedIcon(QAbstractButton *button, LineIcon icon, const QWidget *owner)
{
    keepIcon(button, icon, 20, owner);
}

// Drawn once with the owner's present ink, so it has to be called again after a theme change.
void setSearchFieldIcon(QAction *icon, const QWidget *owner)
{
    icon->setIcon(lineIcon(LineIcon::search, mutedInk(owner)));
}

} // namespace palvero
