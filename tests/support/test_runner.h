#pragma once

// Runs one of the tests that share an executable. Each test is still a process of its own under
// CTest: the executable is reached through a link named after the test, or given the test's
// name as its first argument.

#include <span>

namespace palvero::test {

using TestMain = int (*)(int argc, char *argv[]);

/// A test of the executable: its CTest name and its source file, relative to the project.
struct TestEntry
{
    const char *name;
    const char *file;
};

/// Records the main function of the test class defined in `file` (the test's __FILE__).
bool registerTestMain(const char *file, TestMain main);

/// Runs the test named by argv[0]'s file name or by argv[1] (which is then dropped), or the only
/// one; the remaining arguments go to QtTest.
int runTest(std::span<const TestEntry> tests, int argc, char *argv[]);

} // namespace palvero::test
