#pragma once

#include "engine/file_dialogs.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <optional>

namespace palvero::test {

/// File dialogs that answer at once with what the test set and remember every request.
class FakeFileDialogs final : public QObject, public engine::FileDialogs {
    Q_OBJECT
    Q_INTERFACES(palvero::engine::FileDialogs)
public:
    using QObject::QObject;

    /// What the next save dialogs answer; none is a cancel.
    void setSavePath(std::optional<QString> path) { _savePath = std::move(path); }
    void setOpenPath(std::optional<QString> path) { _openPath = std::move(path); }

    const QList<engine::SaveFileRequest> &saveRequests() const { return _saveRequests; }
    const QList<engine::OpenFileRequest> &openRequests() const { return _openRequests; }

    QCoro::Task<std::optional<QString>> getSavePath(engine::SaveFileRequest request) override;
    QCoro::Task<std::optional<QString>> getOpenPath(engine::OpenFileRequest request) override;

private:
    std::optional<QString> _savePath;
    std::optional<QString> _openPath;
    QList<engine::SaveFileRequest> _saveRequests;
    QList<engine::OpenFileRequest> _openRequests;
};

} // namespace palvero::test
