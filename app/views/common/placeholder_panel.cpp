/*
 * Shows either a given child widget or a centred, word-wrapped notice, a choice made once in the
 * constructor.
 */
#include "views/common/placeholder_panel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

PlaceholderPanel::PlaceholderPanel(const QString &name, QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        child->setParent(this);
        layout->addWidget(child, 1);
        // Returning here leaves `_notice` null, and setNotice() and notice() test that pointer:
        // with a child the text is dropped and an empty string comes back.
        return;
    }
    _notice = new QLabel(this);
    _notice->setObjectName(QStringLiteral("placeholderNotice"));
    _notice->setAlignment(Qt::AlignCenter);
    _notice->setWordWrap(true);
    layout->addWidget(_notice);
}

void PlaceholderPanel::setNotice(const QString &text)
{
    if (_notice && _notice->text() != text)
        _notice->setText(text);
}

QString PlaceholderPanel::notice() const
{
    return _notice ? _notice->text() : QString();
}

} // namespace palvero
