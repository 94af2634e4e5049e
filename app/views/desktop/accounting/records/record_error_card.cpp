/*
 * Shows an error message with an icon in theme colours and keeps both in step with the theme. The
 * constructor and changeEvent() lead to applyColours(), which writes a style sheet and redraws the
 * icon. paintAsError() does the lighter job for a single label, at the moment it is called.
 */
#include "views/desktop/accounting/records/record_error_card.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace palvero {

RecordErrorCard::RecordErrorCard(QWidget *parent) : QFrame(parent), _icon(new QLabel), _message(new QLabel)
{
    // The style sheet in applyColours() selects the card by this name, so the two must change
    // together.
    setObjectName(QStringLiteral("recordErrorCard"));
    _message->setObjectName(QStringLiteral("recordErrorCardText"));
    _message->setWordWrap(true);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _icon->setObjectName(QStringLiteral("recordErrorCardIcon"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addWidget(_message, 1);
    applyColours();
}

void RecordErrorCard::setMessage(const QString &message)
{
    _message->setText(message);
}

QString RecordErrorCard::message() const
{
    return _message->text();
}

void RecordErrorCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
}

void RecordErrorCard::applyColours()
{
    const ThemeColors colours = themeColorsOf(this);
    // Themes without container colours use the plain error pair.
    const QColor background = colours.errorContainer.isValid() ? colours.errorContainer : colours.error;
    const QColor text = colours.onErrorContainer.isValid() ? colours.onErrorContainer : colours.onError;
    // QLabel is itself a QFrame, so the name in the selector keeps the card's background and
    // rounding off the labels. HexArgb writes alpha first: opaque red is #ffff0000.
    const QString sheet = QStringLiteral("QFrame#recordErrorCard { background: %1; border-radius: 12px; }"
                                         "QFrame#recordErrorCard QLabel { color: %2; background: transparent; }")
                              .arg(background.name(QColor::HexArgb), text.name(QColor::HexArgb));
    // Setting a sheet raises another StyleChange, which leads back here through changeEvent(). The
    // comparison ends that loop on the second pass.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    _icon->setPixmap(lineIcon(LineIcon::errorOutline, text, 22).pixmap(22, 22));
}

void paintAsError(QLabel *label)
{
    const QString sheet = QStringLiteral("color: %1;").arg(themeColorsOf(label).error.name(QColor::HexArgb));
    // Skips the restyling when repeated calls, such as those from sync(), find the colour
    // unchanged.
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

} // namespace palvero
