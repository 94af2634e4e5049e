#pragma once

#include <QtCore/QPointer>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace palvero {

class DmChatPaneViewModel;
class SessionLog;
class Spinner;

/// The composer of a chat pane: the pending link and attachment chips, the emoji picker, the
/// input row and the hint. The message field mirrors the view model's composer both ways.
class ChatComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPickerAnimationMs = 170;
    /// The picker's emojis, in their order.
    static const QStringList &emojis();

    ChatComposer(DmChatPaneViewModel &model, std::function<QString(const char *)> text, SessionLog &log,
                 QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return _field; }
    void sync();
    /// Draws the icons in the theme's colours; again after a theme change.
    void applyIcons();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildChips();
    void applyComposerFromModel();
    void pushComposerToModel();
    void fitFieldHeight();
    void animatePicker(bool open);

    DmChatPaneViewModel &_model;
    std::function<QString(const char *)> _text;
    SessionLog &_log;
    QWidget *_linkChip = nullptr;
    QLabel *_linkIcon = nullptr;
    QLabel *_linkLabel = nullptr;
    QToolButton *_linkRemove = nullptr;
    QWidget *_chips = nullptr;
    QWidget *_picker = nullptr;
    QToolButton *_pickerClose = nullptr;
    QPropertyAnimation *_pickerAnimation = nullptr;
    bool _pickerShown = false;
    QToolButton *_attach = nullptr;
    QToolButton *_emoji = nullptr;
    QPlainTextEdit *_field = nullptr;
    QPushButton *_send = nullptr;
    Spinner *_sendSpinner = nullptr;
    QLabel *_hint = nullptr;
    QList<quint64> _chipIds;
    bool _chipsSending = false;
    bool _applying = false;
};

} // namespace palvero
