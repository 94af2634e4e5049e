/*
 * Builds the small widgets shared by the administration's views and keeps their icons and colours
 * in step with the theme. Icons and generated style sheets are applied through ThemeKeeper, an
 * event filter owned by the widget, which draws once at creation and again when the palette or the
 * parent changes. Other labels just carry a styleRole property. The factories return plain
 * pointers: the given parent owns the widget, and without one the caller has to place it. Object
 * names also serve for lookup, as clearButtonOf() finds a search field's button by a name derived
 * from the field's.
 */
#include "views/desktop/timetracking_admin/admin_widgets.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QAction>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::admin_widgets {

namespace {

constexpr int kIconSize = 18;

// Handles the two alternatives of IconFace. Whatever is not a LineIcon is read as a LineDrawing,
// so a third alternative would need its own branch or std::get would throw.
QPixmap iconPixmap(const IconFace &face, const QColor &color, int size)
{
    const QIcon icon = std::holds_alternative<LineIcon>(face) ? lineIcon(std::get<LineIcon>(face), color, size)
                                                              : lineIcon(std::get<LineDrawing>(face), color, size);
    return icon.pixmap(size, size);
}

/// Runs `apply` on its parent widget now and after each palette change, so what it draws from
/// the theme's colours follows a theme switch.
class ThemeKeeper final : public QObject {
public:
    // The widget becomes the keeper's parent, so the keeper needs no other owner and goes away
    // with it.
    ThemeKeeper(QWidget *owner, std::function<void(QWidget *)> apply) : QObject(owner), _apply(std::move(apply))
    {
        owner->installEventFilter(this);
        _apply(owner);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A new parent can bring a different palette, so a change of parent counts as well.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
            _apply(static_cast<QWidget *>(watched));
        // The event is only observed; the widget still has to handle it itself.
        return false;
    }

private:
    std::function<void(QWidget *)> _apply;
};

/// Draws `face` on a label, or on a button with a faded copy for its disabled state.
void keepIcon(QWidget *owner, IconFace face, Ink ink, int size)
{
    // Each call installs a further keeper for the widget's whole life; earlier ones stay active.
    // The face is moved into the closure, because it is needed for every redraw.
    new ThemeKeeper(owner, [face = std::move(face), ink, size](QWidget *widget) {
        const QColor color = inkColor(widget, ink);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            label->setPixmap(iconPixmap(face, color, size));
            return;
        }
        // Anything that is not a QLabel is taken for a button without a check, so the owner must
        // be one of the two.
        auto *button = static_cast<QAbstractButton *>(widget);
        QColor faded = themeColorsOf(widget).onSurface;
        faded.setAlphaF(0.38f);
        QIcon icon(iconPixmap(face, color, size));
        // An explicit pixmap for the disabled mode replaces the greyed version Qt would otherwise
        // derive from the normal one.
        icon.addPixmap(iconPixmap(face, faded, size), QIcon::Disabled);
        button->setIcon(icon);
        button->setIconSize(QSize(size, size));
    });
}

} // namespace

// The outline starts at the tip (12, 21.5), rises on the left to (5, 9.5), follows a half circle
// of radius 7 over the top to (19, 9.5) and returns as the mirror image. The small circle shares
// the centre of that arc.
LineDrawing pinDrawing()
{
    LineDrawing d;
    QPainterPath drop;
    drop.moveTo(12, 21.5);
    drop.cubicTo(8, 17, 5, 13, 5, 9.5);
    drop.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
    drop.cubicTo(19, 13, 16, 17, 12, 21.5);
    d.lines.addPath(drop);
    d.lines.addPath(lineCircle({12, 9.5}, 2.5));
    return d;
}

LineDrawing pinOffDrawing()
{
    LineDrawing d = pinDrawing();
    d.lines.addPath(linePolyline({{3.5, 3.5}, {20.5, 20.5}}));
    return d;
}

// The four strokes end exactly on the ring: its radius of 7 around 12 puts the left edge at 5,
// where the left stroke stops. The dot goes into `solid`, as it is filled and not outlined.
LineDrawing locateDrawing()
{
    LineDrawing d;
    d.lines.addPath(lineCircle({12, 12}, 7));
    for (const auto &[from, to] : {std::pair{QPointF(12, 1.5), QPointF(12, 5)}, {QPointF(12, 19), QPointF(12, 22.5)},
                                   {QPointF(1.5, 12), QPointF(5, 12)}, {QPointF(19, 12), QPointF(22.5, 12)}})
        d.lines.addPath(linePolyline({from, to}));
    d.solid.addEllipse(QPointF(12, 12), 3, 3);
    return d;
}

void keepThemedSheet(QWidget *widget, std::function<QString(const ThemeColors &)> sheet)
{
    new ThemeKeeper(widget, [sheet = std::move(sheet)](QWidget *owner) {
        const QString text = sheet(themeColorsOf(owner));
        // Setting a style sheet can itself cause a palette change, which would lead straight back
        // here. Comparing first ends that loop.
        if (owner->styleSheet() != text)
            owner->setStyleSheet(text);
    });
}

QColor inkColor(const QWidget *widget, Ink ink)
{
    const ThemeColors c = themeColorsOf(widget);
    switch (ink) {
    case Ink::onPrimary:
        return c.onPrimary;
    case Ink::primary:
        return c.primary;
    case Ink::onSecondaryContainer:
        return c.onSecondaryContainer;
    case Ink::onSurfaceVariant:
        break;
    }
    return c.onSurfaceVariant;
}

void giveIcon(QAbstractButton *button, IconFace face, Ink ink)
{
    keepIcon(button, std::move(face), ink, kIconSize);
}

QLabel *iconLabel(const QString &objectName, IconFace face, Ink ink, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFixedSize(size, size);
    keepIcon(label, std::move(face), ink, size);
    return label;
}

ErrorLine::ErrorLine(const QString &objectName, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts hidden; setError() brings it up once there is a message.
    hide();
    keepThemedSheet(this, [](const ThemeColors &c) { return QStringLiteral("color: %1;").arg(c.error.name()); });
}

void ErrorLine::setError(const std::optional<QString> &text)
{
    setText(text.value_or(QString()));
    // A missing text and an empty one both hide the line, so callers can pass an optional error
    // straight through.
    setVisible(text && !text->isEmpty());
}

QLabel *chipLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    keepThemedSheet(label, [](const ThemeColors &c) {
        return QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %2;")
            .arg(c.outlineVariant.name(), c.onSurfaceVariant.name());
    });
    return label;
}

QLabel *mutedLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    label->setWordWrap(true);
    return label;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("styleRole", QStringLiteral("titleLarge"));
    return label;
}

QProgressBar *thinProgress(const QString &objectName, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // An equal minimum and maximum make QProgressBar show a busy indicator without a value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    // The caller shows the bar while work is running.
    bar->hide();
    return bar;
}

QToolButton *iconButton(const QString &objectName, IconFace face, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    keepIcon(button, std::move(face), Ink::onSurfaceVariant, 20);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    return button;
}

QPushButton *textButton(const QString &objectName, const QString &text, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // The two kinds differ just in the flat flag; a filled button is left to the style.
    if (!filled)
        button->setFlat(true);
    return button;
}

QPushButton *filledIconButton(const QString &objectName, IconFace face, const QString &text, QWidget *parent)
{
    QPushButton *button = textButton(objectName, text, true, parent);
    keepIcon(button, std::move(face), Ink::onPrimary, kIconSize);
    return button;
}

QPushButton *tonalButton(const QString &objectName, IconFace face, const QString &text, QWidget *parent)
{
    QPushButton *button = textButton(objectName, text, true, parent);
    button->setProperty("styleRole", QStringLiteral("tonal"));
    keepIcon(button, std::move(face), Ink::onSecondaryContainer, kIconSize);
    // Icon and sheet have separate keepers but take the same colour role, so the icon matches the
    // text after a theme switch.
    keepThemedSheet(button, [](const ThemeColors &c) {
        return QStringLiteral("QPushButton { background: %1; color: %2; }")
            .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name());
    });
    return button;
}

QLineEdit *searchField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    QLabel *mark = iconLabel(objectName + QStringLiteral("Icon"), LineIcon::search, Ink::onSurfaceVariant, kIconSize, field);
    // Keeps typed text clear of the mark: a layout margin of 8 and an icon of 18 take 26 px,
    // leaving a gap of 4.
    field->setTextMargins(30, 0, 0, 0);
    auto *clear = new QToolButton(field);
    // This name is what clearButtonOf() searches for, so both must use the same suffix.
    clear->setObjectName(objectName + QStringLiteral("Clear"));
    keepIcon(clear, LineIcon::close, Ink::onSurfaceVariant, 16);
    clear->setToolTip(QStringLiteral("Leeren"));
    clear->setAutoRaise(true);
    // Without its own cursor the button would inherit the text cursor of the field.
    clear->setCursor(Qt::ArrowCursor);
    clear->hide();
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->addWidget(mark);
    layout->addStretch(1);
    layout->addWidget(clear);
    // Clearing the field emits textChanged, and the handler below then hides the button.
    QObject::connect(clear, &QToolButton::clicked, field, [field] { field->clear(); });
    // Blanks alone do not count as text: three spaces leave the button hidden.
    QObject::connect(field, &QLineEdit::textChanged, clear,
                     [clear](const QString &text) { clear->setVisible(!text.trimmed().isEmpty()); });
    return field;
}

// Builds the name from the field's present one, so it yields null for a line edit that
// searchField() did not make or that was renamed afterwards.
QToolButton *clearButtonOf(QLineEdit *field)
{
    return field->findChild<QToolButton *>(field->objectName() + QStringLiteral("Clear"));
}

QScrollArea *rowsScroll(const QString &objectName, QVBoxLayout *&rows, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Rows have to fit the width, as there is no way to scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The scroll area takes ownership of the content, which was made without a parent.
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    return scroll;
}

void clearLayout(QVBoxLayout *layout)
{
    // Deletes at once, so pointers to the widgets are invalid afterwards. The widget goes before
    // the item that leads to it; for a spacer widget() is null and deleting it does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace palvero::admin_widgets
