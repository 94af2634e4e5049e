// Company data, the company's SMTP account, and members' roles and notes.
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QUrl>

#include <sodium.h>

namespace devserver::company_settings {

namespace {

// The SMTP password must stay readable for sending, so it is sealed with a key of the data
// folder rather than hashed; the key file is readable by its owner only.
constexpr const char *kKeyFile = "smtp-secret.key";

// Returns the one key that seals every company's SMTP password in this data folder. The key is
// created on first use and read back from the file on later calls. Deleting the file makes the
// next call generate a new key, and passwords sealed under the old one can no longer be opened.
QByteArray secretKey(const Store &store)
{
    const QString path = QDir(store.dataDir()).filePath(QString::fromLatin1(kKeyFile));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // The file holds the raw key bytes with no header or encoding, so its length is the only
        // check on it. A file of another length raises an error instead of being replaced, because
        // a fresh key would leave the already sealed passwords unreadable.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        throw SqlError("the SMTP key file is damaged");
    }
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    QSaveFile out(path);
    // The steps run left to right and stop at the first failure. The permissions are set before
    // the key is written, so its bytes do not sit in a file with wider access. The file appears
    // under its final name only with commit(), so a failed write leaves no short key behind.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(key) != key.size() || !out.commit())
        throw SqlError("cannot write the SMTP key file");
    return key;
}

/// Nonce and sealed text, base64.
QString sealSecret(const Store &store, const QString &secret)
{
    const QByteArray key = secretKey(store);
    const QByteArray plain = secret.toUtf8();
    // A fresh random nonce is drawn for each call, as secretbox needs a different one for every
    // message under the same key. Sealing the same password twice therefore gives two different
    // texts, so stored values cannot be compared to see whether a password changed.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    // secretbox_easy puts its 16-byte authentication tag in front of the ciphertext, so the output
    // buffer must be larger than the input by exactly that much.
    QByteArray sealed(plain.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(sealed.data()),
                          reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(key.constData()));
    // The nonce is not secret but is needed for opening, so it goes in front: the first 24 bytes
    // after decoding are the nonce, the rest is tag and ciphertext. A 16-byte password gives 24 +
    // 16 + 16 = 56 bytes, which is 76 base64 characters.
    return QString::fromLatin1((nonce + sealed).toBase64());
}

void createSchema(Database &db)
{
    // One row per company, and no row at all until settings are saved or seeded. Only enabled and
    // smtp_security are mandatory; NULL in another column means that value is not set.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS company_email_settings (
  company_id TEXT PRIMARY KEY REFERENCES companies(id),
  enabled INTEGER NOT NULL,
  from_email TEXT,
  from_name TEXT,
  smtp_host TEXT,
  smtp_port INTEGER,
  smtp_username TEXT,
  smtp_security TEXT NOT NULL,
  smtp_password_sealed TEXT
);
)sql");
}

// One row of company_email_settings without its company id. The defaults also stand for a company
// that has no row: sending disabled, "starttls", nothing else set. passwordSealed holds the output
// of sealSecret, not the plain password.
struct EmailSettings {
    bool enabled = false;
    std::optional<QString> fromEmail, fromName, host;
    std::optional<qint64> port;
    std::optional<QString> username;
    QString security = QStringLiteral("starttls");
    std::optional<QString> passwordSealed;
};

// Gives nullopt when the company has no row. Callers that need values replace that with a default
// EmailSettings, while testSettings uses it to tell that no password is stored. The column numbers
// below follow the order of the SELECT list, so both must change together.
std::optional<EmailSettings> storedSettings(Database &db, const QString &companyId)
{
    auto row = db.prepare("SELECT enabled, from_email, from_name, smtp_host, smtp_port, smtp_username, smtp_security, "
                          "smtp_password_sealed FROM company_email_settings WHERE company_id = ?");
    row.bind(1, companyId);
    if (!row.step())
        return std::nullopt;
    EmailSettings settings;
    settings.enabled = row.integer(0) != 0;
    settings.fromEmail = row.optionalText(1);
    settings.fromName = row.optionalText(2);
    settings.host = row.optionalText(3);
    // The optional text is read first only to tell NULL from a number; the port itself then comes
    // from the integer read.
    if (row.optionalText(4))
        settings.port = row.integer(4);
    settings.username = row.optionalText(5);
    settings.security = row.text(6);
    settings.passwordSealed = row.optionalText(7);
    return settings;
}

void storeSettings(Database &db, const QString &companyId, const EmailSettings &settings)
{
    // REPLACE drops the existing row and inserts a new one, so the whole struct is written each
    // time. A caller that wants to keep a value, such as the sealed password, must load it first,
    // as writeSettings does.
    auto write = db.prepare("INSERT OR REPLACE INTO company_email_settings (company_id, enabled, from_email, from_name, "
                            "smtp_host, smtp_port, smtp_username, smtp_security, smtp_password_sealed) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    write.bind(1, companyId)
        .bind(2, qint64(settings.enabled))
        .bind(3, settings.fromEmail)
        .bind(4, settings.fromName)
        .bind(5, settings.host);
    if (settings.port)
        write.bind(6, *settings.port);
    else
        write.bindNull(6);
    write.bind(7, settings.username).bind(8, settings.security).bind(9, settings.passwordSealed);
    write.run();
}

/// Never the password: only whether one is stored.
Json settingsJson(const QString &companyId, const EmailSettings &settings)
{
    return {{"company_id", str(companyId)},
            {"enabled", settings.enabled},
            {"from_email", textOrNull(settings.fromEmail)},
            {"from_name", textOrNull(settings.fromName)},
            {"smtp_host", textOrNull(settings.host)},
            {"smtp_port", settings.port ? Json(*settings.port) : Json(nullptr)},
            {"smtp_username", textOrNull(settings.username)},
            {"smtp_security", str(settings.security)},
            {"has_password", settings.passwordSealed.has_value()}};
}

/// A text of the body that is blank counts as none.
std::optional<QString> filledText(const Json &body, const char *key)
{
    // Only the test for blank uses the trimmed text; a filled value is returned with its outer
    // spaces intact.
    std::optional<QString> text = optionalText(body, key);
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> portOf(const Json &body)
{
    // A missing port and an explicit null both mean no port. The value must be a JSON integer from
    // 1 to 65535: 587 passes, while 0, 65536, 587.5 and the string "587" are rejected. The type is
    // tested first, so get() runs only on an integer.
    const auto it = body.find("smtp_port");
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer() || it->get<qint64>() < 1 || it->get<qint64>() > 65535)
        badRequest("smtp_port", "must be a port number or null");
    return it->get<qint64>();
}

QString securityOf(const Json &body)
{
    // An absent value falls back to "starttls", the same default as in EmailSettings. The
    // comparison is exact, so "SSL" in capitals is rejected.
    const std::optional<QString> security = optionalText(body, "smtp_security");
    if (!security)
        return QStringLiteral("starttls");
    if (*security != QLatin1String("starttls") && *security != QLatin1String("ssl") && *security != QLatin1String("none"))
        badRequest("smtp_security", "must be \"starttls\", \"ssl\" or \"none\"");
    return *security;
}

// Any member may read the settings, whereas changing them takes a manager. A company without a
// stored row answers with the defaults, so the client cannot tell it from one that saved just
// those values.
Json readSettings(const ApiCall &call)
{
    const QString companyId = call.requiredQuery("company_id");
    requireMembership(call.store, call.callerId, companyId);
    return settingsJson(companyId, storedSettings(call.store.db(), companyId).value_or(EmailSettings{}));
}

Json writeSettings(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    // The stored row is loaded for the sake of its sealed password, since every other field is
    // overwritten from the body below. A request is thus a full replacement: leaving out smtp_host
    // clears the host, and leaving out smtp_security puts it back to "starttls".
    EmailSettings settings = storedSettings(call.store.db(), companyId).value_or(EmailSettings{});
    settings.enabled = flag(call.body, "enabled");
    settings.fromEmail = filledText(call.body, "from_email");
    settings.fromName = filledText(call.body, "from_name");
    settings.host = filledText(call.body, "smtp_host");
    settings.port = portOf(call.body);
    settings.username = filledText(call.body, "smtp_username");
    settings.security = securityOf(call.body);
    // Absent keeps the stored password, "" deletes it.
    if (has(call.body, "smtp_password")) {
        const std::optional<QString> password = optionalText(call.body, "smtp_password");
        // Only a truly empty text deletes the password. One made of spaces is sealed as given,
        // because it is read with optionalText and not with filledText.
        settings.passwordSealed = password && !password->isEmpty()
                                      ? std::optional<QString>(sealSecret(call.store, *password))
                                      : std::nullopt;
    }
    // Nothing is written until all fields have been read and checked, so a rejected port or
    // security value leaves the old row as it was.
    storeSettings(call.store.db(), companyId, settings);
    return settingsJson(companyId, settings);
}

/// A header value must not break out of its line.
QString headerValue(const QString &value)
{
    QString line = value;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line;
}

// Sends nothing outside: the message lands in the data folder's "outbox" for a look by hand.
Json testSettings(const ApiCall &call)
{
    // The test runs on the values in the request, so a form can be tried out before it is saved.
    // The stored row serves only to answer whether a password exists, and plain membership is
    // enough because no settings are changed.
    const QString companyId = requiredText(call.body, "company_id");
    requireMembership(call.store, call.callerId, companyId);
    const std::optional<QString> recipient = filledText(call.body, "to_email");
    const std::optional<QString> sender = filledText(call.body, "from_email");
    const std::optional<QString> host = filledText(call.body, "smtp_host");
    const std::optional<qint64> port = portOf(call.body);
    const QString security = securityOf(call.body);
    // Port and display name may be missing, but without recipient, sender or host the test is
    // refused before any file is made.
    if (!recipient || !sender || !host)
        throw ApiFailure(400, "SMTP Test fehlgeschlagen", "Host, Absender und Empfänger müssen angegeben sein.");
    const std::optional<EmailSettings> stored = storedSettings(call.store.db(), companyId);
    // This follows the rule of writeSettings: a password in the body decides by itself, even when
    // it is "", and only an absent one falls back to the stored row. The message records just yes
    // or no, so the sealed password is not opened.
    const bool withPassword = has(call.body, "smtp_password")
                                  ? !optionalText(call.body, "smtp_password").value_or(QString()).isEmpty()
                                  : stored && stored->passwordSealed;

    const QString fromName = filledText(call.body, "from_name").value_or(QString());
    QString message;
    // With a display name the line reads "Name <sender>", otherwise it holds the sender alone.
    // Line breaks are taken out after the parts are joined, which covers both name and sender.
    message += QStringLiteral("From: ") + headerValue(fromName.isEmpty() ? *sender : fromName + " <" + *sender + ">") + "\r\n";
    message += QStringLiteral("To: ") + headerValue(*recipient) + "\r\n";
    message += QStringLiteral("Subject: Palvero Hub SMTP-Test\r\n");
    message += QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(Qt::RFC2822Date) + "\r\n";
    // Records what would have been used for sending. Host "mail", port 587 and a stored password
    // give "mail:587 starttls with password"; without a port a "-" takes its place.
    message += QStringLiteral("X-Palvero-Smtp: ") + headerValue(*host) + ":" +
               (port ? QString::number(*port) : QStringLiteral("-")) + " " + security +
               (withPassword ? QStringLiteral(" with password") : QStringLiteral(" without password")) + "\r\n";
    // The leading line break makes the empty line that ends the headers; without it the text would
    // be read as another header.
    message += QStringLiteral("\r\nDiese Test-Mail bestätigt die SMTP Einstellungen der Firma.\r\n");

    QDir data(call.store.dataDir());
    // mkpath also succeeds when the folder already exists, so only a real failure ends here.
    if (!data.mkpath(QStringLiteral("outbox")))
        throw SqlError("cannot create the outbox folder");
    // The UTC time down to the millisecond makes the names sort by age, and the id keeps two
    // messages of the same millisecond apart.
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + "-" +
                         newId() + ".eml";
    QSaveFile out(data.filePath(QStringLiteral("outbox/") + name));
    const QByteArray bytes = message.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw SqlError("cannot write the test message");
    return {{"ok", true}};
}

/// A query value in form encoding ("+" for a blank); a bare key is empty.
std::optional<QString> formValue(const ApiCall &call, const char *key)
{
    const QString name = QString::fromLatin1(key);
    if (!call.request.query.hasQueryItem(name))
        return std::nullopt;
    // The value is taken still encoded so that a literal "+" and a blank can be told apart.
    // "A%2BB+C" first becomes "A%2BB C" and then "A+B C"; decoding before the replacement would
    // turn the real plus into a blank as well.
    QString raw = call.request.query.queryItemValue(name, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

Json companyJson(const CompanyRow &company)
{
    Json json = {{"company_id", str(company.id)}, {"company_name", str(company.name)}, {"is_default", company.isDefault}};
    // The pairs hold references into company and copy nothing, so the table must not outlive it.
    const std::pair<const char *, const std::optional<QString> &> optional[] = {
        {"company_address", company.address}, {"company_email", company.email}, {"company_phone", company.phone},
        {"tax_id", company.taxId},             {"vat_id", company.vatId},
    };
    // Unset values are left out of the object, unlike in settingsJson, which writes them as null.
    for (const auto &[key, value] : optional)
        if (value)
            json[key] = str(*value);
    if (company.countryId)
        json["country_id"] = *company.countryId;
    json["company_role"] = str(company.role);
    return json;
}

Json updateCompany(const ApiCall &call)
{
    // This route takes its input from the query string and not from the body, hence formValue
    // throughout.
    const QString companyId = formValue(call, "company_id").value_or(QString());
    if (companyId.isEmpty())
        badRequest("company_id", "must be given in the query");
    // requireMembership hands back the caller's role, which is compared here because a manager who
    // is not the owner may not change company data.
    if (requireMembership(call.store, call.callerId, companyId) != QLatin1String("owner"))
        throw ApiFailure(403, "Only the owner may change the company data");
    struct Column { const char *key; const char *sql; };
    // Each key has its complete statement, so no text of the request becomes part of the SQL;
    // values arrive only through bind.
    const Column columns[] = {
        {"company_name", "UPDATE companies SET name = ? WHERE id = ?"},
        {"company_email", "UPDATE companies SET email = ? WHERE id = ?"},
        {"company_address", "UPDATE companies SET address = ? WHERE id = ?"},
        {"company_phone", "UPDATE companies SET phone = ? WHERE id = ?"},
        {"tax_id", "UPDATE companies SET tax_id = ? WHERE id = ?"},
        {"vat_id", "UPDATE companies SET vat_id = ? WHERE id = ?"},
    };
    const std::optional<QString> name = formValue(call, "company_name");
    if (name && name->trimmed().isEmpty())
        badRequest("company_name", "must not be empty");
    const std::optional<QString> country = formValue(call, "country_id");
    std::optional<qint64> countryId;
    // Three cases come out of country_id: absent leaves the column alone, blank sets it to NULL,
    // and a number such as "49" is stored. The first two both leave countryId empty, so the write
    // below tests country to tell them apart.
    if (country && !country->trimmed().isEmpty()) {
        bool ok = false;
        countryId = country->trimmed().toLongLong(&ok);
        if (!ok)
            badRequest("country_id", "must be a number");
    }
    // All input has been checked by now, and the single transaction keeps a failing statement from
    // leaving the company half updated.
    call.store.db().transaction([&] {
        for (const Column &column : columns) {
            const std::optional<QString> value = formValue(call, column.key);
            if (!value)
                continue;
            auto update = call.store.db().prepare(column.sql);
            // An empty value clears its column: "tax_id=" stores NULL, while a request without
            // tax_id skips the statement. The company name cannot be cleared this way, as a blank
            // one was rejected above.
            update.bind(1, value->isEmpty() ? std::optional<QString>() : value).bind(2, companyId).run();
        }
        if (country) {
            auto update = call.store.db().prepare("UPDATE companies SET country_id = ? WHERE id = ?");
            if (countryId)
                update.bind(1, *countryId);
            else
                update.bindNull(1);
            update.bind(2, companyId).run();
        }
    });
    // The answer is built from freshly read rows, not from the request, so it also shows the
    // columns this call did not touch and the caller's role.
    for (const CompanyRow &company : call.store.companiesOf(call.callerId))
        if (company.id == companyId)
            return companyJson(company);
    throw ApiFailure(404, "Company not found");
}

/// The target must be a member of the company the caller manages.
QString targetOf(const ApiCall &call, const QString &companyId)
{
    const QString target = requiredText(call.body, "target_user_id");
    // Without this check the UPDATE statements of the callers would match no row and still be
    // answered with ok. The caller's own rights are not tested here, so requireManager has to run
    // first.
    if (!call.store.roleIn(target, companyId))
        throw ApiFailure(404, "The user is not a member of this company");
    return target;
}

Json setUserRole(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString target = targetOf(call, companyId);
    const QString role = requiredText(call.body, "role");
    if (role == QLatin1String("owner"))
        throw ApiFailure(400, "The owner cannot be set here");
    if (role != QLatin1String("admin") && role != QLatin1String("user"))
        badRequest("role", "must be \"admin\" or \"user\"");
    // The check on the requested role does not cover this case: giving "user" to the current owner
    // would pass it and leave the company without that owner.
    if (call.store.roleIn(target, companyId) == QStringLiteral("owner"))
        throw ApiFailure(403, "The owner's role cannot be changed");
    call.store.db()
        .prepare("UPDATE memberships SET role = ? WHERE company_id = ? AND user_id = ?")
        .bind(1, role)
        .bind(2, companyId)
        .bind(3, target)
        .run();
    return {{"ok", true}, {"company_role", str(role)}};
}

Json setUserNote(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    requireManager(call.store, call.callerId, companyId);
    const QString target = targetOf(call, companyId);
    // A request without a note clears the stored one, since the empty optional is bound as NULL.
    // The owner's note may be changed too, unlike the owner's role.
    const std::optional<QString> note = optionalText(call.body, "note");
    call.store.db()
        .prepare("UPDATE memberships SET note = ? WHERE company_id = ? AND user_id = ?")
        .bind(1, note)
        .bind(2, companyId)
        .bind(3, target)
        .run();
    return {{"ok", true}, {"note", textOrNull(note)}};
}

void seed(Store &store, const DemoCompany &demo)
{
    // Built in one piece: assigning to the empty optionals one by one made GCC warn, with the
    // sanitizers, that their unset strings may be read.
    const EmailSettings settings{
        .enabled = true,
        .fromEmail = QStringLiteral("rechnung@demo.palvero.example"),
        .fromName = QStringLiteral("Hoffmann Werkstatt GmbH"),
        .host = QStringLiteral("smtp.demo.palvero.example"),
        .port = 587,
        .username = QStringLiteral("rechnung@demo.palvero.example"),
        .security = QStringLiteral("starttls"),
        .passwordSealed = sealSecret(store, QStringLiteral("demo-smtp-secret")),
    };
    // Because the row is replaced, seeding again does not fail on the primary key; it only
    // overwrites the settings of the demo company.
    storeSettings(store.db(), demo.companyId, settings);
}

// The module registers itself while the program's static objects are initialized, so no other code
// has to call it. The constant exists only to make that call happen.
const bool registered = registerDevModule({
    "company_settings",
    &createSchema,
    &seed,
    {
        {"PUT", "company/update", &updateCompany},
        {"GET", "company/email-settings", &readSettings},
        {"PUT", "company/email-settings", &writeSettings},
        {"POST", "company/email-settings/test", &testSettings},
        {"PUT", "company/user-role", &setUserRole},
        {"PUT", "company/user-note", &setUserNote},
    },
});

} // namespace

} // namespace devserver::company_settings
