#pragma once

#include <vector>

namespace palvero::test::sales {

/// A record kind (see the test's kind table), a JSON input and, where it applies, the expected
/// result: compact JSON for a read-then-write, a label for a display name.
struct JsonCase {
    const char *name;
    const char *kind;
    const char *input;
    const char *expected;
};

/// A record kind and an object that sets every key the record reads.
struct FullFixture {
    const char *kind;
    const char *json;
};

extern const std::vector<JsonCase> readThenWriteCases;
extern const std::vector<JsonCase> strictFailureCases;
extern const std::vector<JsonCase> displayNameCases;
extern const std::vector<FullFixture> fullFixtures;
/// Values of every JSON kind, as JSON texts.
extern const std::vector<const char *> wrongValues;

} // namespace palvero::test::sales
