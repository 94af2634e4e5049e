#pragma once

#include "api/plantrail/plantrail_map.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStringListModel;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class PlantrailViewModel;
class Spinner;

/// Who belongs to the selected space, with which role: add company users, change roles, remove
/// members. Rebuilds whenever the view model notifies; loads once after its first build.
class PlantrailMembersDialog final : public QDialog {
    Q_OBJECT
public:
    PlantrailMembersDialog(EngineContext &context, PlantrailViewModel &viewModel, int height,
                           QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    QComboBox *roleField() const { return _role; }
    QPushButton *addButton() const { return _add; }
    /// The candidates offered for the current search text.
    const PlantrailMaps &candidates() const { return _candidates; }
    /// A candidate chosen from the offer, as a click on it.
    void chooseCandidate(int index);
    /// A member row's role box, as a choice.
    void chooseMemberRole(const QString &userId, const QString &role);
    /// A member row's delete button, as a press.
    void removeMember(const QString &userId, const QString &email);

    void sync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void offerAllCandidates();
    void showMemberRole(const QString &userId);
    void searchEdited();
    QCoro::Task<> load();
    QCoro::Task<> add();
    QCoro::Task<> changeRole(QString userId, QString role);
    QCoro::Task<> remove(QString userId, QString email);
    void rebuildMembers();

    EngineContext &_context;
    PlantrailViewModel &_viewModel;
    QString _roleForAdding = QStringLiteral("viewer");
    std::optional<PlantrailMap> _chosen;
    bool _loaded = false;
    bool _settingText = false;
    PlantrailMaps _candidates;
    std::optional<PlantrailMaps> _builtMembers;

    QProgressBar *_progress;
    QLabel *_error;
    QLineEdit *_search;
    QStringListModel *_candidateModel;
    QCompleter *_completer;
    QComboBox *_role;
    QPushButton *_add;
    QToolButton *_refresh;
    Spinner *_spinner;
    QLabel *_empty;
    QWidget *_memberList;
    QVBoxLayout *_memberRows;
};

namespace plantrail_dialogs {
/// Opens the members of the selected space; nothing without one.
QCoro::Task<> manageMembers(QWidget *anchor, EngineContext &context, PlantrailViewModel &viewModel);
} // namespace plantrail_dialogs

} // namespace palvero
