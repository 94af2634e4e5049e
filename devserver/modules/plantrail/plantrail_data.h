#pragma once

// The project module's tables, rows and their JSON, shared by its routes and its demo data.

#include "devserver/api_kit.h"
#include "devserver/dev_module.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace devserver::plantrail {

struct TaskRow {
    QString id;
    QString projectId;
    std::optional<QString> columnId;
    QString name;
    std::optional<QString> description;
    double sortOrder = 0;
    std::optional<QString> priority;
    std::optional<QString> assignedTo;
    std::optional<QString> startDate;
    std::optional<QString> dueDate;
    std::optional<double> estimateHours;
    QStringList tags;
};

void createSchema(Database &db);
void seed(Store &store, const DemoCompany &demo);

QString insertSpace(Database &db, const QString &companyId, const QString &name,
                    const std::optional<QString> &description);
void putSpaceMember(Database &db, const QString &spaceId, const QString &userId,
                    const QString &role);
QString insertProject(Database &db, const QString &spaceId, const QString &name,
                      const std::optional<QString> &description,
                      const std::optional<QString> &projectKey);
QString insertColumn(Database &db, const QString &spaceId, const QString &name,
                     const std::optional<QString> &description, qint64 position, bool isDone);
void insertTask(Database &db, const TaskRow &task);
void writeTask(Database &db, const TaskRow &task);
void insertEvent(Database &db, const QString &taskId, const std::optional<QString> &from,
                 const std::optional<QString> &to, const QString &userId);
QString insertDependency(Database &db, const QString &projectId, const QString &taskId,
                         const QString &dependsOn, const QString &type, qint64 lagDays);

/// The task, when it is a live (not archived) task of the project.
std::optional<TaskRow> task(Database &db, const QString &projectId, const QString &taskId);
/// The sort order after the last task of the column (none: the tasks without one).
double nextSortOrder(Database &db, const QString &projectId,
                     const std::optional<QString> &columnId);

Json spaceJson(Database &db, const QString &spaceId);
Json projectJson(Database &db, const QString &projectId);
Json columnJson(Database &db, const QString &columnId);
Json taskJson(Store &store, const TaskRow &task);
Json memberJson(Store &store, const QString &spaceId, const QString &userId);

/// Who a call is about: the company it names, and the space of the project it names.
struct ProjectScope {
    QString companyId;
    QString spaceId;
    QString projectId;
};

/// An id from the query of a read or the body of a change.
QString idOf(const ApiCall &call, const char *key);
/// The call's "company_id", once the caller is a member of it.
QString companyOf(const ApiCall &call);
void requireSpace(Database &db, const QString &companyId, const QString &spaceId);
/// The call's "space_id", a space of the company the caller is a member of (else 403).
QString spaceOf(const ApiCall &call, const QString &companyId);

/// The roles a space member may hold. The owner, admin and manager roles change the space and its
/// members; only an owner gives or takes the owner role, and a space always keeps one owner.
bool isSpaceRole(const QString &role);
bool managesSpace(const QString &role);
/// The user's role in the space; none when he is no member of it.
std::optional<QString> spaceRoleOf(Database &db, const QString &spaceId, const QString &userId);
/// The caller's role in the space; 403 when he is no member of it.
QString requireSpaceMember(const ApiCall &call, const QString &spaceId);
/// The caller's role in the space; 403 unless it is one that changes the space.
QString requireSpaceManager(const ApiCall &call, const QString &spaceId);
/// The project's space, when the project belongs to the company.
QString spaceOfProject(Database &db, const QString &companyId, const QString &projectId);
/// The call's project, in a space the caller is a member of (else 403).
ProjectScope projectOf(const ApiCall &call);
/// The call's "task_id", a live task of the project.
TaskRow liveTask(const ApiCall &call, const ProjectScope &scope);

/// Comments, tags, subtasks and attachments of tasks.
void createContentSchema(Database &db);
/// Needs the seeded tasks; finds them by name.
void seedContent(Store &store, const DemoCompany &demo);
std::vector<DevRoute> contentRoutes();

} // namespace devserver::plantrail
