#pragma once

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include <memory>

class QEvent;

namespace palvero::host {

class WindowPlatform;

/// The host's top-level window: created hidden and scaled to the monitor's DPI, keeping an
/// embedded child view filling the client area and focused, with the title bar following the
/// desktop's light or dark preference. Subclasses provide the content.
class Win32Window : public QObject {
    Q_OBJECT
public:
    explicit Win32Window(WindowPlatform &platform, QObject *parent = nullptr);
    ~Win32Window() override;

    /// Origin and size in logical pixels. False when no window could be made or the content
    /// could not be created.
    bool Open(const QString &title, QPoint origin, QSize size);
    /// Releases the content and destroys the native window.
    void Close();
    void SetChildWindow(QWidget *child);
    void SetQuitWhenClosed(bool quitWhenClosed) { _quitWhenClosed = quitWhenClosed; }
    QRect ClientArea() const;
    /// Enlarges the window, never shrinks it, to what its content asks for.
    void GrowToContent();
    void Show();
    void ApplyTitleBarTheme();

    /// The native window; null until opened and after it was destroyed.
    QWidget *window() const { return _window.get(); }
    QWidget *childWindow() const { return _child.data(); }

    /// What the window does when it goes away: forgets itself, closes, and ends the event loop
    /// with code 0 when quit-when-closed is set.
    void HandleDestroyed();

    /// Called by the native window for each of its events; true when the event was handled.
    virtual bool DispatchWindowMessage(QEvent *event);

protected:
    virtual bool CreateContent() { return true; }
    virtual void ReleaseContent() {}

    WindowPlatform &platform() const { return _platform; }

private:
    void FocusChild();
    struct WidgetDeleter {
        void operator()(QWidget *widget) const;
    };

    WindowPlatform &_platform;
    std::unique_ptr<QWidget, WidgetDeleter> _window;
    QPointer<QWidget> _child;
    bool _quitWhenClosed = false;
};

} // namespace palvero::host
