#pragma once

#include "devserver/sql.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace devserver {

struct UserRow {
    QString id;
    QString email;
    QString firstname;
    QString lastname;
    std::optional<QString> note;
    std::optional<QString> onboardingCompletedAt;
};

/// A company as one of its members sees it.
struct CompanyRow {
    QString id;
    QString name;
    std::optional<QString> address;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> taxId;
    std::optional<QString> vatId;
    std::optional<qint64> countryId;
    QString role;
    bool isDefault = false;
};

/// A member as the company sees him; `user.note` is his note in this company.
struct MemberRow {
    UserRow user;
    QString role;
};

/// The server's data in one SQLite file of its data folder: users with salted password
/// hashes, companies and memberships, hashed bearer tokens and preferences here; the modules'
/// tables beside them (dev_module.h), reached through db().
class Store final {
public:
    static constexpr const char *kOwnerEmail = "inhaber@demo.palvero.example";
    static constexpr const char *kFirstMemberEmail = "anna.berger@demo.palvero.example";
    static constexpr const char *kSecondMemberEmail = "jonas.keller@demo.palvero.example";

    /// Opens (and creates) "devserver.sqlite" in `dataDir`, which must exist.
    explicit Store(const QString &dataDir);

    /// Seeds the demo company when the store holds no user yet; true when it did.
    bool seedIfEmpty(const QString &demoPassword);

    struct Credentials {
        QString userId;
        QByteArray passwordHash;
    };
    /// The account of the e-mail, compared without case.
    std::optional<Credentials> credentialsOf(const QString &email);
    std::optional<UserRow> user(const QString &userId);

    /// Tokens are refused this long after they were issued.
    static constexpr int kTokenLifetimeDays = 30;
    /// A new random bearer token for the user; only its hash is kept.
    QString issueToken(const QString &userId);
    /// The user of a token that is known and younger than kTokenLifetimeDays.
    std::optional<QString> userForToken(const QString &token);

    /// The user's role in the company, none when he is no member.
    std::optional<QString> roleIn(const QString &userId, const QString &companyId);
    QList<CompanyRow> companiesOf(const QString &userId);
    QList<MemberRow> membersOf(const QString &companyId);
    /// Every user who shares a company with the user, the user included.
    QStringList companionsOf(const QString &userId);
    void setDefaultCompany(const QString &userId, const QString &companyId);

    void completeOnboarding(const QString &userId);
    /// The stored "prefs" and "last_state" objects as JSON text.
    std::pair<QByteArray, QByteArray> preferences(const QString &userId);
    void setPrefs(const QString &userId, const QByteArray &prefsJson);

    /// The modules' tables live in the same file.
    Database &db() { return _db; }
    /// The data folder the store lives in; modules keep their files below it.
    const QString &dataDir() const { return _dataDir; }

private:
    void createSchema();
    void addMembershipNotes();
    void insertUser(const UserRow &user, const QString &password);

    QString _dataDir;
    Database _db;
};

/// The current time as UTC ISO-8601 text with milliseconds and "Z".
QString nowText();
/// The time as UTC ISO-8601 text with milliseconds and "Z".
QString utcText(const QDateTime &time);
/// A new random version-4 UUID text.
QString newId();
/// A salted password hash in the form crypto_pwhash_str writes, with the cost every account uses.
QByteArray hashPassword(const QByteArray &password);

} // namespace devserver
