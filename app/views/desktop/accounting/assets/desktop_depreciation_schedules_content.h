#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace palvero {

class DepreciationScheduleState;
class EngineContext;

/// One month of the backend's depreciation schedule with the month's total. Widgets:
/// "depreciationSchedulesMonth", "...PickButton", "...IncludeInactive", "...RefreshButton",
/// "...Total", "...Error", "...Loading", "...Table" (prefix "depreciationSchedules").
class DesktopDepreciationSchedulesContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    DesktopDepreciationSchedulesContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    ~DesktopDepreciationSchedulesContent() override;

    bool embedded() const { return _embedded; }
    DepreciationScheduleState &state() const { return *_state; }

private:
    void refresh();
    void fillRows();

    EngineContext &_context;
    bool _embedded;
    DepreciationScheduleState *_state;
    QLabel *_month;
    QPushButton *_pick;
    QCheckBox *_includeInactive;
    QPushButton *_refresh;
    QLabel *_total;
    QLabel *_error;
    QStackedWidget *_body;
    QStandardItemModel *_model;
};

} // namespace palvero
