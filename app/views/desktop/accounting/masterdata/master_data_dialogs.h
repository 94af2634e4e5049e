#pragma once

// The record dialogs of the master-data pages. Each opens over `anchor`, checks its fields on
// Save and completes with the record written by its model writer, or none when cancelled.

#include "mervane_shared/json.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class QWidget;

namespace palvero {

class AccountingUi;

QCoro::Task<std::optional<Json>> openCurrencyDialog(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing);
/// Code and name; the record keeps the edited one's id, company id and active flag.
QCoro::Task<std::optional<Json>> openCodeNameDialog(QWidget *anchor, QString title, std::optional<Json> existing);
QCoro::Task<std::optional<Json>> openNumberRangeDialog(QWidget *anchor, AccountingUi &ui,
                                                       std::optional<Json> existing);
QCoro::Task<std::optional<Json>> openUnitDialog(QWidget *anchor, AccountingUi &ui, std::optional<Json> existing);
QCoro::Task<std::optional<Json>> openProductDialog(QWidget *anchor, RecordLanguage language,
                                                   std::optional<Json> existing);

} // namespace palvero
