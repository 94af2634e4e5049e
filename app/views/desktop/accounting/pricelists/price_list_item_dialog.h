#pragma once

#include "mervane_shared/models/accounting_price_list.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_unit.h"
#include "viewmodels/accounting/pricelists/price_list_item_form.h"
#include "viewmodels/accounting/records/record_texts.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <optional>

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;

namespace palvero {

class InlineDateField;

/// One item of a price list: an optional product whose values fill the blank fields, SKU, name,
/// unit code (with the known codes as suggestions), minimum quantity, unit net, VAT rate and
/// the validity dates. A custom item without a name is not saved; a number that does not read
/// is named under its field and stops the save.
class PriceListItemDialog final : public QDialog {
    Q_OBJECT
public:
    PriceListItemDialog(std::optional<mervane_shared::AccountingPriceListItem> existing,
                        QList<mervane_shared::AccountingProduct> products, QList<mervane_shared::AccountingUnit> units,
                        RecordLanguage language, QDate today, QWidget *parent = nullptr);

    const std::optional<mervane_shared::AccountingPriceListItem> &saved() const { return _saved; }
    /// The unit code suggestions; none when the units name no code.
    QCompleter *unitCompleter() const { return _completer; }
    /// Chooses the product entry `index` as the user would (0: the custom entry).
    void chooseProduct(int index);

    static QCoro::Task<std::optional<mervane_shared::AccountingPriceListItem>>
    ask(QWidget *anchor, std::optional<mervane_shared::AccountingPriceListItem> existing,
        QList<mervane_shared::AccountingProduct> products, QList<mervane_shared::AccountingUnit> units,
        RecordLanguage language, QDate today);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readFields();
    void writeFields();
    void save();
    void suggest();
    QCoro::Task<> pickDate(InlineDateField *field);

    std::optional<mervane_shared::AccountingPriceListItem> _existing;
    QList<mervane_shared::AccountingProduct> _products;
    RecordLanguage _language;
    QDate _today;
    PriceListItemForm _form;
    std::optional<mervane_shared::AccountingPriceListItem> _saved;
    QComboBox *_product;
    QLineEdit *_sku;
    QLineEdit *_name;
    QLineEdit *_unitCode;
    QCompleter *_completer = nullptr;
    QLineEdit *_minQty;
    QLineEdit *_unitPrice;
    QLineEdit *_vatRate;
    QLabel *_minQtyError;
    QLabel *_unitPriceError;
    QLabel *_vatRateError;
    QLabel *_validToError;
    InlineDateField *_validFrom;
    InlineDateField *_validTo;
};

} // namespace palvero
