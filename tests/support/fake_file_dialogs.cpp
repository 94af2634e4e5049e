/*
 * Records each request and answers with the preset path, which stays set for later calls.
 */
#include "fake_file_dialogs.h"

namespace palvero::test {

QCoro::Task<std::optional<QString>> FakeFileDialogs::getSavePath(engine::SaveFileRequest request)
{
    // Recorded even when the answer is a cancel.
    _saveRequests.append(std::move(request));
    co_return _savePath;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::getOpenPath(engine::OpenFileRequest request)
{
    _openRequests.append(std::move(request));
    co_return _openPath;
}

} // namespace palvero::test
