#pragma once

#include "mervane_shared/models/company_role.h"
#include "mervane_shared/models/user.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>

#include <optional>

namespace palvero {

class LocalizationScope;
class SessionState;

namespace dashboard {
/// First and last name, each only when not blank after trimming, joined by one blank.
QString joinedName(const mervane_shared::User &user);
} // namespace dashboard

/// The members tile's list: the selected company's members other than the signed-in user, in
/// one section per presence group (online, away, dnd, unknown, offline; empty groups have
/// none), each sorted by last name, then first name.
///
/// A tree: the sections are the top-level rows, their members the children. It follows the
/// session, the presence and the language with row inserts, removals and data changes, never a
/// reset, so a view over it keeps its scroll position and its expanded sections.
class MembersPresenceModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        /// The presence group's name ("online" ... "offline"), on sections and on members.
        GroupRole = Qt::UserRole + 1,
        /// Members: the id, empty when there is none.
        MemberIdRole,
        /// Members: the trimmed e-mail, empty when blank.
        EmailRole,
        /// Members: the role pill's text ("Owner", "Admin"), empty for other roles.
        RolePillRole,
    };

    MembersPresenceModel(SessionState &session, DashboardPresenceViewModel &presence,
                         LocalizationScope &l10n, QObject *parent = nullptr);

    qsizetype memberCount() const { return _memberCount; }
    /// Members with that role in the selected company; members without a role count nowhere.
    qsizetype roleCount(mervane_shared::CompanyRole role) const;
    bool isPresenceLoading() const;

    static QString groupName(DashboardPresenceState group);
    static bool isSection(const QModelIndex &index)
    {
        return index.isValid() && !index.parent().isValid();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    /// After every update, also one that changed no row: the counts may have changed.
    void refreshed();

private:
    struct Member {
        QString id;
        /// None when the member has neither names nor an e-mail.
        std::optional<QString> name;
        QString email;
        std::optional<mervane_shared::CompanyRole> role;
        bool operator==(const Member &) const = default;
    };
    struct Section {
        DashboardPresenceState group;
        QList<Member> members;
    };

    void refresh();
    void updateMembers(int sectionRow, const QList<Member> &members);
    void relabel();
    const Member *memberAt(const QModelIndex &index) const;

    SessionState &_session;
    DashboardPresenceViewModel &_presence;
    LocalizationScope &_l10n;
    QList<Section> _sections;
    qsizetype _memberCount = 0;
    qsizetype _owners = 0;
    qsizetype _admins = 0;
    qsizetype _users = 0;
};

} // namespace palvero
