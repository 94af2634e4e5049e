#pragma once

#include "engine/global_hotkeys.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QLabel;

namespace palvero {

/// The field that records one key combination: it shows the combination being held, and the
/// first press of a key other than a modifier records that key with the modifiers held then.
/// Tab is a key like any other here; Escape is left to the surrounding dialog.
class PalveroHotKeyRecorder final : public QFrame {
    Q_OBJECT
public:
    using OnRecorded = std::function<void(const engine::HotKey &hotKey)>;

    PalveroHotKeyRecorder(engine::HotKey initial, OnRecorded onRecorded, QWidget *parent = nullptr);

    /// What the field shows.
    QString text() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _updatePreviewLabel(Qt::KeyboardModifiers held, std::optional<quint64> committedLogicalKey);
    void sync();

    engine::HotKey _initial;
    OnRecorded _onRecorded;
    std::optional<QString> _preview;
    QLabel *_text;
    QLabel *_icon = nullptr;
    bool _focusRequested = false;
};

} // namespace palvero
