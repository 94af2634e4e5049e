#include "views/desktop/timetracking_admin/admin_widgets.h"

#include "toolkit/theme_colors_of.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero::admin_widgets {

ErrorLine::ErrorLine(const QString &objectName, QWidget *parent) : QLabel(parent)
{
    setObjectName(objectName);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    hide();
    colour();
}

void ErrorLine::setError(const std::optional<QString> &text)
{
    setText(text.value_or(QString()));
    setVisible(text && !text->isEmpty());
}

void ErrorLine::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        colour();
}

void ErrorLine::colour()
{
    const QString sheet = QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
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
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->hide();
    return bar;
}

QToolButton *iconButton(const QString &objectName, const QString &glyph, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(32, 32);
    return button;
}

QPushButton *textButton(const QString &objectName, const QString &text, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    if (!filled)
        button->setFlat(true);
    return button;
}

QLineEdit *searchField(const QString &objectName, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    auto *mark = new QLabel(QStringLiteral("\u2315"), field);
    mark->setContentsMargins(8, 0, 0, 0);
    field->setTextMargins(22, 0, 0, 0);
    auto *clear = new QToolButton(field);
    clear->setObjectName(objectName + QStringLiteral("Clear"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("Leeren"));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::ArrowCursor);
    clear->hide();
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(mark);
    layout->addStretch(1);
    layout->addWidget(clear);
    QObject::connect(clear, &QToolButton::clicked, field, [field] { field->clear(); });
    QObject::connect(field, &QLineEdit::textChanged, clear,
                     [clear](const QString &text) { clear->setVisible(!text.trimmed().isEmpty()); });
    return field;
}

QToolButton *clearButtonOf(QLineEdit *field)
{
    return field->findChild<QToolButton *>(field->objectName() + QStringLiteral("Clear"));
}

void clearLayout(QVBoxLayout *layout)
{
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
