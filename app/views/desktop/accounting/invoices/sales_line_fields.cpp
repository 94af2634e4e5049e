/*
 * Lays out the line items of a sales editor as two matching grids: a header of captions and, for
 * each line, a row of input fields. Both grids use the same eight columns, fixed widths and gap,
 * with only the name column stretching, so captions stay above their fields without measuring each
 * other. Building creates the widgets without visible texts; a separate place step then fills in
 * captions, hints and the row number, and can be repeated when the language or the order changes.
 * The unit drop-down is filled on its own, from a list of cleaned codes.
 */
#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace palvero {

namespace {

// Fixed, so that the captions of the header row stand over their columns.
constexpr int kNumberWidth = 28;
// Wide enough for cents of a hundred million ("123456789.12") inside the field's padding.
constexpr int kAmountWidth = 124;
// Shared by the unit caption and the unit drop-down; a width changed in just one of them would
// shift the columns after it.
constexpr int kUnitWidth = 110;
constexpr int kRemoveWidth = 32;
constexpr int kColumnGap = 8;

// The fixed width matches the captions of the amount columns, and right alignment puts digits
// under the right-aligned caption.
NumberField *salesNumberField(const char *name, const NumberRule &rule)
{
    auto *field = new NumberField(rule);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(kAmountWidth);
    return field;
}

// A `width` of 0 leaves the caption free to stretch, as the name column needs; a positive width is
// fixed. The caption has no parent until the grid takes it in.
QLabel *headerCaption(const char *name, int width, Qt::Alignment alignment)
{
    auto *caption = new QLabel;
    caption->setObjectName(QString::fromLatin1(name));
    caption->setProperty("styleRole", QStringLiteral("inputLabel"));
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    caption->setAlignment(alignment | Qt::AlignVCenter);
    // A long caption ("Einzelpreis netto") takes two lines rather than spilling into its neighbour.
    caption->setWordWrap(true);
    if (width > 0)
        caption->setFixedWidth(width);
    return caption;
}

// An empty widget that holds a column open where the lines have a number or a remove button but
// the header has no caption.
QWidget *headerGap(int width)
{
    auto *gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

} // namespace

SalesLineHeader::SalesLineHeader(int sideMargin, QWidget *parent)
    : QWidget(parent),
      _sideMargin(sideMargin),
      _name(headerCaption("itemsHeaderName", 0, Qt::AlignLeft)),
      _quantity(headerCaption("itemsHeaderQuantity", kAmountWidth, Qt::AlignRight)),
      _unit(headerCaption("itemsHeaderUnit", kUnitWidth, Qt::AlignLeft)),
      _price(headerCaption("itemsHeaderPrice", kAmountWidth, Qt::AlignRight)),
      _vat(headerCaption("itemsHeaderVat", kAmountWidth, Qt::AlignRight)),
      _discount(headerCaption("itemsHeaderDiscount", kAmountWidth, Qt::AlignRight))
{
    setObjectName(QStringLiteral("itemsHeader"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(sideMargin, 6, sideMargin, 6);
    grid->setHorizontalSpacing(kColumnGap);
    grid->addWidget(headerGap(kNumberWidth), 0, 0);
    grid->addWidget(_name, 0, 1);
    grid->addWidget(_quantity, 0, 2);
    grid->addWidget(_unit, 0, 3);
    grid->addWidget(_price, 0, 4);
    grid->addWidget(_vat, 0, 5);
    grid->addWidget(_discount, 0, 6);
    grid->addWidget(headerGap(kRemoveWidth), 0, 7);
    // Stands where a line's description spans: hidden price columns keep their gaps, as in the lines.
    auto *span = new QWidget;
    // With no height here and no vertical spacing below, the second row adds nothing to the
    // header's height.
    span->setFixedHeight(0);
    grid->addWidget(span, 1, 1, 1, 6);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
}

// Keeps the captions over the lines when these lose width at their right edge. The margin is
// computed from the stored side margin, not the current one, so repeated calls don't add up: with
// a side margin of 12, an inset of 15 gives 27, and a later 0 gives 12 again. A negative inset
// counts as 0.
void SalesLineHeader::setTrailingInset(int inset)
{
    QMargins margins = layout()->contentsMargins();
    margins.setRight(_sideMargin + std::max(0, inset));
    layout()->setContentsMargins(margins);
}

void SalesLineHeader::place(const AppLocalizations &texts, bool prices)
{
    _name->setText(QStringLiteral("Name"));
    _quantity->setText(salesText(texts, QStringLiteral("Menge"), QStringLiteral("Qty")));
    _unit->setText(salesText(texts, QStringLiteral("Einheit"), QStringLiteral("Unit")));
    _price->setText(salesText(texts, QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")));
    _vat->setText(salesText(texts, QStringLiteral("USt %"), QStringLiteral("VAT %")));
    _discount->setText(salesText(texts, QStringLiteral("Rabatt %"), QStringLiteral("Disc %")));
    for (QLabel *caption : {_price, _vat, _discount})
        caption->setVisible(prices);
}

// The grid becomes the layout of `editor`, which must not have one yet, and adding the widgets
// makes `editor` their parent, so they are deleted with it. The returned struct only points to
// them and must not be used after that. Object names are the same for every editor, so a search by
// name has to start from the line's own editor.
SalesLineFields buildSalesLineFields(QFrame *editor, LineIcon removeIcon, int descriptionPadding,
                                     const NumberRule &quantityRule, const NumberRule &priceRule)
{
    SalesLineFields f{};
    f.grid = new QGridLayout(editor);
    f.grid->setHorizontalSpacing(kColumnGap);
    f.number = new QLabel;
    f.number->setObjectName(QStringLiteral("itemNumber"));
    f.number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.number->setFixedWidth(kNumberWidth);
    // Small and muted: the stored position is the model's, this is only the row's place.
    f.number->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    QFont small = f.number->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    f.number->setFont(small);
    f.name = new QLineEdit;
    f.name->setObjectName(QStringLiteral("itemName"));
    f.quantity = salesNumberField("itemQuantity", quantityRule);
    f.unit = new QComboBox;
    f.unit->setObjectName(QStringLiteral("itemUnit"));
    f.unit->setFixedWidth(kUnitWidth);
    f.price = salesNumberField("itemUnitPrice", priceRule);
    // VAT and discount take the price's rule, so a change to `priceRule` affects all three fields.
    f.vat = salesNumberField("itemVat", priceRule);
    f.discount = salesNumberField("itemDiscount", priceRule);
    f.remove = new QToolButton;
    f.remove->setObjectName(QStringLiteral("itemRemove"));
    f.removeIcon = removeIcon;
    f.remove->setFixedWidth(kRemoveWidth);
    f.description = new QPlainTextEdit;
    f.description->setObjectName(QStringLiteral("itemDescription"));
    // Room for two lines of text plus the caller's padding: a line spacing of 17 and a padding of
    // 14 give 48 px. The height is taken from the font at build time and doesn't follow later font
    // changes.
    f.description->setFixedHeight(f.description->fontMetrics().lineSpacing() * 2 +
                                  descriptionPadding);

    f.grid->addWidget(f.number, 0, 0);
    f.grid->addWidget(f.name, 0, 1);
    f.grid->addWidget(f.quantity, 0, 2);
    f.grid->addWidget(f.unit, 0, 3);
    f.grid->addWidget(f.price, 0, 4);
    f.grid->addWidget(f.vat, 0, 5);
    f.grid->addWidget(f.discount, 0, 6);
    f.grid->addWidget(f.remove, 0, 7);
    f.grid->addWidget(f.description, 1, 1, 1, 6);
    f.grid->setColumnStretch(1, 1);
    return f;
}

// `index` counts from 0 and is shown from 1, so lines whose place changes after an insert, move or
// removal need this call again.
void placeSalesLineFields(const SalesLineFields &fields, int index, const AppLocalizations &texts)
{
    fields.number->setText(QString::number(index + 1));
    setSalesButtonIcon(fields.remove, fields.removeIcon);
    fields.remove->setToolTip(
        salesText(texts, QStringLiteral("Entfernen"), QStringLiteral("Remove")));
    fields.name->setPlaceholderText(QStringLiteral("Name"));
    fields.quantity->setHint(salesText(texts, QStringLiteral("Menge"), QStringLiteral("Qty")));
    fields.price->setHint(salesText(texts, QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")));
    fields.vat->setHint(salesText(texts, QStringLiteral("USt %"), QStringLiteral("VAT %")));
    fields.discount->setHint(salesText(texts, QStringLiteral("Rabatt %"), QStringLiteral("Disc %")));
    const QString invalid = salesText(texts, QStringLiteral("Ungültige Zahl"), QStringLiteral("Invalid number"));
    for (NumberField *field : {fields.quantity, fields.price, fields.vat, fields.discount})
        field->setFaultText(invalid);
    fields.description->setPlaceholderText(salesText(texts,
                                                     QStringLiteral("Beschreibung (optional)"),
                                                     QStringLiteral("Description (optional)")));
}

// Trims the codes, drops blank ones and keeps the first of equal ones in the order given.
// Comparison is case-sensitive: " h", "h", "" and "H" become "h" and "H".
QStringList salesUnitCodes(const QList<mervane_shared::AccountingUnit> &units)
{
    QStringList codes;
    for (const mervane_shared::AccountingUnit &unit : units) {
        const QString code = unit.code.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

// Signals are blocked because clearing and refilling would otherwise report index changes the user
// never made. Adding entries to an empty drop-down selects the first one, so the index is always
// set afterwards: with "h" and "Stk", a current "Stk" gives 1, while an unlisted "kg" gives -1 and
// shows no selection.
void setSalesUnitChoice(QComboBox *unit, const QStringList &codes, const QString &current)
{
    const QSignalBlocker quiet(unit);
    unit->clear();
    unit->addItems(codes);
    unit->setCurrentIndex(int(codes.indexOf(current)));
}

} // namespace palvero
