/*
 * Draws the two kinds of clickable row in the accounting sidebar: a head tile with icon, texts and
 * spinner, and a section item with chevron, title and eye button. Both are buttons whose content
 * is child widgets in a row layout, so their own painting adds just the rounded background behind
 * them. An item keeps its highlighted, customizing and hidden flags; the setters of those flags
 * end in applyColors(), which picks the text colour and the icons from the theme and the flags.
 */
#include "views/desktop/accounting/accounting_sidebar_entries.h"

#include "toolkit/line_icon.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {
constexpr double kEntryHiddenOpacity = 0.45;
constexpr int kEntryRadius = 10;
} // namespace

SidebarTile::SidebarTile(const QString &objectName, QWidget *parent)
    : QAbstractButton(parent), _icon(new QLabel(this)), _title(new QLabel(this)), _subtitle(new QLabel(this)),
      _spinner(new Spinner(this, 16))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _title->setObjectName(QStringLiteral("tileTitle"));
    _subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    _subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _title->setWordWrap(true);
    _subtitle->setWordWrap(true);
    // Mouse events pass through the labels to the tile, so a press on the icon or a text counts as
    // a press on the button.
    for (QLabel *label : {_icon, _title, _subtitle})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(_icon);
    row->addLayout(texts, 1);
    row->addWidget(_spinner);
    // A hidden widget takes no room in the layout, so the texts get the full width until
    // setBusy(true).
    _spinner->hide();
}

void SidebarTile::setContent(const QIcon &icon, const QString &title, const QString &subtitle)
{
    _icon->setPixmap(icon.pixmap(20, 20));
    _title->setText(title);
    _subtitle->setText(subtitle);
    // Without a subtitle the label leaves the layout and the tile shrinks to its title.
    _subtitle->setVisible(!subtitle.isEmpty());
}

void SidebarTile::setBusy(bool busy)
{
    _spinner->setVisible(busy);
}

QString SidebarTile::title() const
{
    return _title->text();
}

QString SidebarTile::subtitle() const
{
    // isVisible() is false while a parent is hidden, so the text is tested too: a subtitle that
    // was set is returned even before the sidebar is shown.
    return _subtitle->isVisible() || !_subtitle->text().isEmpty() ? _subtitle->text() : QString();
}

QSize SidebarTile::sizeHint() const
{
    return layout()->sizeHint();
}

void SidebarTile::paintEvent(QPaintEvent *)
{
    // The labels paint themselves; a tile that is disabled or not under the mouse needs no
    // background.
    if (!underMouse() || !isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).surfaceContainerHighest);
    painter.drawRoundedRect(rect(), kEntryRadius, kEntryRadius);
}

SidebarItemEntry::SidebarItemEntry(const QString &key, const QString &title, QWidget *parent)
    : QAbstractButton(parent), _chevron(new QLabel(this)), _title(new QLabel(title, this)), _eye(new QToolButton(this)),
      _faint(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("accountingNavItem:") + key);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _title->setObjectName(QStringLiteral("itemTitle"));
    _chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _eye->setObjectName(QStringLiteral("itemEye"));
    _eye->setAutoRaise(true);
    _eye->setFixedSize(28, 28);
    _eye->hide();
    // The effect covers the whole entry, eye button included. While disabled it draws at full
    // opacity, so setCustomizing() only has to switch it on and off. setGraphicsEffect() hands its
    // ownership to the entry.
    _faint->setOpacity(kEntryHiddenOpacity);
    _faint->setEnabled(false);
    setGraphicsEffect(_faint);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(_chevron);
    row->addWidget(_title, 1);
    row->addWidget(_eye);
    // The eye button takes its own clicks, so pressing it emits eyePressed() and not the entry's
    // clicked().
    connect(_eye, &QToolButton::clicked, this, &SidebarItemEntry::eyePressed);
    applyColors();
}

void SidebarItemEntry::setTitle(const QString &title)
{
    if (_title->text() != title)
        _title->setText(title);
}

QString SidebarItemEntry::titleText() const
{
    return _title->text();
}

void SidebarItemEntry::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    applyColors();
    // applyColors() touches only the child widgets; the background comes from paintEvent() and
    // needs its own repaint.
    update();
}

void SidebarItemEntry::setCustomizing(bool customizing, bool hidden, const QString &eyeToolTip)
{
    _customizing = customizing;
    _hidden = hidden;
    _eye->setVisible(customizing);
    _eye->setToolTip(eyeToolTip);
    // Both flags must hold: a hidden entry is faint in customise mode and returns to full opacity
    // when the mode ends, even if hidden is still passed as true.
    _faint->setEnabled(customizing && hidden);
    setCursor(customizing ? Qt::ArrowCursor : Qt::PointingHandCursor);
    applyColors();
}

QSize SidebarItemEntry::sizeHint() const
{
    // The floor is on the height alone. The 28 pixel eye button and the margins of 2 above and
    // below need 32, which is under 34, so showing the button does not by itself make the entry
    // taller.
    return layout()->sizeHint().expandedTo(QSize(0, 34));
}

void SidebarItemEntry::paintEvent(QPaintEvent *)
{
    const ThemeColors c = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The highlight wins over hover, and in customise mode there is no hover background.
    if (_highlighted)
        painter.setBrush(c.primaryContainer);
    else if (underMouse() && !_customizing)
        painter.setBrush(c.surfaceContainerHighest);
    else
        return;
    painter.drawRoundedRect(rect(), kEntryRadius, kEntryRadius);
}

void SidebarItemEntry::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // The colours are baked into a style sheet and pixmaps, so a theme change has to build them
    // again. The sheet is set on the title label, so it sends no StyleChange back to this entry.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void SidebarItemEntry::applyColors()
{
    const ThemeColors c = themeColorsOf(this);
    const QColor ink = _highlighted ? c.onPrimaryContainer : c.onSurface;
    _title->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    _chevron->setPixmap(lineIcon(LineIcon::chevronRight, ink, 16).pixmap(16, 16));
    _eye->setIcon(lineIcon(_hidden ? LineIcon::visibilityOff : LineIcon::visibility, ink, 16));
}

} // namespace palvero
