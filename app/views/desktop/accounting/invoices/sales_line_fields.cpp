#include "views/desktop/accounting/invoices/sales_line_fields.h"

#include "viewmodels/accounting/invoices/sales_texts.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace palvero {

namespace {

QLineEdit *salesNumberField(const char *name)
{
    auto *field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(110);
    return field;
}

} // namespace

SalesLineFields buildSalesLineFields(QFrame *editor, const QString &removeGlyph,
                                     int descriptionPadding)
{
    SalesLineFields f{};
    f.grid = new QGridLayout(editor);
    f.grid->setHorizontalSpacing(8);
    f.number = new QLabel;
    f.number->setObjectName(QStringLiteral("itemNumber"));
    f.number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.number->setMinimumWidth(24);
    f.name = new QLineEdit;
    f.name->setObjectName(QStringLiteral("itemName"));
    f.quantity = salesNumberField("itemQuantity");
    f.unit = new QComboBox;
    f.unit->setObjectName(QStringLiteral("itemUnit"));
    f.unit->setMinimumWidth(90);
    f.price = salesNumberField("itemUnitPrice");
    f.vat = salesNumberField("itemVat");
    f.discount = salesNumberField("itemDiscount");
    f.remove = new QToolButton;
    f.remove->setObjectName(QStringLiteral("itemRemove"));
    f.remove->setText(removeGlyph);
    f.description = new QPlainTextEdit;
    f.description->setObjectName(QStringLiteral("itemDescription"));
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

void placeSalesLineFields(const SalesLineFields &fields, int index, const AppLocalizations &texts)
{
    fields.number->setText(QString::number(index + 1));
    fields.remove->setToolTip(
        salesText(texts, QStringLiteral("Entfernen"), QStringLiteral("Remove")));
    fields.name->setPlaceholderText(QStringLiteral("Name"));
    fields.quantity->setToolTip(salesText(texts, QStringLiteral("Menge"), QStringLiteral("Qty")));
    fields.price->setToolTip(
        salesText(texts, QStringLiteral("Einzelpreis netto"), QStringLiteral("Unit net")));
    fields.vat->setToolTip(salesText(texts, QStringLiteral("USt %"), QStringLiteral("VAT %")));
    fields.discount->setToolTip(
        salesText(texts, QStringLiteral("Rabatt %"), QStringLiteral("Disc %")));
    fields.description->setPlaceholderText(salesText(texts,
                                                     QStringLiteral("Beschreibung (optional)"),
                                                     QStringLiteral("Description (optional)")));
}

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

void setSalesUnitChoice(QComboBox *unit, const QStringList &codes, const QString &current)
{
    const QSignalBlocker quiet(unit);
    unit->clear();
    unit->addItems(codes);
    unit->setCurrentIndex(int(codes.indexOf(current)));
}

} // namespace palvero
