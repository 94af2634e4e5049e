#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace palvero {

class ToggleSwitch;

/// Name, currency, active state and note of one price list. Save does nothing while the name
/// is blank; the dialog then stays open.
class PriceListDialog final : public QDialog {
    Q_OBJECT
public:
    PriceListDialog(std::optional<mervane_shared::AccountingPriceList> existing, RecordLanguage language,
                    QWidget *parent = nullptr);

    /// The list saved, once Save succeeded.
    const std::optional<mervane_shared::AccountingPriceList> &saved() const { return _saved; }

    /// Opens the dialog over the window of `anchor`; none when cancelled or dismissed.
    static QCoro::Task<std::optional<mervane_shared::AccountingPriceList>>
    ask(QWidget *anchor, std::optional<mervane_shared::AccountingPriceList> existing, RecordLanguage language);

private:
    void save();

    std::optional<mervane_shared::AccountingPriceList> _existing;
    std::optional<mervane_shared::AccountingPriceList> _saved;
    QLineEdit *_name;
    QLineEdit *_currency;
    ToggleSwitch *_active;
    QPlainTextEdit *_note;
};

} // namespace palvero
