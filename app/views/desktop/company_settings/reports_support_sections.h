#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QScrollArea>

class QPushButton;

namespace palvero {

class CompanySettingsViewModel;
class EngineContext;
class ToggleSwitch;

/// "Reports & Analytics": the report switches, off and disabled until something produces
/// reports.
class ReportsAnalyticsSection final : public QScrollArea {
    Q_OBJECT
public:
    ReportsAnalyticsSection(EngineContext &context, QWidget *parent = nullptr);

    void retranslate();

private:
    EngineContext &_context;
    QList<std::pair<QWidget *, const char *>> _texts;
};

/// "Support & External Access": the support form and the export range, checked on the screen;
/// nothing can be sent or requested yet, and the answers say so.
class SupportExternalAccessSection final : public QScrollArea {
    Q_OBJECT
public:
    SupportExternalAccessSection(EngineContext &context, CompanySettingsViewModel &vm, QWidget *parent = nullptr);

    void sync();
    void retranslate();

private:
    enum class RangeEnd { Start, End };
    QCoro::Task<> pickExportDate(RangeEnd end);
    void submitSupportRequest();
    void submitExportRequest();

    EngineContext &_context;
    CompanySettingsViewModel &_vm;
    QList<std::pair<QWidget *, const char *>> _texts;
    QPushButton *_supportToggle;
    QWidget *_supportForm;
    QPushButton *_exportToggle;
    QWidget *_exportArea;
    QPushButton *_from;
    QPushButton *_to;
};

} // namespace palvero
