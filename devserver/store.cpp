/*
 * Runs the development server's account data as bound SQL statements over one SQLite connection
 * that every method shares. Constructing the store brings the tables up to date before any other
 * call can run; seeding then fills an empty database in one transaction, so a failure leaves it
 * empty and a later call can start over. A login reads the password hash by e-mail, a token is
 * issued for the user id, and later requests turn that token back into the id, which the role,
 * company and preference queries take. Statements are prepared afresh in each call, so calls share
 * no cursor.
 */
#include "devserver/store.h"

#include "devserver/dev_module.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QUuid>

#include <sodium.h>

namespace devserver {

namespace {

constexpr int kSchemaVersion = 1;
constexpr std::size_t kTokenBytes = 32;

// Plain SHA-256 without a salt gives the same text for the same token, so userForToken can find
// the row by equality. That is enough for a token made of 32 random bytes; passwords go through
// the slow, salted hashPassword instead.
QString tokenHash(const QString &token)
{
    const QByteArray utf8 = token.toUtf8();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(utf8.constData()),
                       static_cast<unsigned long long>(utf8.size()));
    // Two hex digits per byte and the closing NUL: 32 digest bytes need 65 chars.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return QString::fromLatin1(hex);
}

// Reads by position, so a query must select id, email, first name, last name, note and onboarding
// time as columns 0 to 5. Further columns may follow, as the role does in membersOf.
UserRow readUser(const Statement &row)
{
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.optionalText(4), row.optionalText(5)};
}

constexpr const char *kUserColumns = "id, email, firstname, lastname, note, onboarding_completed_at";

} // namespace

// Converting to UTC first makes the literal Z true: 12:00 at +02:00 becomes 10:00:00.000Z. The
// milliseconds are what userForToken parses back with ISODateWithMs.
QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString nowText()
{
    return utcText(QDateTime::currentDateTimeUtc());
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A fresh salt is drawn on each call, so equal passwords give different texts and a check must use
// crypto_pwhash_str_verify, not a comparison.
QByteArray hashPassword(const QByteArray &password)
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.constData(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw SqlError("password hashing ran out of memory");
    // Copies up to the first NUL, which drops the zero padding of the fixed-size buffer.
    return QByteArray(hash);
}

Store::Store(const QString &dataDir)
    : _dataDir(dataDir), _db(QDir(dataDir).filePath(QStringLiteral("devserver.sqlite")))
{
    createSchema();
}

void Store::createSchema()
{
    // Stays outside the transaction because SQLite cannot switch to WAL inside one.
    _db.exec("PRAGMA journal_mode = WAL");
    // Table creation, the note migration, the modules' tables and the version number commit
    // together; a throw from any of them leaves the file's schema as it was.
    _db.transaction([this] {
        _db.exec(R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  firstname TEXT NOT NULL,
  lastname TEXT NOT NULL,
  note TEXT,
  onboarding_completed_at TEXT,
  prefs TEXT NOT NULL DEFAULT '{}',
  last_state TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS companies (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT,
  email TEXT,
  phone TEXT,
  tax_id TEXT,
  vat_id TEXT,
  country_id INTEGER
);
CREATE TABLE IF NOT EXISTS memberships (
  company_id TEXT NOT NULL REFERENCES companies(id),
  user_id TEXT NOT NULL REFERENCES users(id),
  role TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0,
  position INTEGER NOT NULL,
  note TEXT,
  PRIMARY KEY (company_id, user_id)
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL
);
)sql");
        // Has to follow the CREATE statements: on a new file memberships already has its note
        // column by then, and the migration returns at once.
        addMembershipNotes();
        for (const DevModule &module : devModules())
            if (module.createSchema)
                module.createSchema(_db);
        auto version = _db.prepare("PRAGMA user_version");
        version.step();
        // A new file reports 0 and passes, as does 1; a 2 throws, which also undoes the tables
        // created above.
        if (version.integer(0) > kSchemaVersion)
            throw SqlError("the data folder was written by a newer devserver");
        _db.exec("PRAGMA user_version = 1");
    });
}

// A note belongs to the membership; stores that kept it on the user give each membership a copy.
void Store::addMembershipNotes()
{
    // The presence of the column is the only sign that the migration has run, so later starts skip
    // it and leave notes edited since then alone.
    auto columns = _db.prepare("SELECT 1 FROM pragma_table_info('memberships') WHERE name = 'note'");
    if (columns.step())
        return;
    _db.exec("ALTER TABLE memberships ADD COLUMN note TEXT");
    // The copy must come before the users' notes are cleared, or they would be lost. A user with
    // two memberships gets the same note in both.
    _db.exec("UPDATE memberships SET note = (SELECT note FROM users WHERE users.id = memberships.user_id)");
    _db.exec("UPDATE users SET note = NULL");
}

// Names neither prefs nor last_state, so both start as the column default '{}'. The hash is ASCII,
// so Latin-1 carries it unchanged here and back in credentialsOf.
void Store::insertUser(const UserRow &user, const QString &password)
{
    _db.prepare("INSERT INTO users (id, email, password_hash, firstname, lastname, note, onboarding_completed_at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, user.id)
        .bind(2, user.email)
        .bind(3, QString::fromLatin1(hashPassword(password.toUtf8())))
        .bind(4, user.firstname)
        .bind(5, user.lastname)
        .bind(6, user.note)
        .bind(7, user.onboardingCompletedAt)
        .run();
}

bool Store::seedIfEmpty(const QString &demoPassword)
{
    auto count = _db.prepare("SELECT COUNT(*) FROM users");
    count.step();
    if (count.integer(0) > 0)
        return false;

    const QString seededAt = nowText();
    // The owner has no onboarding time and so starts with onboarding still open, while the two
    // members below count as having finished it at seeding.
    const UserRow owner{newId(), QString::fromLatin1(kOwnerEmail), QStringLiteral("Miriam"),
                        QStringLiteral("Hoffmann"), std::nullopt, std::nullopt};
    const UserRow anna{newId(), QString::fromLatin1(kFirstMemberEmail), QStringLiteral("Anna"),
                       QStringLiteral("Berger"), std::nullopt, seededAt};
    const UserRow jonas{newId(), QString::fromLatin1(kSecondMemberEmail), QStringLiteral("Jonas"),
                        QStringLiteral("Keller"), std::nullopt, seededAt};
    const QString workshop = newId();
    const QString assembly = newId();

    // Users and companies go in before the memberships that reference them, and the modules come
    // last so that they can refer to all of these rows.
    _db.transaction([&] {
        for (const UserRow *user : {&owner, &anna, &jonas})
            insertUser(*user, demoPassword);

        auto company = _db.prepare("INSERT INTO companies (id, name, address, email, phone, tax_id, vat_id, country_id) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        company.bind(1, workshop)
            .bind(2, QStringLiteral("Hoffmann Werkstatt GmbH"))
            .bind(3, QStringLiteral("Lindenstraße 12, 10969 Berlin"))
            .bind(4, QStringLiteral("kontakt@demo.palvero.example"))
            .bind(5, QStringLiteral("+49 30 1234567"))
            .bind(6, QStringLiteral("29/123/45678"))
            .bind(7, QStringLiteral("DE123456789"))
            .bind(8, qint64(49))
            .run();
        // The three NULL literals take no parameter, so the country is bound at index 5 here
        // rather than 8.
        auto second = _db.prepare("INSERT INTO companies (id, name, address, email, phone, tax_id, vat_id, country_id) "
                                  "VALUES (?, ?, ?, ?, NULL, NULL, NULL, ?)");
        second.bind(1, assembly)
            .bind(2, QStringLiteral("Keller Montage"))
            .bind(3, QStringLiteral("Am Hafen 3, 20457 Hamburg"))
            .bind(4, QStringLiteral("montage@demo.palvero.example"))
            .bind(5, qint64(49))
            .run();

        struct Member { const QString &company; const QString &user; const char *role; bool isDefault; const char *note = nullptr; };
        const Member members[] = {
            {workshop, owner.id, "owner", true},
            {workshop, anna.id, "admin", true, "Büro und Buchhaltung"},
            {workshop, jonas.id, "user", false, "Montage"},
            {assembly, jonas.id, "owner", true},
        };
        // Counts on across both companies: Jonas gets 2 in the workshop and 3 in the assembly
        // firm, so companiesOf lists the workshop first although the other is his default.
        qint64 position = 0;
        for (const Member &member : members) {
            _db.prepare("INSERT INTO memberships (company_id, user_id, role, is_default, position, note) "
                        "VALUES (?, ?, ?, ?, ?, ?)")
                .bind(1, member.company)
                .bind(2, member.user)
                .bind(3, QString::fromLatin1(member.role))
                .bind(4, qint64(member.isDefault))
                .bind(5, position++)
                .bind(6, member.note ? std::optional<QString>(QString::fromUtf8(member.note)) : std::nullopt)
                .run();
        }

        const DemoCompany demo{workshop, assembly, owner.id, anna.id, jonas.id};
        for (const DevModule &module : devModules())
            if (module.seed)
                module.seed(*this, demo);
    });
    return true;
}

std::optional<Store::Credentials> Store::credentialsOf(const QString &email)
{
    // NOCASE folds ASCII letters only. The address is trimmed before the comparison.
    auto row = _db.prepare("SELECT id, password_hash FROM users WHERE email = ? COLLATE NOCASE");
    row.bind(1, email.trimmed());
    if (!row.step())
        return std::nullopt;
    return Credentials{row.text(0), row.text(1).toLatin1()};
}

std::optional<UserRow> Store::user(const QString &userId)
{
    auto row = _db.prepare("SELECT id, email, firstname, lastname, note, onboarding_completed_at FROM users WHERE id = ?");
    row.bind(1, userId);
    if (!row.step())
        return std::nullopt;
    return readUser(row);
}

// The caller gets the only copy of the plain token: 64 hex digits from 32 random bytes. Earlier
// tokens of the user stay valid, so several sessions can exist side by side.
QString Store::issueToken(const QString &userId)
{
    unsigned char random[kTokenBytes];
    randombytes_buf(random, sizeof random);
    char hex[kTokenBytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    const QString token = QString::fromLatin1(hex);
    _db.prepare("INSERT INTO tokens (token_hash, user_id, created_at) VALUES (?, ?, ?)")
        .bind(1, tokenHash(token))
        .bind(2, userId)
        .bind(3, nowText())
        .run();
    return token;
}

std::optional<QString> Store::userForToken(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    auto row = _db.prepare("SELECT user_id, created_at FROM tokens WHERE token_hash = ?");
    row.bind(1, tokenHash(token));
    if (!row.step())
        return std::nullopt;
    // A creation time that cannot be read is no proof of a young token.
    const QDateTime createdAt = QDateTime::fromString(row.text(1), Qt::ISODateWithMs);
    // The limit itself is already too old: a token issued on 1 March at 10:00 UTC is refused from
    // 31 March at 10:00 UTC. The row is only refused here, not deleted.
    if (!createdAt.isValid() || createdAt.addDays(kTokenLifetimeDays) <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return row.text(0);
}

std::optional<QString> Store::roleIn(const QString &userId, const QString &companyId)
{
    auto row = _db.prepare("SELECT role FROM memberships WHERE user_id = ? AND company_id = ?");
    row.bind(1, userId).bind(2, companyId);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

QList<CompanyRow> Store::companiesOf(const QString &userId)
{
    auto row = _db.prepare("SELECT c.id, c.name, c.address, c.email, c.phone, c.tax_id, c.vat_id, c.country_id, "
                           "m.role, m.is_default FROM memberships m JOIN companies c ON c.id = m.company_id "
                           "WHERE m.user_id = ? ORDER BY m.position");
    row.bind(1, userId);
    QList<CompanyRow> companies;
    while (row.step()) {
        // Read as optional text first because the plain integer cannot tell NULL from a stored 0.
        const auto country = row.optionalText(7);
        companies.append({row.text(0), row.text(1), row.optionalText(2), row.optionalText(3), row.optionalText(4),
                          row.optionalText(5), row.optionalText(6),
                          country ? std::optional<qint64>(row.integer(7)) : std::nullopt, row.text(8),
                          row.integer(9) != 0});
    }
    return companies;
}

// Selects the membership's note in the place where readUser expects the user's, so the same person
// can carry a different note in each company.
QList<MemberRow> Store::membersOf(const QString &companyId)
{
    auto row = _db.prepare("SELECT u.id, u.email, u.firstname, u.lastname, m.note, u.onboarding_completed_at, m.role "
                           "FROM memberships m JOIN users u ON u.id = m.user_id WHERE m.company_id = ? ORDER BY m.position");
    row.bind(1, companyId);
    QList<MemberRow> members;
    while (row.step())
        members.append({readUser(row), row.text(6)});
    return members;
}

QStringList Store::companionsOf(const QString &userId)
{
    // DISTINCT matters when two users share several companies. For the seeded Jonas the join finds
    // the owner, Anna and himself in the workshop and himself again in the other firm, which makes
    // three ids.
    auto row = _db.prepare("SELECT DISTINCT other.user_id FROM memberships mine "
                           "JOIN memberships other ON other.company_id = mine.company_id WHERE mine.user_id = ?");
    row.bind(1, userId);
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    // Without a membership the join yields nothing, not even the user.
    if (!ids.contains(userId))
        ids.append(userId);
    return ids;
}

// One UPDATE sets the chosen membership to 1 and the user's others to 0, so two defaults never
// exist in between. The user must be a member of the company; otherwise all his rows become 0 and
// he has no default.
void Store::setDefaultCompany(const QString &userId, const QString &companyId)
{
    _db.prepare("UPDATE memberships SET is_default = (company_id = ?) WHERE user_id = ?")
        .bind(1, companyId)
        .bind(2, userId)
        .run();
}

void Store::completeOnboarding(const QString &userId)
{
    // COALESCE keeps the first completion time when this is called again.
    _db.prepare("UPDATE users SET onboarding_completed_at = COALESCE(onboarding_completed_at, ?) WHERE id = ?")
        .bind(1, nowText())
        .bind(2, userId)
        .run();
}

std::pair<QByteArray, QByteArray> Store::preferences(const QString &userId)
{
    auto row = _db.prepare("SELECT prefs, last_state FROM users WHERE id = ?");
    row.bind(1, userId);
    // An unknown user gets the same empty objects as one who has stored nothing.
    if (!row.step())
        return {"{}", "{}"};
    return {row.text(0).toUtf8(), row.text(1).toUtf8()};
}

// Stores the text as given without parsing it, so the caller must pass valid JSON. It replaces the
// whole object and leaves last_state alone; an unknown id changes no row.
void Store::setPrefs(const QString &userId, const QByteArray &prefsJson)
{
    _db.prepare("UPDATE users SET prefs = ? WHERE id = ?")
        .bind(1, QString::fromUtf8(prefsJson))
        .bind(2, userId)
        .run();
}

} // namespace devserver
