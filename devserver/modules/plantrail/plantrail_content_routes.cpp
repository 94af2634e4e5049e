// What a task holds besides its own fields: comments with mentions, the company's tags, the
// checklist of subtasks and the attached files. Every call is for members of the company only.
#include "devserver/modules/plantrail/plantrail_data.h"
#include "devserver/store.h"

#include <QtCore/QUrl>

#include <algorithm>

namespace devserver::plantrail {

namespace content {

// The caps handed to limitOf for comments, tag search and the file list of a space. The file lists
// of a task and of a project use no limit.
constexpr qint64 kCommentLimit = 100;
constexpr qint64 kTagLimit = 12;
constexpr qint64 kSpaceAttachmentLimit = 200;

// An unknown user gives null instead of a failure, so a comment can still be shown without its
// author's details.
Json userJson(Store &store, const QString &userId)
{
    const auto user = store.user(userId);
    if (!user)
        return nullptr;
    return {{"id", str(user->id)},
            {"firstname", str(user->firstname)},
            {"lastname", str(user->lastname)},
            {"email", str(user->email)}};
}

// The query's "limit" kept to 1..cap; the cap when missing or unreadable.
qint64 limitOf(const ApiCall &call, qint64 cap)
{
    bool ok = false;
    const qint64 asked = call.query("limit").toLongLong(&ok);
    // With a cap of 12, "5" gives 5, "50" gives 12, "0" and "-3" give 1, and "abc" gives 12.
    return ok ? std::clamp<qint64>(asked, 1, cap) : cap;
}

// A missing key and null both mean an empty list, while one element that is not a text rejects the
// whole list. Duplicates are passed on, so createComment and reorderSubtasks drop them themselves.
QStringList textList(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_array())
        badRequest(key, "must be a list of texts");
    QStringList values;
    for (const Json &value : *it) {
        if (!value.is_string())
            badRequest(key, "must be a list of texts");
        values.append(QString::fromStdString(value.get<std::string>()));
    }
    return values;
}

// --- comments -------------------------------------------------------------------------------

Json commentJson(Store &store, const QString &commentId)
{
    // Listing and creating both answer through this function, so a comment has the same shape in
    // both. The numbers passed to row.text follow the order of this select list.
    auto row = store.db().prepare("SELECT id, task_id, user_id, body, mention_user_ids, created_at "
                                  "FROM plantrail_task_comments WHERE id = ?");
    row.bind(1, commentId);
    if (!row.step())
        return nullptr;
    // With exceptions switched off, unreadable text parses to a discarded value. That is not an
    // array, so the comment is shown with no mentions and the list does not fail.
    Json mentions = Json::parse(row.text(4).toStdString(), nullptr, false);
    if (!mentions.is_array())
        mentions = Json::array();
    return {{"id", str(row.text(0))},          {"task_id", str(row.text(1))},
            {"user_id", str(row.text(2))},     {"body", str(row.text(3))},
            {"mention_user_ids", mentions},    {"created_at", str(row.text(5))},
            {"user", userJson(store, row.text(2))}};
}

// Stores what it is given; the membership and blank checks are the caller's part. The time is a
// parameter so that seedContent can place a comment in the past.
QString insertComment(Database &db, const QString &taskId, const QString &userId,
                      const QString &body, const QStringList &mentions, const QString &createdAt)
{
    // Starting from an array makes a comment without mentions store [] and not null, which fits
    // the column's default.
    Json ids = Json::array();
    for (const QString &id : mentions)
        ids.push_back(str(id));
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_task_comments (id, task_id, user_id, body, "
               "mention_user_ids, created_at) VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, taskId)
        .bind(3, userId)
        .bind(4, body)
        .bind(5, QString::fromStdString(ids.dump()))
        .bind(6, createdAt)
        .run();
    return id;
}

Json listComments(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    const TaskRow task = liveTask(call, scope);
    // The newest ones up to the limit, shown oldest first.
    auto row = call.store.db().prepare(
        "SELECT id FROM (SELECT id, created_at, rowid AS r FROM plantrail_task_comments "
        "WHERE task_id = ? ORDER BY created_at DESC, r DESC LIMIT ?) ORDER BY created_at, r");
    // rowid settles equal created_at values by insertion order, in both sorts. With comments 1, 2
    // and 3 and a limit of 2, the inner query picks 3 and 2, and the outer one turns them into 2
    // and 3.
    row.bind(1, task.id).bind(2, limitOf(call, kCommentLimit));
    // The ids are read to the end first, because commentJson runs queries of its own for each of
    // them.
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    Json comments = Json::array();
    for (const QString &id : ids)
        comments.push_back(commentJson(call.store, id));
    return {{"comments", std::move(comments)}};
}

Json createComment(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    const TaskRow task = liveTask(call, scope);
    const QString body = requiredText(call.body, "body");
    // Trimming serves the blank test only. The body is stored as it was sent, with its outer
    // spaces and line breaks.
    if (body.trimmed().isEmpty())
        badRequest("body", "must not be blank");
    QStringList mentions;
    for (const QString &id : textList(call.body, "mention_user_ids")) {
        // One id from outside the company rejects the whole comment, before anything is stored.
        if (!call.store.roleIn(id, scope.companyId))
            badRequest("mention_user_ids", "must name members of the company");
        // Keeps the first of equal ids, so a, b, a is stored as a, b.
        if (!mentions.contains(id))
            mentions.append(id);
    }
    const QString id =
        insertComment(call.store.db(), task.id, call.callerId, body, mentions, nowText());
    // Read back from the table, so the answer has the stored values and the author's details as a
    // later listing would show them.
    return {{"comment", commentJson(call.store, id)}};
}

// --- tags -----------------------------------------------------------------------------------

void putTag(Database &db, const QString &companyId, const QString &name)
{
    // A name the company already has keeps its row and id, and the new id is dropped. Names are
    // compared exactly, so "Holz" and "holz" are two tags.
    db.prepare("INSERT INTO plantrail_tags (id, company_id, name) VALUES (?, ?, ?) "
               "ON CONFLICT (company_id, name) DO NOTHING")
        .bind(1, newId())
        .bind(2, companyId)
        .bind(3, name)
        .run();
}

// Names from both sources are merged, cleaned and sorted, then split into those that start with
// the query and those that only contain it. With the tags backend, bug, Holz, Montage and urgent,
// "u" gives urgent first and then bug. A blank query is a prefix of every name, so it lists the
// first tags in alphabetical order.
Json searchTags(const ApiCall &call)
{
    const QString companyId = companyOf(call);
    const QString query = call.query("q").trimmed().toLower();
    // The company's tags are those it keeps plus those its live tasks carry.
    auto tasks = call.store.db().prepare(
        "SELECT t.tags FROM plantrail_tasks t JOIN plantrail_projects p ON p.id = t.project_id "
        "JOIN plantrail_spaces s ON s.id = p.space_id JOIN plantrail_space_members m ON m.space_id = s.id "
        "WHERE s.company_id = ? AND m.user_id = ? AND t.archived = 0");
    // The join with the space members limits these to tasks in spaces the caller belongs to. The
    // kept tags below are read for the whole company.
    tasks.bind(1, companyId).bind(2, call.callerId);
    QStringList names;
    while (tasks.step()) {
        // Text that is not a JSON array adds nothing, and elements that are not texts are skipped,
        // so one bad row does not fail the search.
        const Json list = Json::parse(tasks.text(0).toStdString(), nullptr, false);
        if (list.is_array())
            for (const Json &tag : list)
                if (tag.is_string())
                    names.append(QString::fromStdString(tag.get<std::string>()).trimmed());
    }
    auto kept = call.store.db().prepare("SELECT name FROM plantrail_tags WHERE company_id = ?");
    kept.bind(1, companyId);
    while (kept.step())
        names.append(kept.text(0).trimmed());
    // Drops names that were blank before trimming. They would otherwise match a blank query and
    // take up places in the answer.
    names.removeAll(QString());
    // Works on trimmed names, so " Holz" and "Holz" become one. The comparison is exact, so
    // spellings that differ in case both stay.
    names.removeDuplicates();
    // Sorting before the split gives both groups the same order. Ignoring case puts "bug" before
    // "Holz"; a plain comparison would put all capitals first.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList prefix;
    QStringList contained;
    for (const QString &name : names) {
        const QString lower = name.toLower();
        if (lower.startsWith(query))
            prefix.append(name);
        else if (lower.contains(query))
            contained.append(name);
    }
    // One limit covers both groups, so names that only contain the query get the places the prefix
    // matches leave. With a limit of 3 and two prefix matches, one of them fits.
    const qint64 limit = limitOf(call, kTagLimit);
    Json tags = Json::array();
    for (const QString &name : prefix + contained) {
        if (qint64(tags.size()) >= limit)
            break;
        tags.push_back({{"name", str(name)}});
    }
    return {{"tags", std::move(tags)}};
}

// --- subtasks -------------------------------------------------------------------------------

Json subtaskJson(Database &db, const QString &subtaskId)
{
    // The numbers used below follow this select list. is_done is stored as an integer and turned
    // into a boolean, and completed_at is null while the subtask is open.
    auto row = db.prepare("SELECT id, task_id, name, is_done, position, created_at, updated_at, "
                          "completed_at, version FROM plantrail_subtasks WHERE id = ?");
    row.bind(1, subtaskId);
    if (!row.step())
        return nullptr;
    return {{"id", str(row.text(0))},
            {"task_id", str(row.text(1))},
            {"name", str(row.text(2))},
            {"is_done", row.integer(3) != 0},
            {"position", row.integer(4)},
            {"created_at", str(row.text(5))},
            {"updated_at", str(row.text(6))},
            {"completed_at", textOrNull(row.optionalText(7))},
            {"version", row.integer(8)}};
}

// The one place that defines the order of a checklist. created_at and rowid settle equal
// positions, so the order stays the same from call to call. reorderSubtasks also relies on it for
// the subtasks its list leaves out.
QStringList subtaskIds(Database &db, const QString &taskId)
{
    auto row = db.prepare(
        "SELECT id FROM plantrail_subtasks WHERE task_id = ? ORDER BY position, created_at, rowid");
    row.bind(1, taskId);
    QStringList ids;
    while (row.step())
        ids.append(row.text(0));
    return ids;
}

// Also the answer of reorderSubtasks, so a client gets the new order in the form it knows from
// listing.
Json subtaskList(Database &db, const QString &taskId)
{
    Json list = Json::array();
    for (const QString &id : subtaskIds(db, taskId))
        list.push_back(subtaskJson(db, id));
    return {{"subtasks", std::move(list)}};
}

QString insertSubtask(Database &db, const QString &taskId, const QString &name, bool done)
{
    // MAX over no rows is NULL, which COALESCE turns into -1, so the first subtask gets position
    // 0. After positions 0 and 2 the next is 3: gaps left by deleted subtasks are not filled.
    auto last = db.prepare("SELECT COALESCE(MAX(position), -1) FROM plantrail_subtasks "
                           "WHERE task_id = ?");
    last.bind(1, taskId);
    const qint64 position = last.step() ? last.integer(0) + 1 : 0;
    const QString id = newId();
    // Read once, so created_at, updated_at and the completed_at of a subtask that starts out done
    // are exactly equal.
    const QString now = nowText();
    db.prepare("INSERT INTO plantrail_subtasks (id, task_id, name, is_done, position, created_at, "
               "updated_at, completed_at, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)")
        .bind(1, id)
        .bind(2, taskId)
        .bind(3, name)
        .bind(4, qint64(done))
        .bind(5, position)
        .bind(6, now)
        .bind(7, now)
        .bind(8, done ? std::optional<QString>(now) : std::nullopt)
        .run();
    return id;
}

// The call's "subtask_id", a subtask of the call's task.
QString subtaskOf(const ApiCall &call, const TaskRow &task)
{
    const QString id = requiredText(call.body, "subtask_id");
    // Asking for the task as well makes a subtask of another task look just like one that does not
    // exist. The callers change rows by id alone afterwards, so this check must come first.
    auto row = call.store.db().prepare("SELECT 1 FROM plantrail_subtasks WHERE id = ? AND task_id = ?");
    row.bind(1, id).bind(2, task.id);
    if (!row.step())
        throw ApiFailure(404, "Subtask not found");
    return id;
}

Json listSubtasks(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    return subtaskList(call.store.db(), task.id);
}

Json createSubtask(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    // The trimmed name is the one stored, unlike a comment's body.
    const QString name = requiredText(call.body, "name").trimmed();
    if (name.isEmpty())
        badRequest("name", "must not be blank");
    const QString id = insertSubtask(call.store.db(), task.id, name, false);
    return {{"subtask", subtaskJson(call.store.db(), id)}};
}

// A field is written only when the body has it. Whatever was sent, the version goes up once per
// call, also when neither field is there.
Json updateSubtask(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    const QString id = subtaskOf(call, task);
    Database &db = call.store.db();
    if (has(call.body, "name")) {
        const QString name = requiredText(call.body, "name").trimmed();
        if (name.isEmpty())
            badRequest("name", "must not be blank");
        db.prepare("UPDATE plantrail_subtasks SET name = ? WHERE id = ?").bind(1, name).bind(2, id).run();
    }
    if (has(call.body, "is_done")) {
        const auto it = call.body.find("is_done");
        if (!it->is_boolean())
            badRequest("is_done", "must be true or false");
        const bool done = it->get<bool>();
        // The flag is bound twice, for the column and for the CASE. COALESCE sees the value from
        // before the update, so a subtask done at 9:00 and marked done again at 10:00 keeps 9:00.
        // Marking it open clears the time, and the next completion gets a new one.
        db.prepare("UPDATE plantrail_subtasks SET is_done = ?, completed_at = CASE WHEN ? THEN "
                   "COALESCE(completed_at, ?) ELSE NULL END WHERE id = ?")
            .bind(1, qint64(done))
            .bind(2, qint64(done))
            .bind(3, nowText())
            .bind(4, id)
            .run();
    }
    // The new version is counted from the stored one, so a subtask created with 1 has 2 after its
    // first update.
    db.prepare("UPDATE plantrail_subtasks SET updated_at = ?, version = version + 1 WHERE id = ?")
        .bind(1, nowText())
        .bind(2, id)
        .run();
    return {{"subtask", subtaskJson(db, id)}};
}

Json deleteSubtask(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    const QString id = subtaskOf(call, task);
    // The others keep their positions. The gap does not matter, since subtaskIds only compares
    // positions and insertSubtask goes on from the highest.
    call.store.db().prepare("DELETE FROM plantrail_subtasks WHERE id = ?").bind(1, id).run();
    return {{"deleted", true}};
}

// Builds the complete new order before writing any of it. With a, b, c, d stored and the list c,
// a, c, the order becomes c, a, b, d with positions 0 to 3.
Json reorderSubtasks(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    Database &db = call.store.db();
    // Read before any position changes, because it serves both as the list of permitted ids and as
    // the old order for the rest.
    const QStringList known = subtaskIds(db, task.id);
    QStringList order;
    for (const QString &id : textList(call.body, "ids")) {
        if (!known.contains(id))
            badRequest("ids", "must name subtasks of the task");
        if (!order.contains(id))
            order.append(id);
    }
    // A missing, null or empty list ends here, before any row is touched.
    if (order.isEmpty())
        badRequest("ids", "must name at least one subtask");
    // Subtasks the list leaves out keep their order behind the named ones.
    for (const QString &id : known)
        if (!order.contains(id))
            order.append(id);
    // Every subtask of the task gets a new number from 0, which also closes gaps and removes equal
    // positions. Only position is set, so version and updated_at stay as they were.
    for (qsizetype i = 0; i < order.size(); ++i)
        db.prepare("UPDATE plantrail_subtasks SET position = ? WHERE id = ?")
            .bind(1, qint64(i))
            .bind(2, order[i])
            .run();
    return subtaskList(db, task.id);
}

// --- attachments ----------------------------------------------------------------------------

constexpr const char *kAttachmentColumns =
    "a.id, a.task_id, a.filename, a.content_type, a.size_bytes, a.created_at, t.name";

// Reads the row the statement stands on, so the caller must have stepped to it. The numbers follow
// kAttachmentColumns, and the two must change together. That list leaves out the content, so
// listing files does not load their bytes.
Json attachmentJson(Statement &row)
{
    return {{"id", str(row.text(0))},           {"task_id", str(row.text(1))},
            {"filename", str(row.text(2))},     {"content_type", str(row.text(3))},
            {"size_bytes", row.integer(4)},     {"created_at", str(row.text(5))},
            {"task_name", str(row.text(6))}};
}

// Expects a statement that is bound but not yet stepped, since the loop takes its first row
// itself. No rows give an empty list.
Json attachmentsOf(Statement &row)
{
    Json list = Json::array();
    while (row.step())
        list.push_back(attachmentJson(row));
    return {{"attachments", std::move(list)}};
}

// The content is kept as Base64 because its column is text. size_bytes counts the real bytes, not
// the longer encoded text: a 3-byte file takes 4 characters and has size 3.
QString insertAttachment(Database &db, const QString &taskId, const QString &fileName,
                         const QString &contentType, const QByteArray &bytes,
                         const QString &userId)
{
    const QString id = newId();
    db.prepare("INSERT INTO plantrail_task_attachments (id, task_id, filename, content_type, "
               "size_bytes, bytes_base64, uploaded_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, id)
        .bind(2, taskId)
        .bind(3, fileName)
        .bind(4, contentType)
        .bind(5, qint64(bytes.size()))
        .bind(6, QString::fromLatin1(bytes.toBase64()))
        .bind(7, userId)
        .bind(8, nowText())
        .run();
    return id;
}

Json listTaskAttachments(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    // The joined query is a temporary that lives to the end of this statement, so its pointer must
    // not be kept for later. kAttachmentColumns uses the aliases a and t, which every query built
    // with it has to define.
    auto row = call.store.db().prepare(
        (QByteArray("SELECT ") + kAttachmentColumns +
         " FROM plantrail_task_attachments a JOIN plantrail_tasks t ON t.id = a.task_id "
         "WHERE a.task_id = ? ORDER BY a.created_at, a.rowid")
            .constData());
    row.bind(1, task.id);
    return attachmentsOf(row);
}

Json uploadAttachment(const ApiCall &call)
{
    const TaskRow task = liveTask(call, projectOf(call));
    const QString fileName = requiredText(call.body, "filename").trimmed();
    if (fileName.isEmpty())
        badRequest("filename", "must not be blank");
    const QString contentType = mimeType(call.body, "content_type", QStringLiteral("application/octet-stream"));
    // By default Qt skips characters that are not Base64, which would store a changed file without
    // notice. This option makes the decoding fail instead, and the result then tests false below.
    const auto decoded = QByteArray::fromBase64Encoding(
        requiredText(call.body, "bytes_base64").toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        badRequest("bytes_base64", "must be standard Base64");
    const QString id = insertAttachment(call.store.db(), task.id, fileName, contentType,
                                        decoded.decoded, call.callerId);
    // The answer also needs the task's name and the stored time, so the new row is read back
    // through the same join the lists use.
    auto row = call.store.db().prepare(
        (QByteArray("SELECT ") + kAttachmentColumns +
         " FROM plantrail_task_attachments a JOIN plantrail_tasks t ON t.id = a.task_id "
         "WHERE a.id = ?")
            .constData());
    row.bind(1, id);
    // attachmentJson does not step by itself, so the statement has to be on the new row first.
    row.step();
    return {{"attachment", attachmentJson(row)}};
}

// The attachment, when the caller is a member of the space its task belongs to.
void requireAttachmentAccess(const ApiCall &call, const QString &attachmentId)
{
    // An attachment knows only its task, so the way to its company and space leads through the
    // project.
    auto row = call.store.db().prepare(
        "SELECT s.company_id, s.id FROM plantrail_task_attachments a "
        "JOIN plantrail_tasks t ON t.id = a.task_id JOIN plantrail_projects p ON p.id = "
        "t.project_id JOIN plantrail_spaces s ON s.id = p.space_id WHERE a.id = ?");
    row.bind(1, attachmentId);
    // The row is read only after step has found one. An unknown id and a file of a company the
    // caller is not in give the same 404, so the answer does not tell which it was.
    if (!row.step() || !call.store.roleIn(call.callerId, row.text(0)))
        throw ApiFailure(404, "Attachment not found");
    requireSpaceMember(call, row.text(1));
}

Json deleteAttachment(const ApiCall &call)
{
    const QString id = requiredText(call.body, "attachment_id");
    // Has to come before the DELETE, which looks at nothing but the id.
    requireAttachmentAccess(call, id);
    call.store.db().prepare("DELETE FROM plantrail_task_attachments WHERE id = ?").bind(1, id).run();
    return {{"deleted", true}};
}

// The name as a quoted-string of the header: printable ASCII only, no quote, backslash or ";".
QByteArray plainHeaderName(const QString &name)
{
    QByteArray plain;
    // Works on UTF-16 units: "Küche.png" becomes "K_che.png", and a character outside the basic
    // plane becomes two underscores. Control characters fail isPrint, so a line break in the name
    // cannot end the header line.
    for (const QChar c : name)
        plain += (c.unicode() < 0x80 && c.isPrint() && c != u'"' && c != u'\\' && c != u';')
                     ? char(c.unicode())
                     : '_';
    return plain;
}

ApiAnswer downloadAttachment(const ApiCall &call)
{
    // The query below goes by id alone, so access has to be settled here. This also makes sure
    // that there is a row to step to.
    requireAttachmentAccess(call, call.pathParam);
    auto row = call.store.db().prepare(
        "SELECT filename, content_type, bytes_base64 FROM plantrail_task_attachments WHERE id = ?");
    row.bind(1, call.pathParam);
    row.step();
    const QString fileName = row.text(0);
    ApiAnswer answer;
    // Undoes the encoding of insertAttachment, so the client gets the file's bytes and not JSON.
    answer.raw = QByteArray::fromBase64(row.text(2).toLatin1());
    // The name is sent twice: filename in plain ASCII for simple clients, filename* as
    // percent-encoded UTF-8 for those that know it. "Küche.png" goes out as K_che.png and as
    // K%C3%BCche.png.
    answer.headers = {{"Content-Type", contentTypeHeader(row.text(1))},
                      {"Content-Disposition", "attachment; filename=\"" +
                                                  plainHeaderName(fileName) +
                                                  "\"; filename*=UTF-8''" +
                                                  QUrl::toPercentEncoding(fileName)}};
    return answer;
}

Json listProjectAttachments(const ApiCall &call)
{
    const ProjectScope scope = projectOf(call);
    // Newest first, where the list of a single task runs oldest first. Files of archived tasks are
    // left out, though their rows remain.
    auto row = call.store.db().prepare(
        (QByteArray("SELECT ") + kAttachmentColumns +
         " FROM plantrail_task_attachments a JOIN plantrail_tasks t ON t.id = a.task_id "
         "WHERE t.project_id = ? AND t.archived = 0 ORDER BY a.created_at DESC, a.rowid DESC")
            .constData());
    row.bind(1, scope.projectId);
    return attachmentsOf(row);
}

Json listSpaceAttachments(const ApiCall &call)
{
    // The company is settled first, because spaceOf looks for the space within it.
    const QString spaceId = spaceOf(call, companyOf(call));
    auto row = call.store.db().prepare(
        (QByteArray("SELECT ") + kAttachmentColumns +
         " FROM plantrail_task_attachments a JOIN plantrail_tasks t ON t.id = a.task_id "
         "JOIN plantrail_projects p ON p.id = t.project_id WHERE p.space_id = ? AND t.archived = 0 "
         "ORDER BY a.created_at DESC, a.rowid DESC LIMIT ?")
            .constData());
    row.bind(1, spaceId).bind(2, limitOf(call, kSpaceAttachmentLimit));
    return attachmentsOf(row);
}

// --- demo data ------------------------------------------------------------------------------

// A one-page PDF with a line of text; the offsets of its objects are counted as it is built.
QByteArray demoPdf()
{
    // Kept apart from the objects because /Length below must equal its size in bytes. The size is
    // taken from this array, so the text can change without a number to correct.
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td (Angebot Kueche Schulz, Fronten Eiche) Tj ET";
    // An object's number is its place in this list plus one, and references such as "2 0 R" rely
    // on that. Putting a new object anywhere but at the end means renumbering the references.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, so it points at the object's first byte. The header
        // line is 9 bytes long, so object 1 starts at 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The trailer names this position after startxref, which is where a PDF reader begins to look
    // up the objects.
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the fixed head of
    // the free list. Five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A 48 by 32 pixel sketch: a light panel on a blue-green gradient.
QByteArray demoPng()
{
    // The compiler joins the adjacent literals into one text, so the line breaks here are not part
    // of the Base64.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAADAAAAAgCAIAAADbtmxLAAAJ10lEQVR42q3OQYcCDQPA8efjPHTo0CE6dOgQHTp0WDJ2aNiR"
        "sUPDjoyGYpNsFCUpik2ysUMjo6GhkdH4NzQ6dOiLvJfn9PYhlt8H+P3zr0BCICmQEkgLZASyAjmBvEBBoChQEngRKAu8ClQE"
        "3gSqAu8CNYEPgbpAQ6Ap8CnQEfgS6AsMBcYCU4G5wLfASuBH4FdgK7AT2AscBI4CJ4GzwEXgKnATuAs8BP75VyQhkhRJiaRF"
        "MiJZkZxIXqQgUhQpibyIlEVeRSoibyJVkXeRmsiHSF2kIdIU+RTpiHyJ9EWGImORqchc5FtkJfIj8iuyFdmJ7EUOIkeRk8hZ"
        "5CJyFbmJ3EUe4jMkkZBISqQk0hIZiaxETiIvUZAoSpQkXiTKEq8SFYk3iarEu0RN4kOiLtGQaEp8SnQkviT6EkOJscRUYi7x"
        "LbGS+JH4ldhK7CT2EgeJo8RJ4ixxkbhK3CTuEg/pGZJJyCRlUjJpmYxMViYnk5cpyBRlSjIvMmWZV5mKzJtMVeZdpibzIVOX"
        "acg0ZT5lOjJfMn2ZocxYZiozl/mWWcn8yPzKbGV2MnuZg8xR5iRzlrnIXGVuMneZh/wMKSQUkgophbRCRiGrkFPIKxQUigol"
        "hReFssKrQkXhTaGq8K5QU/hQqCs0FJoKnwodhS+FvsJQYawwVZgrfCusFH4UfhW2CjuFvcJB4ahwUjgrXBSuCjeFu8JDeYZU"
        "EipJlZRKWiWjklXJqeRVCipFlZLKi0pZ5VWlovKmUlV5V6mpfKjUVRoqTZVPlY7Kl0pfZagyVpmqzFW+VVYqPyq/KluVncpe"
        "5aByVDmpnFUuKleVm8pd5aE+QxoJjaRGSiOtkdHIauQ08hoFjaJGSeNFo6zxqlHReNOoarxr1DQ+NOoaDY2mxqdGR+NLo68x"
        "1BhrTDXmGt8aK40fjV+NrcZOY69x0DhqnDTOGheNq8ZN467x0J4hnYROUielk9bJ6GR1cjp5nYJOUaek86JT1nnVqei86VR1"
        "3nVqOh86dZ2GTlPnU6ej86XT1xnqjHWmOnOdb52Vzo/Or85WZ6ez1znoHHVOOmedi85V56Zz13noz5BBwiBpkDJIG2QMsgY5"
        "g7xBwaBoUDJ4MSgbvBpUDN4MqgbvBjWDD4O6QcOgafBp0DH4MugbDA3GBlODucG3wcrgx+DXYGuwM9gbHAyOBieDs8HF4Gpw"
        "M7gbPIxnyCRhkjRJmaRNMiZZk5xJ3qRgUjQpmbyYlE1eTSombyZVk3eTmsmHSd2kYdI0+TTpmHyZ9E2GJmOTqcnc5NtkZfJj"
        "8muyNdmZ7E0OJkeTk8nZ5GJyNbmZ3E0e5jPUItEi2SLVIt0i0yLbItci36LQotii1OK///73J7Ytdi32LQ4tji1OLc4tLi2u"
        "LW4t7i0erWeoTaJNsk2qTbpNpk22Ta5Nvk2hTbFNqf13oTa7Nvs2hzbHNqc25zaXNtc2tzb3No/2M9Ql0SXZJdUl3SXTJdsl"
        "1yXfpdCl2KXU/btQl12XfZdDl2OXU5dzl0uXa5dbl3uXR/cZ6pHokeyR6pHukemR7ZHrke9R6FHsUer9XajHrse+x6HHscep"
        "x7nHpce1x63Hvcej9wwNSAxIDkgNSA/IDMgOyA3IDygMKA4oDf4uNGA3YD/gMOA44DTgPOAy4DrgNuA+4DF4hkYkRiRHpEak"
        "R2RGZEfkRuRHFEYUR5RGfxcasRuxH3EYcRxxGnEecRlxHXEbcR/xGD1DExITkhNSE9ITMhOyE3IT8hMKE4oTSpO/C03YTdhP"
        "OEw4TjhNOE+4TLhOuE24T3hMnqEZiRnJGakZ6RmZGdkZuRn5GYUZxRml2d+FZuxm7GccZhxnnGacZ1xmXGfcZtxnPGbP0ILE"
        "guSC1IL0gsyC7ILcgvyCwoLigtLi70ILdgv2Cw4LjgtOC84LLguuC24L7gsei2doSWJJcklqSXpJZkl2SW5JfklhSXFJafl3"
        "oSW7JfslhyXHJacl5yWXJdcltyX3JY/lM7QmsSa5JrUmvSazJrsmtya/prCmuKa0/rvQmt2a/ZrDmuOa05rzmsua65rbmvua"
        "x/oZ2pDYkNyQ2pDekNmQ3ZDbkN9Q2FDcUNr8XWjDbsN+w2HDccNpw3nDZcN1w23DfcNj8wxZJCySFimLtEXGImuRs8hbFCyK"
        "FiWLF4uyxatFxeLNomrxblGz+LCoWzQsmhafFh2LL4u+xdBibDG1mFt8W6wsfix+LbYWO4u9xcHiaHGyOFtcLK4WN4u7xcN6"
        "hmwSNkmblE3aJmOTtcnZ5G0KNkWbks2LTdnm1aZi82ZTtXm3qdl82NRtGjZNm0+bjs2XTd9maDO2mdrMbb5tVjY/Nr82W5ud"
        "zd7mYHO0OdmcbS42V5ubzd3mYT9DDgmHpEPKIe2Qccg65BzyDgWHokPJ4cWh7PDqUHF4c6g6vDvUHD4c6g4Nh6bDp0PH4cuh"
        "7zB0GDtMHeYO3w4rhx+HX4etw85h73BwODqcHM4OF4erw83h7vBwniGXhEvSJeWSdsm4ZF1yLnmXgkvRpeTy4lJ2eXWpuLy5"
        "VF3eXWouHy51l4ZL0+XTpePy5dJ3GbqMXaYuc5dvl5XLj8uvy9Zl57J3ObgcXU4uZ5eLy9Xl5nJ3ebjPkEfCI+mR8kh7ZDyy"
        "HjmPvEfBo+hR8njxKHu8elQ83jyqHu8eNY8Pj7pHw6Pp8enR8fjy6HsMPcYeU4+5x7fHyuPH49dj67Hz2HscPI4eJ4+zx8Xj"
        "6nHzuHs8vGfIJ+GT9En5pH0yPlmfnE/ep+BT9Cn5vPiUfV59Kj5vPlWfd5+az4dP3afh0/T59On4fPn0fYY+Y5+pz9zn22fl"
        "8+Pz67P12fnsfQ4+R5+Tz9nn4nP1ufncfR7+MxSQCEgGpALSAZmAbEAuIB9QCCgGlAJeAsoBrwGVgLeAasB7QC3gI6Ae0Aho"
        "BnwGdAK+AvoBw4BxwDRgHvAdsAr4CfgN2AbsAvYBh4BjwCngHHAJuAbcAu4Bj+AZCkmEJENSIemQTEg2JBeSDymEFENKIS8h"
        "5ZDXkErIW0g15D2kFvIRUg9phDRDPkM6IV8h/ZBhyDhkGjIP+Q5ZhfyE/IZsQ3Yh+5BDyDHkFHIOuYRcQ24h95BH+AxFJCKS"
        "EamIdEQmIhuRi8hHFCKKEaWIl4hyxGtEJeItohrxHlGL+IioRzQimhGfEZ2Ir4h+xDBiHDGNmEd8R6wifiJ+I7YRu4h9xCHi"
        "GHGKOEdcIq4Rt4h7xCN6hmISMcmYVEw6JhOTjcnF5GMKMcWYUsxLTDnmNaYS8xZTjXmPqcV8xNRjGjHNmM+YTsxXTD9mGDOO"
        "mcbMY75jVjE/Mb8x25hdzD7mEHOMOcWcYy4x15hbzD3mEfN/8JtU5aKombMAAAAASUVORK5CYII=");
}

// The seeded task of that name.
QString seededTask(Database &db, const QString &companyId, const char *name)
{
    auto row = db.prepare(
        "SELECT t.id FROM plantrail_tasks t JOIN plantrail_projects p ON p.id = t.project_id "
        "JOIN plantrail_spaces s ON s.id = p.space_id WHERE s.company_id = ? AND t.name = ?");
    row.bind(1, companyId).bind(2, QString::fromUtf8(name));
    // Gives an empty text when the company has no task of that name. seedContent passes the result
    // straight on as a task id, so its names must match the seeded tasks letter for letter.
    return row.step() ? row.text(0) : QString();
}

} // namespace content

// Comments, subtasks and attachments belong to a task and are deleted with it, which SQLite does
// only while foreign keys are switched on. Tags belong to the company and outlive the tasks. The
// position of a subtask is deliberately not unique in the table, so reorderSubtasks can renumber
// row by row and pass through equal positions.
void createContentSchema(Database &db)
{
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS plantrail_task_comments (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL REFERENCES users(id),
  body TEXT NOT NULL,
  mention_user_ids TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_tags (
  id TEXT PRIMARY KEY,
  company_id TEXT NOT NULL REFERENCES companies(id),
  name TEXT NOT NULL,
  UNIQUE (company_id, name)
);
CREATE TABLE IF NOT EXISTS plantrail_subtasks (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  is_done INTEGER NOT NULL,
  position INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  completed_at TEXT,
  version INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS plantrail_task_attachments (
  id TEXT PRIMARY KEY,
  task_id TEXT NOT NULL REFERENCES plantrail_tasks(id) ON DELETE CASCADE,
  filename TEXT NOT NULL,
  content_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  bytes_base64 TEXT NOT NULL,
  uploaded_by TEXT NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL
);
)sql");
}

// Needs the demo company, its members and its tasks to be there already. It calls the insert
// helpers directly, so the checks of the routes do not apply. Only the tags can be put twice
// without effect; a second run would add the comments, subtasks and files again.
void seedContent(Store &store, const DemoCompany &demo)
{
    using namespace content;
    Database &db = store.db();
    for (const char *tag : {"bug", "backend", "urgent", "Montage", "Holz"})
        putTag(db, demo.companyId, QString::fromUtf8(tag));

    const QString drawing = seededTask(db, demo.companyId, "Zeichnung und Angebot");
    const QString fronts = seededTask(db, demo.companyId, "Fronten zuschneiden");
    const QString carcasses = seededTask(db, demo.companyId, "Korpusse fertigen");
    const QString saw = seededTask(db, demo.companyId, "Formatkreissäge warten");

    // Earlier than the reply below at any time of day.
    const QString morning = utcText(QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    // The mention comes from the id in the list. The name after the @ in the text is not
    // evaluated.
    insertComment(db, drawing, demo.ownerId,
                  QStringLiteral("Angebot ist raus, @anna.berger bitte die Anzahlung im Blick "
                                 "behalten."),
                  {demo.firstMemberId}, morning);
    insertComment(db, drawing, demo.firstMemberId,
                  QStringLiteral("Mache ich, sobald die Auftragsbestätigung da ist."), {},
                  nowText());
    insertComment(db, fronts, demo.secondMemberId,
                  QStringLiteral("Eiche ist geliefert, Zuschnitt startet morgen."), {},
                  nowText());

    // The order of the calls is the order of the checklist: these three get positions 0, 1 and 2.
    // The one passed as true also gets its completed_at.
    insertSubtask(db, fronts, QStringLiteral("Zuschnittliste prüfen"), true);
    insertSubtask(db, fronts, QStringLiteral("Platten zuschneiden"), false);
    insertSubtask(db, fronts, QStringLiteral("Kanten anleimen"), false);
    insertSubtask(db, carcasses, QStringLiteral("Seitenteile bohren"), true);
    insertSubtask(db, carcasses, QStringLiteral("Rückwände einsetzen"), false);
    const QString delivery = seededTask(db, demo.companyId, "Lieferschein prüfen");
    insertSubtask(db, delivery, QStringLiteral("Menge zählen"), true);
    insertSubtask(db, delivery, QStringLiteral("Schäden fotografieren"), false);

    insertAttachment(db, drawing, QStringLiteral("Skizze Küche.png"), QStringLiteral("image/png"),
                     demoPng(), demo.ownerId);
    insertAttachment(db, drawing, QStringLiteral("Angebot Küche Schulz.pdf"),
                     QStringLiteral("application/pdf"), demoPdf(), demo.ownerId);
    // The umlauts reach the array as the UTF-8 bytes of the literal, so size_bytes counts two for
    // each of them.
    insertAttachment(db, carcasses, QStringLiteral("Stückliste Korpusse.csv"),
                     QStringLiteral("text/csv"),
                     QByteArray("Teil;Anzahl\nSeite;4\nBoden;4\nRückwand;2\n"), demo.secondMemberId);
    insertAttachment(db, saw, QStringLiteral("Wartungsplan.pdf"),
                     QStringLiteral("application/pdf"), demoPdf(), demo.secondMemberId);
}

std::vector<DevRoute> contentRoutes()
{
    using namespace content;
    // Handlers that answer with JSON stand third. The download returns bytes and headers of its
    // own, so it leaves that place null and stands fourth. The * in its path is the attachment id,
    // which the handler reads from call.pathParam.
    return {
        {"GET", "plantrail/tasks/comments/list", &listComments},
        {"POST", "plantrail/tasks/comments/create", &createComment},
        {"GET", "plantrail/tags/search", &searchTags},
        {"GET", "plantrail/tasks/subtasks/list", &listSubtasks},
        {"POST", "plantrail/tasks/subtasks/create", &createSubtask},
        {"POST", "plantrail/tasks/subtasks/update", &updateSubtask},
        {"POST", "plantrail/tasks/subtasks/delete", &deleteSubtask},
        {"POST", "plantrail/tasks/subtasks/reorder", &reorderSubtasks},
        {"GET", "plantrail/tasks/attachments/list", &listTaskAttachments},
        {"POST", "plantrail/tasks/attachments/upload", &uploadAttachment},
        {"POST", "plantrail/tasks/attachments/delete", &deleteAttachment},
        {"GET", "plantrail/tasks/attachments/*/download", nullptr, &downloadAttachment},
        {"GET", "plantrail/attachments/list", &listProjectAttachments},
        {"GET", "plantrail/attachments/list_for_space", &listSpaceAttachments},
    };
}

} // namespace devserver::plantrail
