/*
 * Turns key presses on a focused frame into one engine::HotKey and shows the combination as text.
 * Presses reach keyPressEvent, with Tab and Backtab sent there by event() before Qt uses them for
 * focus. A modifier changes the preview alone; another key that has a logical key also goes to the
 * callback. The shared state is _preview: _updatePreviewLabel writes it, text() reads it, and
 * sync() fits the result into the label.
 */
#include "views/desktop/settings/palvero_hotkey_recorder.h"

#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/settings/hotkey_labels.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

using engine::HotKeyModifier;

// AltGr and Caps Lock count here too, although keyPressEvent adds no modifier for them: pressed
// alone they must not be recorded as the key of a combination.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

/// Alt, control, shift and meta, always in that order; Caps Lock never counts.
QList<HotKeyModifier> heldModifiers(Qt::KeyboardModifiers held)
{
    QList<HotKeyModifier> modifiers;
    if (held & Qt::AltModifier)
        modifiers << HotKeyModifier::alt;
    if (held & Qt::ControlModifier)
        modifiers << HotKeyModifier::control;
    if (held & Qt::ShiftModifier)
        modifiers << HotKeyModifier::shift;
    if (held & Qt::MetaModifier)
        modifiers << HotKeyModifier::meta;
    return modifiers;
}

} // namespace

// The label is built from _initial, not from the parameter, which has been moved from by then.
// This relies on _initial being declared before _preview in the class.
PalveroHotKeyRecorder::PalveroHotKeyRecorder(engine::HotKey initial, OnRecorded onRecorded, QWidget *parent)
    : QFrame(parent), _initial(std::move(initial)), _onRecorded(std::move(onRecorded)),
      _preview(hotkey_labels::hotKeyLabel(_initial)), _text(new QLabel(this))
{
    setObjectName(QStringLiteral("hotKeyRecorder"));
    setProperty("styleRole", QStringLiteral("outlinedField"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 8);
    layout->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("Tastenkombination"), this);
    label->setObjectName(QStringLiteral("hotKeyRecorderLabel"));
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    auto *row = new QHBoxLayout;
    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("hotKeyRecorderIcon"));
    _icon->setFixedSize(20, 20);
    _text->setObjectName(QStringLiteral("hotKeyRecorderText"));
    _text->setTextFormat(Qt::PlainText);
    // With the horizontal size hint ignored, a long combination cannot widen the field; sync()
    // shortens the text to the width the layout grants.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_icon);
    row->addWidget(_text, 1);
    layout->addWidget(label);
    layout->addLayout(row);
    sync();
}

QString PalveroHotKeyRecorder::text() const
{
    if (_preview)
        return *_preview;
    const QString given = hotkey_labels::hotKeyLabel(_initial);
    return given.isEmpty() ? QStringLiteral("Drücke eine Tastenkombination…") : given;
}

void PalveroHotKeyRecorder::sync()
{
    // The icon is null until the constructor body creates it, so an event handled before that ends
    // here.
    if (!_icon)
        return;
    _icon->setPixmap(lineIcon(LineIcon::keyboard, themeColorsOf(this).onSurfaceVariant, 20).pixmap(20, 20));
    const QString full = text();
    _text->setToolTip(full);
    // A label without width yet gets the full text, since eliding to 0 pixels would leave nothing
    // readable. The tooltip carries the unshortened text in both cases.
    const int room = qMax(0, _text->width());
    _text->setText(room > 0 ? _text->fontMetrics().elidedText(full, Qt::ElideRight, room) : full);
}

void PalveroHotKeyRecorder::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Only the first show takes the focus and resets the preview; showing the field again keeps
    // what was recorded.
    if (_focusRequested)
        return;
    _focusRequested = true;
    // After the frame: the dialog moves the focus to its own buttons while it opens.
    QPointer<PalveroHotKeyRecorder> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->setFocus(Qt::OtherFocusReason);
        self->_updatePreviewLabel(Qt::NoModifier, std::nullopt);
    });
}

void PalveroHotKeyRecorder::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    sync();
}

void PalveroHotKeyRecorder::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The icon is a pixmap drawn in a theme colour, so it has to be rendered again when the
    // palette or style changes.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        sync();
}

bool PalveroHotKeyRecorder::event(QEvent *event)
{
    // Tab records, rather than moving the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt reports Shift+Tab as Key_Backtab, hence the two codes.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QFrame::event(event);
}

void PalveroHotKeyRecorder::keyReleaseEvent(QKeyEvent *event)
{
    // Accepted so that releases don't travel on to the parent; the preview stays as the last press
    // left it.
    event->accept();
}

void PalveroHotKeyRecorder::keyPressEvent(QKeyEvent *event)
{
    // Holding a key down would otherwise call the callback again with every repeat.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (isModifierKey(event->key())) {
        // X reports the state before the press: the key being pressed is held from now on.
        Qt::KeyboardModifiers held = event->modifiers();
        // For example, Alt pressed while Control is down can arrive with Control alone; adding Alt
        // here makes the preview show both.
        switch (event->key()) {
        case Qt::Key_Alt:
            held |= Qt::AltModifier;
            break;
        case Qt::Key_Control:
            held |= Qt::ControlModifier;
            break;
        case Qt::Key_Shift:
            held |= Qt::ShiftModifier;
            break;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            held |= Qt::MetaModifier;
            break;
        default:
            break;
        }
        _updatePreviewLabel(held, std::nullopt);
        event->accept();
        return;
    }
    event->accept();
    const std::optional<quint64> key = hotkey_labels::logicalKeyForQtKey(event->key());
    // A key without a logical key is swallowed: preview and callback stay untouched.
    if (!key)
        return;
    const engine::HotKey recorded{QStringLiteral("recorded"), engine::HotKeyKeyKind::logical, *key,
                                  heldModifiers(event->modifiers()), engine::HotKeyScope::system};
    _preview.reset();
    _updatePreviewLabel(event->modifiers(), *key);
    // The callback runs last, after the field shows the new combination, and no member is used
    // after it. A later key press calls it again with the new combination.
    if (_onRecorded)
        _onRecorded(recorded);
}

// Builds the preview from the modifiers and the key, joined by " + ". Control and Shift without a
// key give their two labels followed by "…"; with a key, its label takes the place of the "…".
// With neither, the label of the initial hotkey returns.
void PalveroHotKeyRecorder::_updatePreviewLabel(Qt::KeyboardModifiers held, std::optional<quint64> committedLogicalKey)
{
    QStringList parts;
    for (HotKeyModifier modifier : heldModifiers(held))
        parts << hotkey_labels::modifierLabel(modifier);
    if (committedLogicalKey) {
        parts << hotkey_labels::formatLogicalKey(*committedLogicalKey);
        _preview = parts.join(QStringLiteral(" + "));
    } else if (!parts.isEmpty()) {
        parts << QStringLiteral("…");
        _preview = parts.join(QStringLiteral(" + "));
    } else {
        _preview = hotkey_labels::hotKeyLabel(_initial);
    }
    sync();
}

} // namespace palvero
