#pragma once

// A company of real size beside the demo company, seeded on request (--seed-size) to see how
// lists, reports and boards hold up: every figure is the large size's, or a tenth of it.

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QString>

#include <cstdint>
#include <random>

namespace devserver {
class Store;
}

namespace devserver::large_company {

inline constexpr const char *kOwnerEmail = "inhaberin@nordwerk.palvero.example";
inline constexpr const char *kMemberEmail = "lena.schmidt@nordwerk.palvero.example";
inline constexpr const char *kCompanyName = "Nordwerk Bau GmbH";

/// The figures one size seeds.
struct Figures {
    int members, departments, timeEntries, appointments, vacationRequests;
    int spaces, projects, tasks, boardTasks, comments, subtasks;
    int invoices, purchases, payments, bankTransactions, fixedAssets;
    int conversations, messages, longConversationMessages;
};

/// The same numbers on every run: ids and values come from it.
class SeedRandom final {
public:
    explicit SeedRandom(std::uint64_t seed) : _engine(seed) {}
    /// In [low, high].
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_engine); }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T>
    const T &any(const QList<T> &list) { return list.at(between(0, int(list.size()) - 1)); }
    /// A version-4 UUID text drawn from the seed.
    QString id();

private:
    std::mt19937_64 _engine;
};

struct People {
    QString companyId;
    QString ownerId;
    QStringList memberIds; ///< the owner first
};

/// The books: customers, invoices, purchases, payments, bank lines, assets and tax periods,
/// each posted by the accounting's own posting code. Runs inside the seeding transaction.
void seedBooks(Store &store, const People &people, const Figures &figures, SeedRandom &random, const QDate &today);

} // namespace devserver::large_company
