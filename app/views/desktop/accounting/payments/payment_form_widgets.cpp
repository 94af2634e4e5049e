#include "views/desktop/accounting/payments/payment_form_widgets.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_glyphs.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

LabelledField::LabelledField(const QString &caption, QWidget *input, QWidget *parent)
    : QWidget(parent), _input(input), _error(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *label = new QLabel(caption);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(label);
    column->addWidget(input);
    if (!input->objectName().isEmpty())
        _error->setObjectName(input->objectName() + QStringLiteral("Error"));
    _error->setWordWrap(true);
    _error->hide();
    column->addWidget(_error);
}

void LabelledField::setError(const std::optional<QString> &message)
{
    _error->setText(message.value_or(QString()));
    paintAsError(_error);
    _error->setVisible(message.has_value());
}

QLineEdit *paymentLineEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    return edit;
}

QWidget *paymentFormRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 1, Qt::AlignTop);
    return row;
}

QToolButton *starButton(const QString &name, bool filled, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setText(filled ? record_glyphs::starFilled : record_glyphs::starOutlined);
    button->setToolTip(toolTip);
    return button;
}

ShadedRowDelegate::ShadedRowDelegate(std::function<bool(int)> shaded, QObject *parent)
    : QStyledItemDelegate(parent), _shaded(std::move(shaded))
{
}

void ShadedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (_shaded && _shaded(index.row())) {
        const ThemeColors colours = themeColorsOf(qobject_cast<const QWidget *>(option.widget));
        const QColor shade = colours.surfaceContainerHighest.isValid() ? colours.surfaceContainerHighest
                                                                        : option.palette.window().color();
        painter->fillRect(option.rect, shade);
    }
    QStyledItemDelegate::paint(painter, option, index);
}

ElidedLinesDelegate::ElidedLinesDelegate(int lines, QObject *parent) : QStyledItemDelegate(parent), _lines(lines) {}

void ElidedLinesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    plain.text.clear();
    // The background and focus as usual; the text below, wrapped by hand.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    const QRect area = option.rect.adjusted(4, 2, -4, -2);
    const QFontMetrics metrics(option.font);
    QTextLayout layout(text, option.font);
    layout.beginLayout();
    QStringList lines;
    for (int i = 0; i < _lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        const QString part = text.mid(line.textStart(), line.textLength());
        const bool last = i == _lines - 1 && line.textStart() + line.textLength() < text.size();
        lines.append(last ? metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, area.width())
                          : part.trimmed());
    }
    layout.endLayout();
    const int height = int(lines.size()) * metrics.lineSpacing();
    int top = area.top() + (area.height() - height) / 2;
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.text().color());
    for (const QString &line : std::as_const(lines)) {
        painter->drawText(QRect(area.left(), top, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          line);
        top += metrics.lineSpacing();
    }
    painter->restore();
}

} // namespace palvero
