#pragma once

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace palvero {

class EngineContext;
class OssReportState;
class VatListFrame;

/// The OSS report of a period and currency: nothing is asked before "Generate"; the totals, the
/// breakdown by VAT rate and one table per country, as the backend sent them.
class OssReportView final : public QWidget {
    Q_OBJECT
public:
    OssReportView(EngineContext &context, const QString &title, QWidget *parent = nullptr);
    ~OssReportView() override;

    OssReportState &state() const { return *_state; }

private:
    QCoro::Task<> pickDay(bool start);
    void sync();
    void showReport();

    EngineContext &_context;
    OssReportState *_state;
    QComboBox *_currency;
    QPushButton *_start;
    QPushButton *_end;
    QPushButton *_run;
    QLabel *_error;
    QStackedWidget *_content;
    QWidget *_report;
    QVBoxLayout *_reportColumn;
};

} // namespace palvero
