/*
 * Restores APPDATA before the member directory is deleted, and unsets it if it was absent, instead
 * of leaving it empty.
 */
#include "test_app_folder.h"

namespace palvero::test {

TestAppFolder::TestAppFolder()
    : _previous(qgetenv("APPDATA")), _hadPrevious(qEnvironmentVariableIsSet("APPDATA"))
{
    qputenv("APPDATA", _dir.path().toLocal8Bit());
}

TestAppFolder::~TestAppFolder()
{
    if (_hadPrevious)
        qputenv("APPDATA", _previous);
    else
        qunsetenv("APPDATA");
}

} // namespace palvero::test
