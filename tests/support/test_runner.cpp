#include "tests/support/test_runner.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace palvero::test {

namespace {

std::vector<std::pair<std::string_view, TestMain>> &registeredMains()
{
    static std::vector<std::pair<std::string_view, TestMain>> mains;
    return mains;
}

std::string_view fileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// __FILE__ is absolute in a batch and may be relative to the build folder otherwise.
bool isSameSource(std::string_view registered, std::string_view projectRelative)
{
    if (registered == projectRelative)
        return true;
    return registered.size() > projectRelative.size()
        && registered.ends_with(projectRelative)
        && registered[registered.size() - projectRelative.size() - 1] == '/';
}

const TestEntry *entryNamed(std::span<const TestEntry> tests, std::string_view name)
{
    for (const TestEntry &entry : tests) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

// Runs, while the application is still whole, what its event loop would have run next: the
// queued calls and deleteLater()s of the test's last steps and of its objects' destruction, and
// the answers of requests still under way, which resume the coroutines waiting on them. The
// application drops that work when it goes, and those coroutines' frames would stay suspended.
void runQueuedWork()
{
    QDeadlineTimer settle(200);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!settle.hasExpired());
}

} // namespace

bool registerTestMain(const char *file, TestMain main)
{
    registeredMains().emplace_back(file, main);
    return true;
}

int runTest(std::span<const TestEntry> tests, int argc, char *argv[])
{
    std::vector<char *> arguments(argv, argv + argc);
    const std::string_view program = argc > 0 ? std::string_view(argv[0]) : std::string_view();
    const TestEntry *test = entryNamed(tests, fileName(program));
    std::string namedProgram;
    if (!test && argc > 1 && (test = entryNamed(tests, argv[1]))) {
        arguments.erase(arguments.begin() + 1);
        // The application's name comes from argv[0]: keep it the test's own, as in a program of
        // its own, so that tests running side by side never share a settings or data folder.
        namedProgram = std::string(program.substr(0, program.size() - fileName(program).size()))
            + test->name;
        arguments[0] = namedProgram.data();
    }
    if (!test && tests.size() == 1)
        test = &tests.front();
    if (!test) {
        std::fprintf(stderr, "Usage: %s <test> [QtTest arguments]\nTests:\n",
                     argc > 0 ? argv[0] : "test");
        for (const TestEntry &entry : tests)
            std::fprintf(stderr, "  %s\n", entry.name);
        return 2;
    }
    for (const auto &[file, main] : registeredMains()) {
        if (isSameSource(file, test->file)) {
            arguments.push_back(nullptr);
            // Called first thing as the test's application is destroyed, after the test object.
            qAddPostRoutine(runQueuedWork);
            return main(static_cast<int>(arguments.size() - 1), arguments.data());
        }
    }
    std::fprintf(stderr, "%s: no test class is registered from %s\n", test->name, test->file);
    return 2;
}

} // namespace palvero::test
