#pragma once

#include "mervane_shared/models/vacation_cancellation_request.h"
#include "mervane_shared/models/vacation_request.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

/// What the vacation request lists show, without widgets: labels, year choices, the manager's
/// search and sections, the sick-note groups and the collision hints.
namespace palvero::vacation_lists {

using mervane_shared::VacationCancellationRequest;
using mervane_shared::VacationRequest;
using mervane_shared::VacationRequestType;

/// "Urlaub", "Sonderurlaub", "Unbezahlt", "Krankmeldung".
QString typeLabel(VacationRequestType type);
/// "<start> – <end>" as dd.MM.yyyy.
QString rangeText(const VacationRequest &request);

/// The colour a status is drawn in; the view maps it onto the theme.
enum class StatusTone { amber, secondary, green, error, outline };
/// "Storno beantragt" for an approved request with a cancellation waiting, else the status's.
QString statusLabel(const VacationRequest &request);
StatusTone statusTone(const VacationRequest &request);

/// The buttons of an own request's row; sick notes have none.
struct OwnActions {
    bool requestCancellation = false;
    bool edit = false;
    bool remove = false;
};
OwnActions ownActions(const VacationRequest &request);

/// Last, this and next year, every start year of `kept` and `selected`; ascending, once each.
QList<int> yearChoices(const QList<VacationRequest> &kept, int currentYear, int selected);
/// The kept requests starting in `year`, in list order.
QList<VacationRequest> inYear(const QList<VacationRequest> &kept, int year);
/// "<empty text> für <year>" while other years hold requests, else the empty text alone.
QString ownEmptyText(const QString &emptyText, const QList<VacationRequest> &kept, int year);

/// `query` trimmed and lower-cased by the caller; the name, e-mail, reason, type label and both
/// dates (dd.MM.yyyy) are searched. An empty query matches everything.
bool matches(const VacationRequest &request, const QString &query);

/// The open and approved vacation requests of the company (the search plays no part).
QList<VacationRequest> collisionCandidates(const QList<VacationRequest> &pending,
                                           const QList<VacationRequest> &approved);
using ShareTest = std::function<bool(const QString &, const QString &)>;
/// Requests of other users that share a day with `request` and a department with its user.
QList<VacationRequest> collisionsFor(const VacationRequest &request, const QList<VacationRequest> &candidates,
                                     const ShareTest &share);
/// Distinct colleagues among the collisions.
int collisionCount(const VacationRequest &request, const QList<VacationRequest> &candidates, const ShareTest &share);

/// The candidates ordered by start, so that counting one row's collisions visits only those
/// starting by its end: the same counts as `collisionCount`, for many rows at once.
class CollisionIndex {
public:
    explicit CollisionIndex(QList<VacationRequest> candidates);
    int count(const VacationRequest &request, const ShareTest &share) const;

private:
    struct Entry {
        qint64 start;
        qint64 end;
        /// Into `_users`.
        int user;
        const VacationRequest *request;
    };
    QList<VacationRequest> _candidates;
    QList<Entry> _byStart;
    QStringList _users;
    QHash<QString, int> _userIndex;
};

/// One user's sick notes in "Manage".
struct SickGroup {
    QString userId;
    /// "<display name of the newest note> (<count>)".
    QString title;
    /// Newest start first.
    QList<VacationRequest> notes;
};
/// Grouped by user in order of first appearance, then sorted by the lower-cased name of each
/// group's first note.
QList<SickGroup> sickGroups(const QList<VacationRequest> &sickNotes);

/// A manager row: the request and, where the section shows it, its collision count.
struct ManageRow {
    VacationRequest request;
    /// -1 where no hint is shown (approved rows, other types than vacation).
    int collisions = -1;
    /// The cancellation request of a "Storno-Anfragen" row.
    std::optional<VacationCancellationRequest> cancellation;
};

/// The four sections of "Manage" after the search.
struct ManageSections {
    QList<ManageRow> open;
    QList<ManageRow> cancellations;
    QList<ManageRow> approved;
    QList<SickGroup> sick;
    /// Sick notes before the search: "Keine Krankmeldungen" rather than "Keine Treffer".
    int sickBeforeSearch = 0;
};
ManageSections manageSections(const QList<VacationRequest> &pending, const QList<VacationRequest> &approved,
                              const QList<VacationCancellationRequest> &cancellations, const QString &search,
                              const ShareTest &share);

} // namespace palvero::vacation_lists
