#pragma once

#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace palvero {

class Api;
class SessionLog;
class Spinner;
class SupplierAllocationsViewModel;

/// Spreads one supplier payment over that supplier's final purchase documents: lists the
/// payment's allocations, saves one for a chosen document and removes one, each at once on the
/// backend. While a request runs it shows only its spinner; "Schließen"/"Close" always works.
class SupplierPaymentAllocationsDialog final : public QDialog {
    Q_OBJECT
public:
    SupplierPaymentAllocationsDialog(Api &api, SessionLog &log, RecordLanguage language, QString companyId,
                                     QString paymentId, QString supplierId, QWidget *parent = nullptr);
    ~SupplierPaymentAllocationsDialog() override;

    SupplierAllocationsViewModel &model() const { return *_model; }

private:
    void sync();
    void rebuildTiles();

    SessionLog &_log;
    SupplierAllocationsViewModel *_model;
    QLabel *_error;
    QStackedWidget *_content;
    Spinner *_spinner;
    QComboBox *_document;
    QLineEdit *_amount;
    QPushButton *_save;
    QStackedWidget *_list;
    QLabel *_empty;
    QWidget *_tiles;
    QVBoxLayout *_tilesLayout;
};

/// Opens the dialog over the window of `anchor` (a click beside it closes it) and completes
/// when it has closed. It starts loading at once.
QCoro::Task<> showSupplierPaymentAllocationsDialog(QWidget *anchor, Api &api, SessionLog &log, RecordLanguage language,
                                                   QString companyId, QString paymentId, QString supplierId);

} // namespace palvero
