// Inviting a user into a company and removing one. Both answer 202 at once; the outcome reaches
// the caller's sockets as {"request_id", "payload": {"ok"[, "error"]}}. An invitation makes no
// member: it is recorded and mailed with a link, and the membership starts when the invited
// person opens it.
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <sodium.h>

namespace devserver::company_users {

namespace {

// Tells the caller how the request went, with request_id as the link to it. Success pushes {"ok":
// true} and a failure adds the error text. Without an event channel the outcome is dropped
// silently, and the HTTP answer stays the same.
void pushOutcome(const ApiCall &call, const QString &requestId, const std::optional<QString> &error)
{
    if (!call.events)
        return;
    Json payload = {{"ok", !error}};
    if (error)
        payload["error"] = str(*error);
    call.events->push(call.callerId, Json{{"request_id", str(requestId)}, {"payload", payload}});
}

ApiAnswer accepted(const QString &requestId)
{
    // Sent for refused requests as well, so "ok" here means only that the request was taken.
    // Whether it worked is told by pushOutcome.
    return {202, Json{{"ok", true}, {"request_id", str(requestId)}}};
}

std::optional<QString> userIdByEmail(Database &db, const QString &email)
{
    // NOCASE folds only the ASCII letters: "Max@host" finds "max@host", but "Ä" and "ä" remain
    // different.
    auto row = db.prepare("SELECT id FROM users WHERE email = ? COLLATE NOCASE");
    row.bind(1, email);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

void createSchema(Database &db)
{
    // A NULL accepted_at marks an open invitation. The address is not unique, so one person may
    // hold several open invitations, each with its own token hash.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS company_invitations (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  email TEXT NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  invited_by TEXT NOT NULL,
  created_at TEXT NOT NULL,
  accepted_at TEXT
);
)sql");
}

QString randomSecret()
{
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // Every byte becomes two hex digits and sodium_bin2hex adds a closing zero: 32 * 2 + 1 = 65
    // characters, of which 64 form the secret.
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return QString::fromLatin1(hex);
}

QString secretHash(const QString &secret)
{
    // Inviting and accepting both go through this function. The hash has no salt, so the same
    // secret gives the same text and the row can be found by plain equality.
    return QString::fromLatin1(QCryptographicHash::hash(secret.toLatin1(), QCryptographicHash::Sha256).toHex());
}

/// No mail leaves the machine: the invitation lands in the data folder's "outbox".
void writeInvitation(Store &store, const QString &companyId, const QString &email, const QString &link)
{
    auto company = store.db().prepare("SELECT name FROM companies WHERE id = ?");
    company.bind(1, companyId);
    const QString companyName = company.step() ? company.text(0) : QString();
    QString address = email;
    // The address becomes part of a header line, and invite only checks that it contains "@". A
    // line break left inside would start a new header.
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    const QString message = QStringLiteral("To: ") + address + "\r\nSubject: Einladung zu " + companyName +
                            "\r\nDate: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date) +
                            "\r\n\r\nSie wurden zu " + companyName + " in Palvero Hub eingeladen.\r\n" +
                            "Einladung annehmen: " + link + "\r\n";
    QDir data(store.dataDir());
    if (!data.mkpath(QStringLiteral("outbox")))
        throw SqlError("cannot create the outbox folder");
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + "-invite-" +
                         newId() + ".eml";
    QSaveFile out(data.filePath(QStringLiteral("outbox/") + name));
    const QByteArray bytes = message.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw SqlError("cannot write the invitation");
}

/// The link of the mail, on the host the inviter reached the server by.
QString acceptLink(const ApiCall &call, const QString &secret)
{
    QString host = QString::fromLatin1(call.request.host);
    // A Host header is the client's word: keep only what a host and port are made of.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$"));
    // "hub:8080" is kept, while an empty host or one with a slash or brackets, such as "[::1]:80",
    // gives way to the local default. The value ends up in a mailed link, so it must not be able
    // to add a path or other text.
    if (!plain.match(host).hasMatch())
        host = QStringLiteral("127.0.0.1:9999");
    // The secret consists of hex digits only and needs no percent-encoding in the query.
    return QStringLiteral("http://") + host + QStringLiteral("/api/company/invitations/accept?token=") + secret;
}

// Problems with the input or the caller's rights end the call with an error directly. Once those
// checks are passed, an existing membership is reported through pushOutcome, and the HTTP answer
// is the usual 202.
ApiAnswer invite(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString requestId = requiredText(call.body, "request_id");
    requireManager(call.store, call.callerId, companyId);
    const QString email = requiredText(call.body, "email").trimmed();
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        badRequest("email", "must be an e-mail address");

    Database &db = call.store.db();
    const std::optional<QString> existing = userIdByEmail(db, email);
    // An address without an account is invited all the same; the account is needed only when the
    // link is opened.
    if (existing && call.store.roleIn(*existing, companyId)) {
        pushOutcome(call, requestId, QStringLiteral("Der Benutzer ist bereits Mitglied der Firma."));
        return accepted(requestId);
    }
    // Only the hash is kept: the secret lives in the mail alone.
    const QString secret = randomSecret();
    // accepted_at is left out and so stays NULL, which makes the invitation open. The row is
    // stored before the mail is written, so the link already works when someone can read it.
    db.prepare("INSERT INTO company_invitations (id, company_id, email, token_hash, invited_by, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, newId())
        .bind(2, companyId)
        .bind(3, email)
        .bind(4, secretHash(secret))
        .bind(5, call.callerId)
        .bind(6, nowText())
        .run();
    writeInvitation(call.store, companyId, email, acceptLink(call, secret));
    // The outcome is pushed before the 202 is returned, so it may reach the client first. The
    // client can still match it, because it chose the request_id itself.
    pushOutcome(call, requestId, std::nullopt);
    return accepted(requestId);
}

/// Opened from the mail: the secret shows that its holder reads the invited address.
Json acceptInvitation(const ApiCall &call)
{
    const QString secret = call.requiredQuery("token");
    Database &db = call.store.db();
    // Looking only at open invitations makes the link work once; opening it again after acceptance
    // ends in the 404 below.
    auto found = db.prepare("SELECT id, company_id, email FROM company_invitations "
                            "WHERE token_hash = ? AND accepted_at IS NULL");
    found.bind(1, secretHash(secret));
    if (!found.step())
        throw ApiFailure(404, "No open invitation for this link");
    const QString invitationId = found.text(0);
    const QString companyId = found.text(1);
    // The account is looked up now and not taken from the time of inviting, so it may have been
    // created since. If there is none, the invitation stays open and the same link can be used
    // later.
    const std::optional<QString> userId = userIdByEmail(db, found.text(2));
    if (!userId)
        throw ApiFailure(409, "No account uses the invited e-mail address yet");
    // Someone who became a member in the meantime keeps the existing role and gets no second row,
    // but the invitation is closed all the same.
    if (!call.store.roleIn(*userId, companyId)) {
        // The new member goes to the end of the company's list. A highest position of 2 gives 3,
        // and with no members COALESCE turns the NULL of MAX into -1, which gives 0.
        auto last = db.prepare("SELECT COALESCE(MAX(position), -1) FROM memberships WHERE company_id = ?");
        last.bind(1, companyId);
        last.step();
        db.prepare("INSERT INTO memberships (company_id, user_id, role, is_default, position) VALUES (?, ?, 'user', 0, ?)")
            .bind(1, companyId)
            .bind(2, *userId)
            .bind(3, last.integer(0) + 1)
            .run();
    }
    db.prepare("UPDATE company_invitations SET accepted_at = ? WHERE id = ?").bind(1, nowText()).bind(2, invitationId).run();
    return {{"ok", true}, {"company_id", str(companyId)}};
}

ApiAnswer remove(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString requestId = requiredText(call.body, "request_id");
    requireManager(call.store, call.callerId, companyId);
    const QString target = requiredText(call.body, "target_user_id");
    // The role is read once and answers both questions: no role means there is nobody to remove,
    // and "owner" means the removal is refused. Both refusals go to the sockets with a 202.
    const std::optional<QString> role = call.store.roleIn(target, companyId);
    if (!role) {
        pushOutcome(call, requestId, QStringLiteral("Der Benutzer ist kein Mitglied der Firma."));
        return accepted(requestId);
    }
    if (*role == QLatin1String("owner")) {
        pushOutcome(call, requestId, QStringLiteral("Der Inhaber kann nicht entfernt werden."));
        return accepted(requestId);
    }
    Database &db = call.store.db();
    // Membership and department entries go together, so a failure between the two statements
    // cannot leave a removed user in the company's departments.
    db.transaction([&] {
        db.prepare("DELETE FROM memberships WHERE company_id = ? AND user_id = ?").bind(1, companyId).bind(2, target).run();
        // The subquery limits the deletion to departments of this company, so the user's
        // departments in other companies stay. The user is parameter 1 here, the reverse of the
        // statement above.
        db.prepare("DELETE FROM company_department_members WHERE user_id = ? AND department_id IN "
                   "(SELECT id FROM company_departments WHERE company_id = ?)")
            .bind(1, target)
            .bind(2, companyId)
            .run();
    });
    pushOutcome(call, requestId, std::nullopt);
    return accepted(requestId);
}

// There is no seed function, so the demo data gets no invitations from this module. invite and
// remove fill the slot for handlers that return an ApiAnswer, as they set their own status code.
// acceptInvitation returns plain JSON and does not use the caller's id; the token alone decides.
const bool registered = registerDevModule({
    "company_users",
    &createSchema,
    nullptr,
    {
        {"POST", "company/users/invite", nullptr, &invite},
        {"POST", "company/users/remove", nullptr, &remove},
        {"GET", "company/invitations/accept", &acceptInvitation, nullptr, false},
    },
});

} // namespace

} // namespace devserver::company_users
