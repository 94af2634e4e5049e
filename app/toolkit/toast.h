#pragma once

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <chrono>

namespace palvero {

/// How a toast is coloured: the inverse surface, or the error colour for a failure.
enum class ToastTone { neutral, error };

/// A transient message at the bottom of a window that removes itself after its duration. A new
/// toast on the same window replaces the one shown. Clicks pass through it.
class Toast final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    /// Shows `text` over `host` at once.
    Toast(QWidget *host, const QString &text, std::chrono::milliseconds duration = kDefaultDuration,
          ToastTone tone = ToastTone::neutral);

    QString text() const { return _text; }
    ToastTone tone() const { return _tone; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    QRect textRect() const;

    QString _text;
    ToastTone _tone;
    QTimer _timer;
};

/// Shows `text` as a toast on the window of `anchor`.
Toast *showSnack(QWidget *anchor, const QString &text,
                 std::chrono::milliseconds duration = Toast::kDefaultDuration);
/// The same on the theme's error colour.
Toast *showErrorSnack(QWidget *anchor, const QString &text,
                      std::chrono::milliseconds duration = Toast::kDefaultDuration);

} // namespace palvero
