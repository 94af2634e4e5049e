#pragma once

#include "mervane_shared/models/vacation_request.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class Clock;
class TimetrackingVacationViewModel;
class VacationListVeil;
class VacationRequestActions;

/// One of the user's own lists below a request form, showing the requests of the selected
/// year. Both own lists follow one year: choosing one here emits `yearChosen`, and the tab
/// sets it on both.
class VacationOwnList final : public QWidget {
    Q_OBJECT
public:
    using Filter = bool (*)(const mervane_shared::VacationRequest &);
    VacationOwnList(const QString &objectName, const QString &title, const QString &emptyText, Filter filter,
                    VacationRequestActions *actions, QWidget *parent = nullptr);

    void setContext(TimetrackingVacationViewModel *vm, const Clock *clock, std::function<void()> reload);
    int selectedYear() const { return _year; }
    void setSelectedYear(int year);
    void sync();

Q_SIGNALS:
    void yearChosen(int year);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// The rows keep their column widths; a narrow list scrolls sideways instead.
    void fitTable();

    QString _emptyText;
    Filter _filter;
    VacationRequestActions *_actions;
    TimetrackingVacationViewModel *_vm = nullptr;
    const Clock *_clock = nullptr;
    std::function<void()> _reload;
    int _year = 0;
    QComboBox *_years;
    QToolButton *_reloadButton;
    QLabel *_error;
    QScrollArea *_table;
    QWidget *_tableContent;
    QWidget *_columnHeader;
    QWidget *_rowsHolder;
    QVBoxLayout *_rows;
    QLabel *_empty;
    VacationListVeil *_veil;
};

} // namespace palvero
