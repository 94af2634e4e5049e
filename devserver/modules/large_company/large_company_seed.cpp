// Registers --seed-size and seeds the company of real size after every other module's seed, so
// that the accounting's tables, series and posting rules stand ready for it.

#include "devserver/modules/large_company/large_company.h"

#include "devserver/dev_module.h"
#include "devserver/sql.h"
#include "devserver/store.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace devserver::large_company {

// Turns the size given on the command line into a second company beside the demo one. configure
// keeps the chosen figures in requestedSize, and seed does nothing if they are unset. Otherwise
// one SeedRandom and one date pass through the steps in a fixed order: people first, as their ids
// go into the rows of the rest, then time, appointments, tasks, messages and the books. Because
// the steps share the generator, adding or moving a draw changes the ids and values that come
// after it.
QString SeedRandom::id()
{
    const std::uint64_t high = _engine(), low = _engine();
    char text[37];
    // The 4 sets the UUID's version; 14 bits or-ed with 0x8000 set the variant, so the fourth
    // group starts with 8, 9, a or b. That leaves 122 random bits. 32 digits, 4 hyphens and the
    // closing zero fill the 37 bytes exactly.
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", unsigned(high >> 32), unsigned((high >> 16) & 0xffff),
                  unsigned(high & 0xfff), unsigned(0x8000 | ((low >> 48) & 0x3fff)),
                  static_cast<unsigned long long>(low & 0xffffffffffffULL));
    return QString::fromLatin1(text);
}

namespace {

// Fixed, so the generator gives the same sequence in each run. Dates are still counted from the
// current day, so rows made on different days differ in them.
constexpr std::uint64_t kSeed = 20240611;

// Values are matched to Figures by position alone. A field added in the middle there shifts the
// later numbers here without an error, as they are all int.
constexpr Figures kLarge{25,     3,    60000, 1200,  250,  12,    60, 3000, 500, 10000,
                         2000,   6000, 1500,  8000,  12000, 40,   60, 100000, 10000};

// Divides by ten with a floor of 1, because later steps take remainders by the number of spaces or
// tasks and draw from those lists: 12 spaces become 1, 3000 tasks become 300.
Figures tenthOf(const Figures &large)
{
    const auto tenth = [](int n) { return std::max(1, n / 10); };
    Figures small = large;
    // The copy is changed through pointers to its fields, so a new field in Figures must be listed
    // here too or the small size keeps the large value. members has a lower limit of its own: 25 /
    // 10 would be 2, and 3 are kept.
    for (int *figure : {&small.timeEntries, &small.appointments, &small.vacationRequests, &small.spaces, &small.projects,
                        &small.tasks, &small.boardTasks, &small.comments, &small.subtasks, &small.invoices,
                        &small.purchases, &small.payments, &small.bankTransactions, &small.fixedAssets,
                        &small.conversations, &small.messages, &small.longConversationMessages, &small.departments})
        *figure = tenth(*figure);
    // The owner and a member sign in; a third makes a team.
    small.members = std::max(3, tenth(large.members));
    return small;
}

/// The size --seed-size asked for; none seeds the demo company alone.
std::optional<Figures> &requestedSize()
{
    // A static inside the function is built on first use, so it is ready whoever calls first.
    // configure writes through the returned reference and seed reads it.
    static std::optional<Figures> size;
    return size;
}

const QCommandLineOption kSizeOption(QStringLiteral("seed-size"),
                                     QStringLiteral("Also seed a company of real size into a new data folder: "
                                                    "\"large\" or \"small\" (a tenth of it)."),
                                     QStringLiteral("size"));

void configure(const QCommandLineParser &parser)
{
    // Without the option the size stays unset and seed returns at once. The two lowercase words
    // are accepted; another value, even an empty one, throws instead of quietly seeding the demo
    // company alone.
    if (!parser.isSet(kSizeOption))
        return;
    const QString size = parser.value(kSizeOption);
    if (size == QLatin1String("large"))
        requestedSize() = kLarge;
    else if (size == QLatin1String("small"))
        requestedSize() = tenthOf(kLarge);
    else
        throw std::invalid_argument("--seed-size takes \"large\" or \"small\"");
}

// seedPeople walks the 25 first names in steps of 1 and the 25 last names in steps of 7. As 7 and
// 25 share no factor, the last names are used up before one repeats: member 2 gets index 14 and is
// Mia Neumann. Changing the length of a list can undo that.
constexpr const char *kFirstNames[] = {"Lena",  "Jonas", "Mia",   "Felix", "Hannah", "Paul",  "Emma",
                                       "Lukas", "Sofia", "Ben",   "Lea",   "Noah",   "Marie", "Elias",
                                       "Clara", "Finn",  "Ida",   "Leon",  "Greta",  "Emil",  "Frieda",
                                       "Karl",  "Ella",  "Moritz", "Nele"};
constexpr const char *kLastNames[] = {"Schmidt", "Müller",  "Schneider", "Fischer", "Weber",  "Meyer",  "Wagner",
                                      "Becker",  "Schulz",  "Hoffmann",  "Koch",    "Richter", "Klein", "Wolf",
                                      "Neumann", "Schwarz", "Braun",     "Zimmermann", "Krüger", "Hartmann", "Lange",
                                      "Werner",  "Krause",  "Lehmann",   "Köhler"};

QString dayText(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

QString timeText(const QDateTime &time)
{
    return utcText(time);
}

// QDateTime stops at milliseconds, so it formats the whole seconds and the six digits after the
// point are added by hand: 1500000250 gives 1970-01-01T00:25:00.000250Z. The padding keeps the
// width fixed, so texts sort as times, which MAX(created_at) in seedMessenger relies on. micros
// must not be negative, as the remainder would bring its own sign.
QString microsText(qint64 micros)
{
    const QDateTime second = QDateTime::fromMSecsSinceEpoch((micros / 1'000'000) * 1000, Qt::UTC);
    return second.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(micros % 1'000'000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

/// The company, its members (all with the demo accounts' password) and its departments.
People seedPeople(Store &store, const Figures &figures, SeedRandom &random, const QString &passwordHash)
{
    Database &db = store.db();
    People people{random.id(), {}, {}};
    db.prepare("INSERT INTO companies (id, name, address, email, phone, tax_id, vat_id, country_id) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, 49)")
        .bind(1, people.companyId)
        .bind(2, QString::fromLatin1(kCompanyName))
        .bind(3, QStringLiteral("Hafenstraße 40, 28217 Bremen"))
        .bind(4, QStringLiteral("buero@nordwerk.palvero.example"))
        .bind(5, QStringLiteral("+49 421 555010"))
        .bind(6, QStringLiteral("60/145/09876"))
        .bind(7, QStringLiteral("DE298765432"))
        .run();
    const QString seededAt = nowText();
    Statement user = db.prepare("INSERT INTO users (id, email, password_hash, firstname, lastname, note, "
                                "onboarding_completed_at) VALUES (?, ?, ?, ?, ?, NULL, ?)");
    Statement membership = db.prepare("INSERT INTO memberships (company_id, user_id, role, is_default, position, note) "
                                      "VALUES (?, ?, ?, 1, ?, NULL)");
    for (int i = 0; i < figures.members; ++i) {
        const QString id = random.id();
        const QString first = QString::fromUtf8(kFirstNames[i % std::size(kFirstNames)]);
        const QString last = QString::fromUtf8(kLastNames[(i * 7) % std::size(kLastNames)]);
        QString email;
        // The first two get the fixed addresses from the header, which can be used to sign in
        // without looking them up; the others are numbered, so member 7 has mitarbeiter07 and no
        // address repeats.
        if (i == 0)
            email = QString::fromLatin1(kOwnerEmail);
        else if (i == 1)
            email = QString::fromLatin1(kMemberEmail);
        else
            email = QStringLiteral("mitarbeiter%1@nordwerk.palvero.example").arg(i, 2, 10, QLatin1Char('0'));
        user.bind(1, id).bind(2, email).bind(3, passwordHash);
        user.bind(4, i == 0 ? QStringLiteral("Katrin") : first).bind(5, i == 0 ? QStringLiteral("Albers") : last);
        user.bind(6, seededAt).runAgainLater();
        membership.bind(1, people.companyId).bind(2, id);
        // Index 0 owns the company, 1 and 2 are admins, the rest users. seedPlantrail uses the
        // same limits for the roles in its spaces, so change both together.
        membership.bind(3, QString::fromLatin1(i == 0 ? "owner" : i < 3 ? "admin" : "user")).bind(4, qint64(i)).runAgainLater();
        people.memberIds.append(id);
    }
    // Needs at least one member, as first() on an empty list is not allowed.
    people.ownerId = people.memberIds.first();

    static const char *const departments[] = {"Montage", "Planung", "Verwaltung"};
    const QString locationId = random.id();
    db.prepare("INSERT INTO company_locations (id, company_id, name, address, postal_code, city, active, version, position) "
               "VALUES (?, ?, 'Zentrale', 'Hafenstraße 40', '28217', 'Bremen', 1, 1, 0)")
        .bind(1, locationId)
        .bind(2, people.companyId)
        .run();
    // A department is written to two tables, under a different id in each, and its people go into
    // both member lists, so the organisation and the time tracking show the same teams.
    for (int d = 0; d < figures.departments; ++d) {
        const QString name = QString::fromUtf8(departments[d % 3]);
        const QString organisationId = random.id(), timeId = random.id();
        db.prepare("INSERT INTO company_departments (id, company_id, location_id, name, version, position) "
                   "VALUES (?, ?, ?, ?, 1, ?)")
            .bind(1, organisationId).bind(2, people.companyId).bind(3, locationId).bind(4, name).bind(5, qint64(d)).run();
        db.prepare("INSERT INTO timetracking_departments (id, company_id, name, version) VALUES (?, ?, ?, 1)")
            .bind(1, timeId).bind(2, people.companyId).bind(3, name).run();
        // Members are dealt out in turn: with 3 departments and 25 members, department 1 gets 1,
        // 4, 7 and so on up to 22. Each member lands in exactly one department.
        for (int m = d; m < figures.members; m += figures.departments) {
            db.prepare("INSERT INTO company_department_members (department_id, user_id, position) VALUES (?, ?, ?)")
                .bind(1, organisationId).bind(2, people.memberIds.at(m)).bind(3, qint64(m)).run();
            db.prepare("INSERT INTO timetracking_department_members (department_id, user_id) VALUES (?, ?)")
                .bind(1, timeId).bind(2, people.memberIds.at(m)).run();
        }
    }
    return people;
}

// Keeps a project's tasks with it, so that a time entry draws a task belonging to the project it
// names.
struct TimeProject {
    QString id;
    QStringList taskIds;
};

/// Time entries over three years, on working days, each member's day in one to three blocks.
void seedTime(Store &store, const People &people, const Figures &figures, SeedRandom &random, const QDate &today)
{
    Database &db = store.db();
    QList<TimeProject> projects;
    for (int p = 0; p < 12; ++p) {
        TimeProject project{random.id(), {}};
        db.prepare("INSERT INTO projects (id, company_id, name) VALUES (?, ?, ?)")
            .bind(1, project.id).bind(2, people.companyId).bind(3, QStringLiteral("Bauvorhaben %1").arg(101 + p)).run();
        for (const char *task : {"Planung", "Ausführung", "Abnahme"}) {
            project.taskIds.append(random.id());
            db.prepare("INSERT INTO project_tasks (id, company_id, project_id, name) VALUES (?, ?, ?, ?)")
                .bind(1, project.taskIds.last()).bind(2, people.companyId).bind(3, project.id)
                .bind(4, QString::fromUtf8(task)).run();
        }
        projects.append(project);
    }
    Statement insert = db.prepare("INSERT INTO time_entries (id, user_id, company_id, project_id, task_id, description, "
                                  "billable, start, \"end\", updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDate first = today.addYears(-3);
    int workdays = 0;
    // Adds 1 for Monday to Friday and 0 for the weekend. Range and weekday rule must match the
    // writing loop below, or the share per day would be wrong.
    for (QDate day = first; day < today; day = day.addDays(1))
        workdays += day.dayOfWeek() <= 5;
    // Spread evenly over members and working days.
    const double perMemberDay = double(figures.timeEntries) / (double(workdays) * figures.members);
    int written = 0;
    // owed carries the fraction on from member to member and day to day. At 2.5 entries per member
    // and day, the first member gets 2 and leaves 0.5, the second then has 3.0 and gets 3.
    // Rounding each day by itself would drift far from the wanted total.
    double owed = 0;
    for (QDate day = first; day < today && written < figures.timeEntries; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        for (const QString &member : people.memberIds) {
            owed += perMemberDay;
            for (; owed >= 1 && written < figures.timeEntries; owed -= 1, ++written) {
                const TimeProject &project = random.any(projects);
                // Starts on a quarter hour between 07:00 and 15:45 and lasts 30 minutes to 4
                // hours, so the latest end is 19:45 and no entry crosses midnight.
                const QDateTime start(day, QTime(7 + random.between(0, 8), random.between(0, 3) * 15), Qt::UTC);
                const QDateTime end = start.addSecs(60 * 15 * random.between(2, 16));
                insert.bind(1, random.id()).bind(2, member).bind(3, people.companyId).bind(4, project.id);
                insert.bind(5, random.any(project.taskIds)).bind(6, QStringLiteral("Arbeiten vor Ort"));
                insert.bind(7, qint64(random.chance(80))).bind(8, timeText(start)).bind(9, timeText(end));
                insert.bind(10, timeText(end)).runAgainLater();
            }
        }
    }
    // What rounding left, on the last working day.
    for (; written < figures.timeEntries; ++written) {
        // Adding a fraction thousands of times can end just below a whole entry. What is missing
        // goes to the owner, on the day before today at 06:00, earlier than the drawn entries
        // start.
        const QDateTime start(today.addDays(-1), QTime(6, 0), Qt::UTC);
        insert.bind(1, random.id()).bind(2, people.ownerId).bind(3, people.companyId).bind(4, projects[0].id);
        insert.bind(5, projects[0].taskIds[0]).bind(6, QStringLiteral("Nacharbeit")).bind(7, qint64(1));
        insert.bind(8, timeText(start)).bind(9, timeText(start.addSecs(1800))).bind(10, timeText(start)).runAgainLater();
    }
}

void seedAppointmentsAndVacation(Store &store, const People &people, const Figures &figures, SeedRandom &random,
                                 const QDate &today)
{
    Database &db = store.db();
    Statement appointment = db.prepare(
        "INSERT INTO appointments (id, group_id, department_id, company_id, user_id, created_by, start, \"end\", "
        "project_id, task_id, title, notes, gps_location_id, location_required, status, booked_time_entry_id, "
        "booked_at, cancelled_at, created_at, updated_at, series_id) VALUES (?, NULL, NULL, ?, ?, ?, ?, ?, NULL, NULL, "
        "?, NULL, NULL, 0, ?, NULL, NULL, ?, ?, ?, NULL)");
    const QString created = nowText();
    for (int i = 0; i < figures.appointments; ++i) {
        // A year back to a quarter ahead.
        const QDate day = today.addDays(random.between(-365, 90));
        const QDateTime start(day, QTime(7 + random.between(0, 9), 0), Qt::UTC);
        const bool past = day < today;
        appointment.bind(1, random.id()).bind(2, people.companyId).bind(3, random.any(people.memberIds));
        appointment.bind(4, people.ownerId).bind(5, timeText(start)).bind(6, timeText(start.addSecs(3600 * random.between(1, 4))));
        appointment.bind(7, QStringLiteral("Termin Baustelle %1").arg(i + 1));
        appointment.bind(8, QString::fromLatin1(past && random.chance(10) ? "cancelled" : "planned"));
        appointment.bind(9, past && random.chance(10) ? std::optional<QString>(created) : std::nullopt);
        appointment.bind(10, created).bind(11, created).runAgainLater();
    }
    Statement request = db.prepare(
        "INSERT INTO vacation_requests (id, company_id, user_id, created_by, start_date, end_date, type, reason, status, "
        "decision_by, decision_at, decision_note, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, "
        "NULL, ?, ?)");
    for (int i = 0; i < figures.vacationRequests; ++i) {
        // Members take turns, so 250 requests over 25 members make 10 for each.
        const QString member = people.memberIds.at(i % people.memberIds.size());
        QDate start = today.addDays(random.between(-700, 150));
        // A start on a weekend moves on to Monday. The end is counted in calendar days from there
        // and may itself fall on a weekend.
        while (start.dayOfWeek() > 5)
            start = start.addDays(1);
        const QDate end = start.addDays(random.between(0, 9));
        const bool future = start > today;
        // Pending is left to requests still ahead. Of those, 40 percent are pending and a tenth of
        // the remaining 60 is rejected, which makes about 6 percent rejected and 54 approved.
        // Requests that have begun are approved or rejected at 9 to 1.
        const char *status = future && random.chance(40) ? "pending" : random.chance(10) ? "rejected" : "approved";
        const bool decided = QLatin1String(status) != QLatin1String("pending");
        request.bind(1, random.id()).bind(2, people.companyId).bind(3, member).bind(4, member);
        request.bind(5, dayText(start)).bind(6, dayText(end));
        request.bind(7, QString::fromLatin1(random.chance(85) ? "vacation" : "specialLeave"));
        request.bind(8, QString::fromLatin1(status));
        // Decider and time of decision are set together or both left null, so a pending request
        // shows no decision.
        request.bind(9, decided ? std::optional<QString>(people.ownerId) : std::nullopt);
        request.bind(10, decided ? std::optional<QString>(created) : std::nullopt);
        request.bind(11, created).bind(12, created).runAgainLater();
    }
    for (const QString &member : people.memberIds) {
        // The current year and the two before it cover the oldest request, which starts at most
        // 700 days back: from 2024-01-01 that is 2022-01-31.
        for (int year = today.year() - 2; year <= today.year(); ++year)
            db.prepare("INSERT INTO vacation_allowances (id, company_id, user_id, year, allowance_days, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, 30, ?, ?)")
                .bind(1, random.id()).bind(2, people.companyId).bind(3, member).bind(4, qint64(year))
                .bind(5, created).bind(6, created).run();
    }
}

/// Spaces with their columns and members, projects, tasks (one project carries a board of
/// its own size), comments and subtasks.
void seedPlantrail(Store &store, const People &people, const Figures &figures, SeedRandom &random, const QDate &today)
{
    Database &db = store.db();
    const QString created = nowText();
    struct Space {
        QString id;
        QStringList columns;
    };
    QList<Space> spaces;
    for (int s = 0; s < figures.spaces; ++s) {
        Space space{random.id(), {}};
        db.prepare("INSERT INTO plantrail_spaces (id, company_id, name, description, created_at) VALUES (?, ?, ?, NULL, ?)")
            .bind(1, space.id).bind(2, people.companyId).bind(3, QStringLiteral("Bereich %1").arg(s + 1)).bind(4, created).run();
        // Columns count from 0, and the one at position 3, the last of the four, is marked done.
        // Adding a column means changing that 3 as well.
        int position = 0;
        for (const char *column : {"Offen", "In Arbeit", "Prüfung", "Erledigt"}) {
            space.columns.append(random.id());
            db.prepare("INSERT INTO plantrail_columns (id, space_id, name, description, position, is_done) "
                       "VALUES (?, ?, ?, NULL, ?, ?)")
                .bind(1, space.columns.last()).bind(2, space.id).bind(3, QString::fromUtf8(column))
                .bind(4, qint64(position)).bind(5, qint64(position == 3)).run();
            ++position;
        }
        // From member 3 on, membership rotates with the space: space 0 takes 3, 6, 9 and so on,
        // space 1 takes 5, 8, 11. So these members are each in every third space.
        for (int m = 0; m < people.memberIds.size(); ++m) {
            // The owner and admins everywhere, the others in some spaces.
            if (m >= 3 && (m + s) % 3 != 0)
                continue;
            db.prepare("INSERT INTO plantrail_space_members (space_id, user_id, role, created_at) VALUES (?, ?, ?, ?)")
                .bind(1, space.id).bind(2, people.memberIds.at(m))
                .bind(3, QString::fromLatin1(m == 0 ? "owner" : m < 3 ? "admin" : "member")).bind(4, created).run();
        }
        spaces.append(space);
    }
    // space points into the spaces list, so that list must not grow or reallocate while projects
    // are in use. It is filled completely before the first project is made.
    struct Project {
        QString id;
        const Space *space;
    };
    QList<Project> projects;
    for (int p = 0; p < figures.projects; ++p) {
        const Space &space = spaces.at(p % spaces.size());
        projects.append({random.id(), &space});
        db.prepare("INSERT INTO plantrail_projects (id, space_id, name, description, project_key, created_at) "
                   "VALUES (?, ?, ?, NULL, ?, ?)")
            .bind(1, projects.last().id).bind(2, space.id).bind(3, QStringLiteral("Projekt %1").arg(p + 1))
            .bind(4, QStringLiteral("P%1").arg(p + 1)).bind(5, created).run();
    }
    Statement task = db.prepare(
        "INSERT INTO plantrail_tasks (id, project_id, column_id, name, description, sort_order, priority, assigned_to, "
        "start_date, due_date, estimate_hours, tags, archived, created_at, updated_at) VALUES (?, ?, ?, ?, NULL, ?, ?, "
        "?, ?, ?, ?, '[]', 0, ?, ?)");
    static const char *const priorities[] = {"low", "medium", "high", "urgent"};
    QStringList taskIds;
    for (int t = 0; t < figures.tasks; ++t) {
        // The first project holds the big board; the others share the rest.
        const int others = std::max(1, int(projects.size()) - 1);
        // With 500 board tasks and 60 projects, tasks 0 to 499 go to the first project and tasks
        // 500 to 2999 go round the other 59, about 42 each. A single project takes all of them,
        // since index 1 would be out of range.
        const Project &project = t < figures.boardTasks || projects.size() == 1
                                     ? projects.first()
                                     : projects.at(1 + (t - figures.boardTasks) % others);
        const QDate start = today.addDays(random.between(-200, 60));
        taskIds.append(random.id());
        // The column comes from the project's own space; one from another space would put the task
        // on a board it does not belong to.
        task.bind(1, taskIds.last()).bind(2, project.id).bind(3, random.any(project.space->columns));
        task.bind(4, QStringLiteral("Aufgabe %1").arg(t + 1)).bindReal(5, double(t + 1));
        task.bind(6, QString::fromLatin1(priorities[random.between(0, 3)])).bind(7, random.any(people.memberIds));
        task.bind(8, dayText(start)).bind(9, dayText(start.addDays(random.between(1, 20))));
        task.bindReal(10, double(random.between(1, 40))).bind(11, created).bind(12, created).runAgainLater();
    }
    Statement comment = db.prepare("INSERT INTO plantrail_task_comments (id, task_id, user_id, body, mention_user_ids, "
                                   "created_at) VALUES (?, ?, ?, ?, '[]', ?)");
    // Comments are 1700 seconds apart, from 08:00 on the day 200 days ago. 10000 of them span just
    // under 197 days and end about three days before today; a much larger figure would run into
    // the future.
    const QDateTime commentsFrom = QDateTime(today.addDays(-200), QTime(8, 0), Qt::UTC);
    for (int c = 0; c < figures.comments; ++c) {
        comment.bind(1, random.id()).bind(2, random.any(taskIds)).bind(3, random.any(people.memberIds));
        comment.bind(4, QStringLiteral("Stand geprüft, weiter wie besprochen (%1).").arg(c + 1));
        comment.bind(5, timeText(commentsFrom.addSecs(qint64(c) * 1700))).runAgainLater();
    }
    Statement subtask = db.prepare("INSERT INTO plantrail_subtasks (id, task_id, name, is_done, position, created_at, "
                                   "updated_at, completed_at, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)");
    for (int s = 0; s < figures.subtasks; ++s) {
        // One draw decides both is_done and completed_at, so a done subtask has a completion time
        // and an open one has none.
        const bool done = random.chance(40);
        // Steps of three through the tasks: with 3000 of them, subtasks 0 to 999 go to tasks 0, 3,
        // 6 up to 2997, and subtask 1000 starts again at 0. The remainder needs at least one task.
        subtask.bind(1, random.id()).bind(2, taskIds.at((s * 3) % taskIds.size()));
        subtask.bind(3, QStringLiteral("Teilschritt %1").arg(s + 1)).bind(4, qint64(done)).bind(5, qint64(s / taskIds.size()));
        subtask.bind(6, created).bind(7, created).bind(8, done ? std::optional<QString>(created) : std::nullopt).runAgainLater();
    }
}

/// Conversations of two to many members; the first one holds the long history.
void seedMessenger(Store &store, const People &people, const Figures &figures, SeedRandom &random, const QDate &today)
{
    Database &db = store.db();
    struct Conversation {
        QString id;
        QStringList members;
    };
    QList<Conversation> conversations;
    for (int c = 0; c < figures.conversations; ++c) {
        Conversation conversation{random.id(), {}};
        const bool group = c == 0 || c % 3 == 0;
        if (group) {
            // Conversation 0 holds everyone. Another group has the first two members and those
            // where m + c is divisible by 4: c = 3 adds 5, 9, 13 and so on.
            for (int m = 0; m < people.memberIds.size(); ++m)
                if (c == 0 || m < 2 || (m + c) % 4 == 0)
                    conversation.members.append(people.memberIds.at(m));
        } else {
            // One side is member 0 or 1, the other has index 2 or higher, so the two always
            // differ. With 25 members, c = 5 joins 1 and 7. At least three members are needed,
            // which tenthOf ensures for the small size.
            conversation.members = {people.memberIds.at(c % 2),
                                    people.memberIds.at(2 + c % std::max<qsizetype>(1, people.memberIds.size() - 2))};
        }
        db.prepare("INSERT INTO messenger_conversations (id, company_id, type, title, updated_at) VALUES (?, ?, ?, ?, ?)")
            .bind(1, conversation.id).bind(2, people.companyId)
            .bind(3, QString::fromLatin1(group ? "group" : "direct"))
            .bind(4, group ? std::optional<QString>(c == 0 ? QStringLiteral("Alle") : QStringLiteral("Team %1").arg(c))
                           : std::nullopt)
            .bind(5, nowText()).run();
        for (const QString &member : conversation.members)
            db.prepare("INSERT INTO messenger_participants (conversation_id, user_id, last_read_seq) VALUES (?, ?, 0)")
                .bind(1, conversation.id).bind(2, member).run();
        conversations.append(conversation);
    }
    Statement message = db.prepare("INSERT INTO messenger_messages (id, conversation_id, from_user_id, body, body_json, "
                                   "attachments_json, created_us, created_at) VALUES (?, ?, ?, ?, NULL, '[]', ?, ?)");
    // One message after the other, the newest a little before now; later than any demo message.
    qint64 micros = QDateTime(today.addDays(-365), QTime(6, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    // Dividing by one more than the number of messages leaves the last one about a step before
    // now. 100000 messages over the year are a little over five minutes apart. Rounding down keeps
    // the times behind the clock.
    const qint64 step = (QDateTime::currentMSecsSinceEpoch() * 1000 - micros) / (figures.messages + 1);
    const int others = std::max(1, int(conversations.size()) - 1);
    for (int m = 0; m < figures.messages; ++m) {
        micros += step;
        // Time runs with m, so the long history of conversation 0 is the oldest part: 10000 of
        // 100000 messages fill the first tenth of the span. The rest go round the others; with 60
        // conversations, message 10000 lands at index 1 + 10000 % 59 = 30.
        const Conversation &conversation = m < figures.longConversationMessages || conversations.size() == 1
                                               ? conversations.first()
                                               : conversations.at(1 + m % others);
        message.bind(1, random.id()).bind(2, conversation.id).bind(3, random.any(conversation.members));
        message.bind(4, QStringLiteral("Nachricht %1").arg(m + 1)).bind(5, micros).bind(6, microsText(micros)).runAgainLater();
    }
    // Has to follow the inserts: a conversation takes the time of its newest message. One without
    // messages keeps its old time, as COALESCE falls back to it.
    db.exec("UPDATE messenger_conversations SET updated_at = COALESCE((SELECT MAX(created_at) FROM messenger_messages m "
            "WHERE m.conversation_id = messenger_conversations.id), updated_at)");
    // Sets the read mark to the newest message, so members do not start with thousands unread; it
    // is 0 where there is no message.
    db.exec("UPDATE messenger_participants SET last_read_seq = COALESCE((SELECT MAX(seq) FROM messenger_messages m "
            "WHERE m.conversation_id = messenger_participants.conversation_id), 0)");
}

void seed(Store &store, const DemoCompany &)
{
    const std::optional<Figures> &figures = requestedSize();
    if (!figures)
        return;
    QElapsedTimer clock;
    clock.start();
    // The hash is copied from the demo owner as it stands, so the demo accounts must be seeded
    // first. Without that owner, seeding stops with an error before a row of the new company is
    // written.
    auto hash = store.db().prepare("SELECT password_hash FROM users WHERE email = ?");
    hash.bind(1, QString::fromLatin1(Store::kOwnerEmail));
    if (!hash.step())
        throw SqlError("the demo owner is missing");
    SeedRandom random(kSeed);
    // Read once and handed on, so the steps count from the same day even if the run crosses
    // midnight.
    const QDate today = QDate::currentDate();
    const People people = seedPeople(store, *figures, random, hash.text(0));
    seedTime(store, people, *figures, random, today);
    seedAppointmentsAndVacation(store, people, *figures, random, today);
    seedPlantrail(store, people, *figures, random, today);
    seedMessenger(store, people, *figures, random, today);
    seedBooks(store, people, *figures, random, today);
    std::printf("seeded %s in %.1f s\n", kCompanyName, double(clock.elapsed()) / 1000.0);
}

// Named to seed after every module, whose tables and series it uses.
const bool registered = registerDevOptions({{kSizeOption}, &configure}) &&
                        registerDevModule({"zz_large_company", nullptr, &seed, {}});

} // namespace

} // namespace devserver::large_company
