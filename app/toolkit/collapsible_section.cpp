/*
 * Builds a card with a clickable header row over a body that can be hidden. Header clicks and
 * outside callers both go through setExpanded, which keeps the flag, the body's visibility and the
 * chevron in step and then signals the change. The outer layout holds the header row first and the
 * body last, with the subtitle put between them on demand.
 */
#include "toolkit/collapsible_section.h"

#include "toolkit/mnemonic_text.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// `_bodyLayout` is built from `_body`, so the class must go on declaring `_body` before it:
// members are initialised in the order of declaration.
CollapsibleSection::CollapsibleSection(const QString &title, QWidget *parent, bool expanded)
    : QFrame(parent), _title(title), _header(new QToolButton(this)), _body(new QWidget(this)), _bodyLayout(new QVBoxLayout(_body)),
      _expanded(expanded)
{
    setObjectName(QStringLiteral("collapsibleSection"));
    setProperty("styleRole", QStringLiteral("card"));
    _header->setObjectName(QStringLiteral("collapsibleSectionHeader"));
    _header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header->setAutoRaise(true);
    _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _header->setLayoutDirection(Qt::RightToLeft); // chevron at the end, title at the start
    _header->setText(withoutMnemonic(title));
    QFont bold = _header->font();
    bold.setBold(true);
    _header->setFont(bold);
    _header->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 8px; border: none; }"));
    _bodyLayout->setContentsMargins(4, 0, 4, 6);
    _bodyLayout->setSpacing(2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _headerRow = new QHBoxLayout;
    _headerRow->setContentsMargins(0, 0, 4, 0);
    _headerRow->setSpacing(4);
    // The stretch gives the header button all the spare width, which pushes widgets added later to
    // the right end.
    _headerRow->addWidget(_header, 1);
    layout->addLayout(_headerRow);
    layout->addWidget(_body);
    // Set directly because setExpanded would return early here: `_expanded` already holds the
    // initial value. No signal is sent for the starting state.
    _body->setVisible(_expanded);
    applyChevron();
    connect(_header, &QToolButton::clicked, this, [this] { setExpanded(!_expanded); });
}

void CollapsibleSection::addHeaderWidget(QWidget *widget)
{
    _headerRow->addWidget(widget);
}

void CollapsibleSection::addLeadingHeaderWidget(QWidget *widget)
{
    // Each call inserts at index 0, so of two leading widgets the one added last stands first.
    _headerRow->insertWidget(0, widget);
}

QLabel *CollapsibleSection::subtitle()
{
    // The label is made on the first call, so a section that never asks for a subtitle has none in
    // its layout.
    if (!_subtitle) {
        _subtitle = new QLabel(this);
        _subtitle->setObjectName(QStringLiteral("collapsibleSectionSubtitle"));
        _subtitle->setWordWrap(true);
        _subtitle->setContentsMargins(10, 0, 10, 4);
        // Index 1 is right after the header row and before the body, outside the part that folds.
        // The cast relies on the constructor having installed a QVBoxLayout.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, _subtitle);
    }
    return _subtitle;
}

void CollapsibleSection::setTitle(const QString &title)
{
    if (_title == title)
        return;
    // The title is kept as given, so title() returns it unchanged while the button shows the
    // converted text.
    _title = title;
    _header->setText(withoutMnemonic(title));
}

QString CollapsibleSection::title() const
{
    return _title;
}

void CollapsibleSection::setExpanded(bool expanded)
{
    if (_expanded == expanded)
        return;
    _expanded = expanded;
    _body->setVisible(expanded);
    applyChevron();
    // Sent last, so listeners find the body and the chevron already in the new state.
    Q_EMIT expandedChanged(expanded);
}

void CollapsibleSection::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The chevron is an icon taken from the current style, so it has to be fetched again when the
    // style or palette changes.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyChevron();
}

void CollapsibleSection::applyChevron()
{
    _header->setIcon(style()->standardIcon(_expanded ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
}

} // namespace palvero
