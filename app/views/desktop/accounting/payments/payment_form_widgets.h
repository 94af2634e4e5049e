#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>

// Small pieces the payment pages' dialogs and tables share.

#include "mervane_shared/json.h"
#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QtCore/QList>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace palvero {

/// A caption, its input and, below, the message of a failed check (hidden while none).
class LabelledField final : public QWidget {
    Q_OBJECT
public:
    LabelledField(const QString &caption, QWidget *input, QWidget *parent = nullptr);

    QWidget *input() const { return _input; }
    QLabel *errorLabel() const { return _error; }
    void setError(const std::optional<QString> &message);

private:
    QWidget *_input;
    QLabel *_error;
};

/// A line edit named `name` holding `text`.
QLineEdit *paymentLineEdit(const QString &name, const QString &text);
/// Widgets side by side, 12 px apart, each taking an equal share.
QWidget *paymentFormRow(std::initializer_list<QWidget *> widgets);

/// A note box two lines high, named `name`.
QPlainTextEdit *paymentNoteEdit(const QString &name, const QString &text);
/// A choice of `accounts` by id; none chosen unless `id` names one of them.
QComboBox *paymentAccountChoice(const QString &name, const QList<mervane_shared::PaymentAccount> &accounts,
                                const std::optional<QString> &id);

/// The amount and currency inputs, named "<prefix>Amount" and "<prefix>Currency", with their fields.
struct PaymentAmountInputs {
    QLineEdit *amount;
    QLineEdit *currency;
    LabelledField *amountField;
    LabelledField *currencyField;
};
PaymentAmountInputs paymentAmountInputs(const RecordLanguage &language, const QString &prefix, const QString &amount,
                                        const QString &currency);

/// The optional counterparty name, IBAN and BIC side by side, named "<prefix>CounterpartyName",
/// "<prefix>CounterpartyIban" and "<prefix>CounterpartyBic".
struct CounterpartyInputs {
    QLineEdit *name;
    QLineEdit *iban;
    QLineEdit *bic;
    QWidget *row;
};
CounterpartyInputs counterpartyInputs(const RecordLanguage &language, const QString &prefix, const QString &name,
                                      const QString &iban, const QString &bic);

/// Fields that must not stay blank, each with how to read its value.
using RequiredFields = QList<std::pair<LabelledField *, std::function<QString()>>>;
/// Shows the required-field message under each blank field and clears it under the others; true
/// when none is blank.
bool checkRequiredFields(const RecordLanguage &language, const RequiredFields &fields);
/// Names an amount typed another way than the field writes it ("71,40", "1e5") at its field
/// instead of leaving the dialog open without a word; false then.
bool checkAmountField(const RecordLanguage &language, LabelledField *field, const QString &text,
                      std::optional<Json> (*read)(const QString &));

/// The frame of the payment pages' dialogs: margins, the large title named "<name>Title", and the
/// column the content and actions go in.
QVBoxLayout *paymentDialogColumn(QDialog *dialog, const QString &name, const QString &title);
/// A content widget `width` wide and its column of rows `spacing` apart.
std::pair<QWidget *, QVBoxLayout *> paymentDialogContent(int width, int spacing, int rightMargin = 0);
/// A scroll area that asks for the filled `content` whole and scrolls it up and down only
/// where the window is too low for it.
QWidget *paymentFormScroll(QWidget *content);
/// The actions row at the end of `column`: the flat "<name>Cancel", which rejects `dialog`, and
/// the default button `confirmName`, returned.
QPushButton *addPaymentDialogActions(QDialog *dialog, QVBoxLayout *column, const QString &name,
                                     const QString &cancelText, const QString &confirmText,
                                     const QString &confirmName);

/// A small star button of a table row: filled or outlined, with its tooltip.
QToolButton *starButton(const QString &name, bool filled, const QString &toolTip);
/// The star of those buttons, filled or outlined, in `color`.
QIcon starIcon(bool filled, const QColor &color);

/// Paints every cell of the rows `shaded` answers true for on `colour`, then as usual.
class ShadedRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ShadedRowDelegate(std::function<bool(int row)> shaded, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(int)> _shaded;
};

/// Draws a cell's text on at most `lines` lines, the last cut off with an ellipsis.
class ElidedLinesDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ElidedLinesDelegate(int lines, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int _lines;
};

} // namespace palvero
