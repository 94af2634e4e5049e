#pragma once

#include "mervane_shared/models/accounting_unit.h"
#include "toolkit/line_icon.h"
#include "toolkit/number_field.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

#include <optional>

class QFrame;
class QGridLayout;
class QLabel;
class QToolButton;

namespace palvero {

class AppLocalizations;

/// The fields of one sales line's editor in its grid: number, name, quantity, unit, unit price,
/// VAT, discount and the remove button in the first row, the description under them.
struct SalesLineFields {
    QGridLayout *grid;
    QLabel *number;
    QLineEdit *name;
    NumberField *quantity;
    QComboBox *unit;
    NumberField *price;
    NumberField *vat;
    NumberField *discount;
    QToolButton *remove;
    QPlainTextEdit *description;
    LineIcon removeIcon;
};

/// The captions over the lines' columns, in the same grid as a line's first row: none over the
/// number and the remove button; the price columns only where the document has prices.
class SalesLineHeader final : public QWidget {
    Q_OBJECT
public:
    /// `sideMargin` is the lines' own left and right margin.
    explicit SalesLineHeader(int sideMargin, QWidget *parent = nullptr);
    void place(const AppLocalizations &texts, bool prices);
    /// Room at the right beyond the lines' margin (a scroll bar beside the lines).
    void setTrailingInset(int inset);

private:
    int _sideMargin;
    QLabel *_name, *_quantity, *_unit, *_price, *_vat, *_discount;
};

/// The fields, empty, laid out in `editor`; the description is two lines and `padding` high.
/// The quantity is written by `quantityRule`, the price, VAT and discount by `priceRule`.
SalesLineFields buildSalesLineFields(QFrame *editor, LineIcon removeIcon, int descriptionPadding,
                                     const NumberRule &quantityRule, const NumberRule &priceRule);
/// The line number (index + 1), the tooltips and placeholders in the app's language and the
/// remove button's icon in the current colours.
void placeSalesLineFields(const SalesLineFields &fields, int index, const AppLocalizations &texts);
/// The unit codes trimmed, once each, in their order; blank ones left out.
QStringList salesUnitCodes(const QList<mervane_shared::AccountingUnit> &units);
/// The choice filled with `codes`, `current` chosen (none when it is not among them), silently.
void setSalesUnitChoice(QComboBox *unit, const QStringList &codes, const QString &current);

/// Sends every edit of the fields to `edit`, which applies a change to the editor's line
/// (`edit(std::function<void(Item &)>)`); a number field changes the line only when its text
/// reads by the field's rule.
template <class Item, class Edit>
void connectSalesLineFields(const SalesLineFields &fields, QObject *context, Edit edit)
{
    QObject::connect(fields.name, &QLineEdit::textEdited, context, [edit](const QString &text) {
        edit([&text](Item &line) { line.name = text; });
    });
    QPlainTextEdit *description = fields.description;
    QObject::connect(description, &QPlainTextEdit::textChanged, context, [edit, description] {
        const QString text = description->toPlainText();
        edit([&text](Item &line) {
            line.description = text.trimmed().isEmpty() ? std::nullopt : std::optional(text);
        });
    });
    const auto bindNumber = [&](NumberField *field, double Item::*member) {
        QObject::connect(field, &NumberField::valueEdited, context, [edit, member](double number) {
            edit([&](Item &line) { line.*member = number; });
        });
    };
    bindNumber(fields.quantity, &Item::quantity);
    bindNumber(fields.price, &Item::unitPriceNet);
    bindNumber(fields.vat, &Item::vatRate);
    bindNumber(fields.discount, &Item::discountPercent);
    QComboBox *unit = fields.unit;
    QObject::connect(unit, &QComboBox::activated, context, [edit, unit](int index) {
        const QString code = unit->itemText(index);
        edit([&code](Item &line) { line.unit = code; });
    });
}

} // namespace palvero
