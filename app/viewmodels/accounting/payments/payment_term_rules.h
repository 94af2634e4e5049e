#pragma once

// The payment terms page and its dialog, without widgets.

#include "mervane_shared/models/payment_term.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace palvero {

struct RecordPageParams;

/// The page's request parameters; `includeInactive` is read at each list load.
RecordPageParams paymentTermPageParams(RecordLanguage language, std::function<bool()> includeInactive);

/// The table's text cells, empty for what a term lacks: name, days net, discount percent with
/// three decimals, discount days, trimmed text template.
QStringList paymentTermCells(const mervane_shared::PaymentTerm &term);

/// The dialog's fields.
struct PaymentTermForm {
    QString name;
    QString daysNet;
    QString discountPercent;
    QString discountDays;
    QString textTemplate;
    bool isDefault = false;
    bool active = true;
};

PaymentTermForm initialTermForm(const std::optional<mervane_shared::PaymentTerm> &existing);

/// What Save makes of the form: the term to return, or the transient message that keeps the
/// dialog open (none for a discount percent that does not read, which stops silently).
struct PaymentTermSubmit {
    std::optional<mervane_shared::PaymentTerm> term;
    std::optional<QString> message;
};
PaymentTermSubmit submitTermForm(const std::optional<mervane_shared::PaymentTerm> &existing,
                                 const PaymentTermForm &form);

} // namespace palvero
