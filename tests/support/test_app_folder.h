#pragma once

#include <QtCore/QTemporaryDir>

namespace palvero::test {

/// A temporary application folder for one test: points "APPDATA" at a fresh directory for as
/// long as it lives and restores the previous value afterwards.
class TestAppFolder final {
public:
    TestAppFolder();
    ~TestAppFolder();
    TestAppFolder(const TestAppFolder &) = delete;
    TestAppFolder &operator=(const TestAppFolder &) = delete;

    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _hadPrevious = false;
};

} // namespace palvero::test
