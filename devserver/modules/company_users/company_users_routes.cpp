// Inviting a user into a company and removing one. Both answer 202 at once; the outcome reaches
// the caller's sockets as {"request_id", "payload": {"ok"[, "error"]}}.
#include "devserver/dev_module.h"
#include "devserver/store.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>

namespace devserver::company_users {

namespace {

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
    return {202, Json{{"ok", true}, {"request_id", str(requestId)}}};
}

std::optional<QString> userIdByEmail(Database &db, const QString &email)
{
    auto row = db.prepare("SELECT id FROM users WHERE email = ? COLLATE NOCASE");
    row.bind(1, email);
    if (!row.step())
        return std::nullopt;
    return row.text(0);
}

/// No mail leaves the machine: the invitation lands in the data folder's "outbox".
void writeInvitation(Store &store, const QString &companyId, const QString &email)
{
    auto company = store.db().prepare("SELECT name FROM companies WHERE id = ?");
    company.bind(1, companyId);
    const QString companyName = company.step() ? company.text(0) : QString();
    QString address = email;
    address.remove(QLatin1Char('\r'));
    address.remove(QLatin1Char('\n'));
    const QString message = QStringLiteral("To: ") + address + "\r\nSubject: Einladung zu " + companyName +
                            "\r\nDate: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date) +
                            "\r\n\r\nSie wurden zu " + companyName + " in Palvero Hub eingeladen.\r\n";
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
    if (existing && call.store.roleIn(*existing, companyId)) {
        pushOutcome(call, requestId, QStringLiteral("Der Benutzer ist bereits Mitglied der Firma."));
        return accepted(requestId);
    }
    if (existing) {
        auto last = db.prepare("SELECT COALESCE(MAX(position), -1) FROM memberships WHERE company_id = ?");
        last.bind(1, companyId);
        last.step();
        db.prepare("INSERT INTO memberships (company_id, user_id, role, is_default, position) VALUES (?, ?, 'user', 0, ?)")
            .bind(1, companyId)
            .bind(2, *existing)
            .bind(3, last.integer(0) + 1)
            .run();
    } else {
        writeInvitation(call.store, companyId, email);
    }
    pushOutcome(call, requestId, std::nullopt);
    return accepted(requestId);
}

ApiAnswer remove(const ApiCall &call)
{
    const QString companyId = requiredText(call.body, "company_id");
    const QString requestId = requiredText(call.body, "request_id");
    requireManager(call.store, call.callerId, companyId);
    const QString target = requiredText(call.body, "target_user_id");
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
    db.transaction([&] {
        db.prepare("DELETE FROM memberships WHERE company_id = ? AND user_id = ?").bind(1, companyId).bind(2, target).run();
        db.prepare("DELETE FROM company_department_members WHERE user_id = ? AND department_id IN "
                   "(SELECT id FROM company_departments WHERE company_id = ?)")
            .bind(1, target)
            .bind(2, companyId)
            .run();
    });
    pushOutcome(call, requestId, std::nullopt);
    return accepted(requestId);
}

const bool registered = registerDevModule({
    "company_users",
    nullptr,
    nullptr,
    {
        {"POST", "company/users/invite", nullptr, &invite},
        {"POST", "company/users/remove", nullptr, &remove},
    },
});

} // namespace

} // namespace devserver::company_users
