#pragma once

#include "viewmodels/vacation/vacation_list_rules.h"

#include <QtCore/QHash>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class CollapsibleSection;
class TimetrackingVacationViewModel;
class VacationListVeil;
class VacationRequestActions;

/// The managers' sub-tab: a search and the sections "Offene Anträge", "Storno-Anfragen",
/// "Genehmigte Anträge" and "Krankmeldungen". Rows are built for open sections only; a closed
/// one fills in when it opens.
class VacationManagePage final : public QWidget {
    Q_OBJECT
public:
    explicit VacationManagePage(VacationRequestActions *actions, QWidget *parent = nullptr);

    void setContext(TimetrackingVacationViewModel *vm, std::function<void()> reload,
                    std::function<void(const QString &)> onSearchChanged);
    /// A search from the route; taken over unless it is what the field already holds.
    void setSearch(const QString &text);
    QString searchText() const;
    void sync();
    const vacation_lists::ManageSections &sections() const { return _sections; }

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Section {
        CollapsibleSection *frame = nullptr;
        QLabel *error = nullptr;
        QWidget *rows = nullptr;
        QVBoxLayout *rowsLayout = nullptr;
        QLabel *empty = nullptr;
        QString title;
        bool dirty = true;
    };
    enum SectionIndex { Open, Cancellations, Approved, Sick, SectionCount };
    Section makeSection(int index, const char *objectName, const QString &title, bool expanded, QVBoxLayout *into);
    void fill(int index);
    void fillRequestRows(Section &section, const QList<vacation_lists::ManageRow> &rows, int index);
    void fillSickGroups(Section &section);
    QWidget *managerRow(const vacation_lists::ManageRow &row, int index, QWidget *parent);
    /// A new holder for a section's rows, filled while hidden and then put in the old one's place.
    void replaceRows(Section &section, QWidget *rows);
    /// Draws the rows' and the search's icons in the theme's colours.
    void paintIcons();

    VacationRequestActions *_actions;
    TimetrackingVacationViewModel *_vm = nullptr;
    std::function<void()> _reload;
    std::function<void(const QString &)> _onSearchChanged;
    QLineEdit *_search;
    QAction *_clear;
    Section _parts[SectionCount];
    vacation_lists::ManageSections _sections;
    QHash<QString, bool> _sickOpen;
    QIcon _calendarIcon, _approveIcon, _rejectIcon, _cancelIcon;
    QAction *_searchIcon = nullptr;
    VacationListVeil *_veil;
};

} // namespace palvero
