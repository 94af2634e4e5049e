/*
 * Keeps a number field's text, its refused mark and the value it reports in step. Each user edit
 * is read by the rule, marked, and then reported either as the new value or as the held one from
 * before the typing. A separate function looks through a widget's fields for refused ones and
 * sends the user to the topmost.
 */
#include "toolkit/number_field.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

#include <algorithm>

namespace palvero {

NumberField::NumberField(const NumberRule &rule, QWidget *parent) : QLineEdit(parent), _rule(rule)
{
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from the user's edits and not from setText, so setValue never emits
    // valueEdited.
    connect(this, &QLineEdit::textEdited, this, [this] {
        const NumberReading read = reading();
        check();
        if (read.ok()) {
            _moved = true;
            Q_EMIT valueEdited(*read.value, read.digits);
        } else if (_moved && _held.ok()) {
            // From a held 5, typing "12" reports 12 and then "12x" reports 5. Clearing the flag
            // keeps "12xy" from reporting 5 again.
            _moved = false;
            Q_EMIT valueEdited(*_held.value, _held.digits);
        }
    });
}

void NumberField::setRule(const NumberRule &rule)
{
    _rule = rule;
    check();
}

void NumberField::setValue(std::optional<double> value)
{
    setText(value ? numberText(*value, _rule) : QString());
    // A long value stays readable from its first digit rather than scrolled to its end.
    setCursorPosition(0);
    setRefused(false);
    // Setting no value leaves a held reading that is not ok, so a later refused edit has nothing
    // to give back.
    _held = reading();
    _moved = false;
}

void NumberField::setFaultText(const QString &text)
{
    _faultText = text;
    if (_refused)
        setToolTip(_faultText);
}

void NumberField::setHint(const QString &text)
{
    _ownToolTip = text;
    if (!_refused)
        setToolTip(text);
}

void NumberField::setBlankRefused(bool refused)
{
    _blankRefused = refused;
}

void NumberField::check()
{
    const NumberFault fault = reading().fault;
    setRefused(fault != NumberFault::none && (fault != NumberFault::empty || _blankRefused));
}

void NumberField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A text that does not read leaves the older held value in place, so it survives leaving the
    // field and coming back.
    if (const NumberReading read = reading(); read.ok()) {
        _held = read;
        _moved = false;
    }
}

void NumberField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A popup such as the context menu takes the focus only for a while, and the cursor must stay
    // where a paste should go.
    if (event->reason() != Qt::PopupFocusReason)
        setCursorPosition(0);
}

void NumberField::setRefused(bool refused)
{
    if (refused == _refused)
        return;
    if (refused && !_faultText.isEmpty() && toolTip() != _faultText)
        _ownToolTip = toolTip();
    _refused = refused;
    setToolTip(refused ? _faultText : _ownToolTip);
    setAccessibleDescription(refused ? _faultText : QString());
    setProperty("numberRefused", refused);
    // Style sheet rules that select on a dynamic property are matched again only when the widget
    // is polished.
    style()->unpolish(this);
    style()->polish(this);
}

bool stopAtRefusedField(QWidget *root)
{
    QList<NumberField *> refused;
    for (NumberField *field : root->findChildren<NumberField *>())
        if (field->isRefused() && field->isVisibleTo(root))
            refused.append(field);
    if (refused.isEmpty())
        return false;
    const auto at = [root](const QWidget *field) { return field->mapTo(root, QPoint(0, 0)); };
    // The smaller y wins and x breaks ties: a field at x 200, y 10 comes before one at x 0, y 40.
    NumberField *first = *std::min_element(refused.cbegin(), refused.cend(), [&at](const QWidget *a, const QWidget *b) {
        const QPoint pa = at(a);
        const QPoint pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    first->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(first->mapToGlobal(QPoint(0, first->height())), first->toolTip(), first);
    return true;
}

} // namespace palvero
