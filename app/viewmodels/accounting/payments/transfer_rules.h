#pragma once

// The transfers page and its dialog, without widgets.

#include "toolkit/number_rule.h"
#include "mervane_shared/json.h"
#include "mervane_shared/models/accounting_transfer.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace palvero {

struct RecordPageParams;

/// Up to 200 transfers, with the payment accounts as the page's one lookup.
RecordPageParams transferPageParams(RecordLanguage language);

/// Account names by id, built once per lookup load so a table of many rows does not search
/// the accounts for each cell. The first account of an id wins.
class AccountNameIndex final {
public:
    void rebuild(const QList<Json> &accounts);
    /// "—" for no id, else the account's display name, else the id itself.
    QString nameOf(const Json &id) const;

private:
    QHash<QString, QString> _names;
};

/// The table's cells before the actions: value date, amount, currency, from, to, reference.
QStringList transferCells(const Json &transfer, const AccountNameIndex &accounts);

/// The dialog's fields; an id that names no loaded account is kept as it is.
struct TransferForm {
    std::optional<QString> fromId;
    std::optional<QString> toId;
    QString valueDate;
    QString amount;
    QString currency;
    QString reference;
    QString note;
};

TransferForm initialTransferForm(const std::optional<mervane_shared::AccountingTransfer> &existing, QDate today);
/// How an amount field of the payments writes and reads: plain digits with a point (a comma is
/// refused, never read as another amount), no exponent, exactly what is typed.
NumberRule amountFieldRule();
/// The text of an amount field for a stored amount: a whole number as its digits, a decimal one
/// in plain digits (never an exponent).
QString amountFieldText(const Json &amount);
/// The typed amount by `amountFieldRule`: digits alone stay a whole number, with a decimal point
/// a decimal one; none for anything else.
std::optional<Json> readTransferAmount(const QString &text);
/// The same for a rule of its own (bounds, decimals).
std::optional<Json> readAmount(const QString &text, const NumberRule &rule);
/// A transfer's amount: above zero, as the server takes it.
std::optional<Json> readTransferAmountAboveZero(const QString &text);
/// The transfer the dialog returns, or none when a field does not read (the dialog stays open
/// without a message). The backend's payment ids and creation time are never carried.
std::optional<mervane_shared::AccountingTransfer> transferFromForm(
    const std::optional<mervane_shared::AccountingTransfer> &existing, const TransferForm &form);

} // namespace palvero
