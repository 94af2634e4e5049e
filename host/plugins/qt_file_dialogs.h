#pragma once

#include "engine/file_dialogs.h"

#include <QtCore/QObject>

namespace palvero::host {

class EngineViewController;

/// The toolkit's open and save dialogs over the engine's window, opened without a nested loop.
class QtFileDialogs final : public QObject, public engine::FileDialogs {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::FileDialogs)
public:
    explicit QtFileDialogs(EngineViewController &controller);

    QCoro::Task<std::optional<QString>> getSavePath(engine::SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> getOpenPath(engine::OpenFileRequest request) override;

    /// "PDF (*.pdf)" lines for the dialog's filter; empty groups give no filter.
    static QStringList nameFilters(const QList<engine::FileTypeGroup> &groups);

private:
    EngineViewController &_controller;
};

} // namespace palvero::host
