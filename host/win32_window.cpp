#include "host/win32_window.h"

#include "host/platform/window_geometry.h"
#include "host/platform/window_platform.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QWidget>

namespace palvero::host {

namespace {

/// The native window: hands every event to its owner first.
class NativeWindow final : public QWidget {
public:
    explicit NativeWindow(Win32Window &owner) : _owner(&owner)
    {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    bool event(QEvent *event) override
    {
        // The owner may be gone while the window waits for its deferred deletion.
        if (_owner && _owner->DispatchWindowMessage(event))
            return true;
        return QWidget::event(event);
    }

private:
    QPointer<Win32Window> _owner;
};

} // namespace

void Win32Window::WidgetDeleter::operator()(QWidget *widget) const
{
    // The window may be going away from inside one of its own events.
    widget->hide();
    widget->deleteLater();
}

Win32Window::Win32Window(WindowPlatform &platform, QObject *parent) : QObject(parent), _platform(platform)
{
    _platform.addThemeChangedListener(this, [this] { ApplyTitleBarTheme(); });
}

Win32Window::~Win32Window()
{
    Close();
}

bool Win32Window::Open(const QString &title, QPoint origin, QSize size)
{
    Close();
    const double scale = scaleForDpi(_platform.dpiNearest(origin));
    const QRect physical = scaledWindowRect(origin, size, scale);
    _window.reset(new NativeWindow(*this));
    _window->setWindowTitle(title);
    _window->setGeometry(toDeviceIndependent(physical, _platform.devicePixelRatioNearest(origin)));
    ApplyTitleBarTheme();
    return CreateContent();
}

void Win32Window::Close()
{
    ReleaseContent();
    _window.reset();
}

void Win32Window::HandleDestroyed()
{
    Close();
    if (_quitWhenClosed)
        QCoreApplication::exit(0);
}

void Win32Window::SetChildWindow(QWidget *child)
{
    _child = child;
    if (!child || !_window)
        return;
    child->setParent(_window.get());
    child->setGeometry(ClientArea());
    child->show();
    FocusChild();
}

void Win32Window::FocusChild()
{
    if (!_child)
        return;
    // A field the user clicked (the click that activates the window comes first) or the page
    // chose keeps the focus; else the content's first field takes it, or the content itself.
    QWidget *focus = _window ? _window->focusWidget() : nullptr;
    if (focus && focus != _child && _child->isAncestorOf(focus))
        return;
    for (QWidget *next = _child->nextInFocusChain(); next && next != _child; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            _child->isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    _child->setFocus();
}

QRect Win32Window::ClientArea() const
{
    return _window ? _window->rect() : QRect();
}

void Win32Window::GrowToContent()
{
    if (_window && _child)
        _window->resize(_window->size().expandedTo(_child->sizeHint()));
}

void Win32Window::Show()
{
    if (_window)
        _window->showNormal();
}

void Win32Window::ApplyTitleBarTheme()
{
    host::ApplyTitleBarTheme(_platform, _window.get());
}

bool Win32Window::DispatchWindowMessage(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The user closed the window: it goes away for good, after this event has returned.
        event->accept();
        QMetaObject::invokeMethod(this, &Win32Window::HandleDestroyed, Qt::QueuedConnection);
        return true;
    case QEvent::Resize:
        if (_child)
            _child->setGeometry(ClientArea());
        return false;
    case QEvent::WindowActivate:
        FocusChild();
        return false;
    case QEvent::ThemeChange:
        ApplyTitleBarTheme();
        return false;
    default:
        return false;
    }
}

} // namespace palvero::host
