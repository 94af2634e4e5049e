/*
 * Lays a spinner and a label over a target widget and paints the translucent scrim behind them.
 * Equal stretches above and below keep the two centred in height. The colours are looked up at
 * each paint, so no copy of them has to be kept up to date.
 */
#include "toolkit/busy_veil.h"

#include "toolkit/theme_colors_of.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_roles.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

BusyVeil::BusyVeil(QWidget *target, const QString &text, qreal opacity, int spinnerDiameter)
    : InputBarrier(target), _opacity(opacity),
      _spinner(new Spinner(this, spinnerDiameter > 0 ? spinnerDiameter : Spinner::kDefaultDiameter)),
      _label(new QLabel(this))
{
    setObjectName(QStringLiteral("busyVeil"));
    _label->setObjectName(QStringLiteral("busyVeilText"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(_label);
    layout->addStretch();
    setText(text);
    // A child widget hidden explicitly stays hidden when its parent is shown, so the veil waits
    // for its own setVisible(true).
    hide();
}

void BusyVeil::setText(const QString &text)
{
    _label->setText(text);
    // A hidden label takes no room in the layout, which leaves the spinner centred alone.
    _label->setVisible(!text.isEmpty());
}

void BusyVeil::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QColor veil = colors.surface;
    veil.setAlphaF(float(_opacity));
    QPainter(this).fillRect(rect(), veil);
}

} // namespace palvero
