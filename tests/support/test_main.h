#pragma once

// Part of every test's precompiled header. Several tests share one executable (see
// palvero_add_test), so QTEST_MAIN and its kin no longer define main(): they register the test
// under its source file, and the executable's generated main() runs the one test it is asked for.

#include <QtCore/QDateTime>
// QTest offers a comparison of half floats, which a Json converts to: it must be complete.
#include <QtCore/QFloat16>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtTest/qtest.h>
#include <nlohmann/json.hpp>

#include <optional>

#include "tests/support/test_runner.h"

// Test data types that many tests use: declared once, as tests that share a translation unit
// cannot each declare them.
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(nlohmann::ordered_json)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

#define PALVERO_TEST_CONCAT_(a, b) a##b
#define PALVERO_TEST_CONCAT(a, b) PALVERO_TEST_CONCAT_(a, b)

// Qt's body of main(), as a function the runner calls.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                       \
    [[maybe_unused]] static const bool PALVERO_TEST_CONCAT(palveroTestRegistered, __COUNTER__) = \
        ::palvero::test::registerTestMain(__FILE__, [](int argc, char *argv[]) -> int {         \
            TESTLIB_SELFCOVERAGE_START(#TestObject)                                               \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                   \
            __VA_ARGS__                                                                           \
            TestObject tc;                                                                        \
            QTEST_SET_MAIN_SOURCE_PATH                                                            \
            return QTest::qExec(&tc, argc, argv);                                                 \
        });

// A sanitizer build on a loaded machine can take seconds for a step that takes milliseconds on
// its own: the QTRY_* forms without a limit of their own wait as long as a generous one.
#define PALVERO_TEST_TRY_MS 30000
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, PALVERO_TEST_TRY_MS)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, PALVERO_TEST_TRY_MS)
