#pragma once

// Small pieces the payment pages' dialogs and tables share.

#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace palvero {

/// A caption, its input and, below, the message of a failed check (hidden while none).
class LabelledField final : public QWidget {
    Q_OBJECT
public:
    LabelledField(const QString &caption, QWidget *input, QWidget *parent = nullptr);

    QWidget *input() const { return _input; }
    QLabel *errorLabel() const { return _error; }
    void setError(const std::optional<QString> &message);

private:
    QWidget *_input;
    QLabel *_error;
};

/// A line edit named `name` holding `text`.
QLineEdit *paymentLineEdit(const QString &name, const QString &text);
/// Widgets side by side, 12 px apart, each taking an equal share.
QWidget *paymentFormRow(std::initializer_list<QWidget *> widgets);

/// A small star button of a table row: filled or outlined, with its tooltip.
QToolButton *starButton(const QString &name, bool filled, const QString &toolTip);

/// Paints every cell of the rows `shaded` answers true for on `colour`, then as usual.
class ShadedRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ShadedRowDelegate(std::function<bool(int row)> shaded, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(int)> _shaded;
};

/// Draws a cell's text on at most `lines` lines, the last cut off with an ellipsis.
class ElidedLinesDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ElidedLinesDelegate(int lines, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _lines;
};

} // namespace palvero
