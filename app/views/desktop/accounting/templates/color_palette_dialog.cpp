/*
 * Paints and wires the colour controls of the template form. The dialog makes one dot per palette
 * colour; a click stores that colour in _picked and accepts, so a caller reads picked() once the
 * dialog has closed, while Cancel leaves it empty. The swatch holds no colour of its own: it
 * parses its line edit's text at each paint and repaints when that text changes. Theme colours are
 * looked up while painting, so a new theme needs only a repaint.
 */
#include "views/desktop/accounting/templates/color_palette_dialog.h"

#include "toolkit/flow_layout.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/templates/document_template_rules.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

constexpr int kPaletteContentWidth = 420;
constexpr int kPaletteDotGap = 10;
constexpr int kPaletteCurrentBox = 38;

QColor paletteDividerColour(const QWidget *widget)
{
    return themeColorsOf(widget).outlineVariant;
}

// A rounded box filled with a colour (the highest surface container without one).
class PaletteColourBox final : public QWidget {
public:
    PaletteColourBox(std::optional<QColor> colour, int side, QWidget *parent = nullptr) : QWidget(parent), _colour(colour)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(paletteDividerColour(this), 1));
        // Without a colour the box falls back to a theme surface, so the row keeps its shape
        // beside "No color selected".
        painter.setBrush(_colour.value_or(themeColorsOf(this).surfaceContainerHighest));
        // The pen is centred on the path, so half its width is taken off each side: a box of 38 is
        // drawn from 0.5 to 37.5 and its outline is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    std::optional<QColor> _colour;
};

} // namespace

PaletteColorDot::PaletteColorDot(const QColor &colour, bool selected, QWidget *parent)
    : QAbstractButton(parent), _colour(colour), _selected(selected)
{
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
}

void PaletteColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ring = _selected ? 2 : 1;
    painter.setPen(QPen(_selected ? themeColorsOf(this).primary : paletteDividerColour(this), ring));
    painter.setBrush(_colour);
    // The inset follows the ring's width: a selected dot has a ring of 2, so its ellipse is 20
    // wide and the ring's outer edge just meets the 22 of the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

ColorPaletteDialog::ColorPaletteDialog(std::optional<QColor> current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("colorPaletteDialog"));
    setWindowTitle(QStringLiteral("Pick a color"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("Pick a color"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    layout->addWidget(title);

    auto *dots = new QWidget;
    dots->setObjectName(QStringLiteral("paletteDots"));
    dots->setFixedWidth(kPaletteContentWidth);
    auto *flow = new FlowLayout(dots, kPaletteDotGap, kPaletteDotGap);
    flow->setContentsMargins(0, 0, 0, 0);
    const bool hasCurrent = current.has_value();
    // Colours are compared as packed ARGB values, since QColor's own equality also depends on the
    // colour model and 16-bit channels. The 0 is only a filler: hasCurrent is tested first, so
    // without a current colour no dot is marked.
    const quint32 currentArgb = hasCurrent ? argb32Of(*current) : 0;
    int index = 0;
    for (const QColor &colour : templatePaletteColours()) {
        auto *dot = new PaletteColorDot(colour, hasCurrent && currentArgb == argb32Of(colour));
        dot->setObjectName(QStringLiteral("paletteDot_%1").arg(index++));
        // The colour is captured by value, because the loop variable is gone by the time of a
        // click. It is stored before accept(), so code reacting to the dialog's end already finds
        // it.
        connect(dot, &QAbstractButton::clicked, this, [this, colour] {
            _picked = colour;
            accept();
        });
        flow->addWidget(dot);
    }
    layout->addWidget(dots);

    auto *currentRow = new QHBoxLayout;
    currentRow->addWidget(new PaletteColourBox(current, kPaletteCurrentBox));
    auto *currentText = new QLabel(current ? _colorToHexRgb(*current) : QStringLiteral("No color selected"));
    currentText->setObjectName(QStringLiteral("paletteCurrentText"));
    currentRow->addWidget(currentText, 1);
    layout->addLayout(currentRow);

    auto *tip = new QLabel(QStringLiteral("Tip: You can also paste a hex value in the field (e.g. #1E88E5)."));
    tip->setWordWrap(true);
    tip->setFixedWidth(kPaletteContentWidth);
    layout->addWidget(tip);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("paletteCancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

ColorSwatch::ColorSwatch(QLineEdit *field, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), _field(field)
{
    setFixedSize(44, 44);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    // textChanged also fires for setText, not just for typing, so a colour written into the field
    // by code repaints the swatch too. The field is held as a plain pointer and must outlive the
    // swatch's painting.
    connect(field, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
}

std::optional<QColor> ColorSwatch::colour() const
{
    return _tryParseHexColor(_field->text());
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors colours = themeColorsOf(this);
    const std::optional<QColor> parsed = colour();
    painter.setPen(QPen(colours.outlineVariant, 1));
    painter.setBrush(parsed.value_or(colours.surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (!parsed) {
        // The pen is changed only after the box is drawn; the outline keeps its own colour and the
        // "?" gets the text colour.
        painter.setPen(colours.onSurface);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
    }
}

} // namespace palvero
