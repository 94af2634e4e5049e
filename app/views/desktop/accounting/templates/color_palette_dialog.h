#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>

#include <optional>

class QLineEdit;

namespace palvero {

/// A palette colour: a circle of 22, ringed in the primary colour while selected.
class PaletteColorDot final : public QAbstractButton {
    Q_OBJECT
public:
    PaletteColorDot(const QColor &colour, bool selected, QWidget *parent = nullptr);
    QColor colour() const { return _colour; }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    bool _selected;
};

/// "Pick a color": the palette's dots, the current colour and a tip; a dot's click answers it,
/// "Cancel" answers nothing.
class ColorPaletteDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ColorPaletteDialog(std::optional<QColor> current, QWidget *parent = nullptr);
    std::optional<QColor> picked() const { return _picked; }

private:
    std::optional<QColor> _picked;
};

/// The square beside a colour field: the colour of the field's text, "?" when it does not parse.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(QLineEdit *field, const QString &tooltip, QWidget *parent = nullptr);
    /// The parsed colour of the field; none shows "?".
    std::optional<QColor> colour() const;
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *_field;
};

} // namespace palvero
