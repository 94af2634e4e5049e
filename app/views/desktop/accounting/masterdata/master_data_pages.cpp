/*
 * Defines four list pages by giving the shared base page its traits and a dialog opener.
 * Currencies, number ranges and units take fixed English texts through one helper, while products
 * picks German or English each time a text is asked for. Each delete question is made from the
 * record's JSON by way of its shared model. The products page also adds a note to the finished
 * layout and keeps its language up to date itself.
 */
#include "views/desktop/accounting/masterdata/master_data_pages.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "mervane_shared/models/accounting_currency.h"
#include "mervane_shared/models/accounting_product.h"
#include "mervane_shared/models/accounting_unit.h"
#include "mervane_shared/models/number_range.h"
#include "views/desktop/accounting/masterdata/master_data_dialogs.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace master_data_pages_local {

// Converts the text once and returns that same value on each call, so it does not follow a
// language change.
std::function<QString()> constant(const char *text)
{
    return [value = QString::fromUtf8(text)] { return value; };
}

/// `Delete "<what>"?`
QString deleteQuestion(const QString &what)
{
    return QStringLiteral("Delete \"%1\"?").arg(what);
}

// The braces fill the traits in declaration order: list, name, texts, delete title, delete
// question. The members after these keep their defaults, so such a page loads in its constructor
// and uses the general log names. The second text, where products has "New product", stays an
// empty function.
MasterDataPageTraits framedTraits(MasterDataPage page, const char *name, const char *heading, const char *deleteTitle,
                              std::function<QString(const Json &)> question)
{
    return {masterDataList(page), QString::fromLatin1(name), {constant(heading), {}, constant("Show inactive")}, constant(deleteTitle),
            std::move(question)};
}

MasterDataPageTraits currencyTraits()
{
    return framedTraits(MasterDataPage::currencies, "currencies", "Currencies", "Delete currency?", [](const Json &r) {
        // A record the model can't parse falls back to a default-constructed currency, so the
        // question can still be built, with that default's code in it.
        return deleteQuestion(mervane_shared::AccountingCurrency::fromJson(r).value_or(mervane_shared::AccountingCurrency{}).code);
    });
}

MasterDataPageTraits numberRangeTraits()
{
    return framedTraits(MasterDataPage::numberRanges, "numberRanges", "Number Ranges", "Delete number range?",
                      [](const Json &r) {
                          const auto range = mervane_shared::NumberRange::fromJson(r).value_or(mervane_shared::NumberRange{});
                          // Both parts are named: a document type "invoice" with series "A" asks
                          // `Delete "invoice / A"?`.
                          return deleteQuestion(range.docType + QStringLiteral(" / ") + range.series);
                      });
}

MasterDataPageTraits unitTraits()
{
    return framedTraits(MasterDataPage::units, "units", "Units", "Delete unit?", [](const Json &r) {
        return deleteQuestion(mervane_shared::AccountingUnit::fromJson(r).value_or(mervane_shared::AccountingUnit{}).code);
    });
}

// The callbacks hold `context` by reference and are kept in the page's traits, so the context must
// outlive the page.
MasterDataPageTraits productTraits(EngineContext &context)
{
    // `false` turns off the English-only mode, so `pick` can choose between the two texts.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); },
                                  false);
    // Both texts are converted up front, but the choice is made on each call. This is why the
    // page's `applyTexts` can show another language without new traits.
    const auto both = [language](const char *german, const char *english) {
        return [language, de = QString::fromUtf8(german), en = QString::fromUtf8(english)] {
            return language.pick(de, en);
        };
    };
    MasterDataPageTraits traits{masterDataList(MasterDataPage::products),
                            QStringLiteral("products"),
                            {[&context] {
                                 return context.localizations().accountingItemTitle(QStringLiteral("warehouseStock"));
                             },
                             both("Neues Produkt", "New product"), both("Inaktive anzeigen", "Include inactive")},
                            both("Produkt löschen?", "Delete product?"),
                            [language](const Json &r) {
                                const QString name = mervane_shared::AccountingProduct::fromJson(r).value_or(mervane_shared::AccountingProduct{}).name;
                                // For a product named "Kabel" this gives `„Kabel“ löschen?` or
                                // `Delete "Kabel"?`.
                                return language.pick(QStringLiteral("„%1“ löschen?").arg(name), deleteQuestion(name));
                            }};
    // Leaves `_started` false in the base constructor, so the first `showEvent` queues the load.
    traits.loadAfterFirstFrame = true;
    return traits;
}

QString productNoteText(const AppLocalizations &texts)
{
    // There are two versions only: a localisation that isn't English gets the German text.
    return isEnglishLocalization(texts)
               ? QStringLiteral("Note: Current DB schema supports product master data (SKU, price, VAT, unit). "
                                "Stock quantities/movements are not stored yet.")
               : QStringLiteral("Hinweis: Das aktuelle DB-Schema unterstützt nur Produktstammdaten (SKU, Preis, USt, "
                                "Einheit). Lagerbestände/Bewegungen werden noch nicht gespeichert.");
}

} // namespace master_data_pages_local

using namespace master_data_pages_local;

// The object name is passed as a literal because the base sets it during its own construction,
// when `metaObject()` would still report the base class.
DesktopCurrenciesContent::DesktopCurrenciesContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(context, QStringLiteral("DesktopCurrenciesContent"), embedded, currencyTraits(),
                         &openCurrencyDialog, parent)
{
}

DesktopNumberRangesContent::DesktopNumberRangesContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(context, QStringLiteral("DesktopNumberRangesContent"), embedded, numberRangeTraits(),
                         &openNumberRangeDialog, parent)
{
}

DesktopUnitsContent::DesktopUnitsContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(context, QStringLiteral("DesktopUnitsContent"), embedded, unitTraits(), &openUnitDialog, parent)
{
}

DesktopWarehouseStockContent::DesktopWarehouseStockContent(EngineContext &context, bool embedded, QWidget *parent)
    : MasterDataListPage(
          context, QStringLiteral("DesktopWarehouseStockContent"), embedded, productTraits(context),
          [this](QWidget *anchor, AccountingUi &, std::optional<Json> existing) {
              // `language()` reads the state, which the base constructor creates. That works
              // because the lambda is only stored now and runs when a dialog is opened. This
              // dialog takes the language where the others take `ui`, so the `ui` argument is
              // dropped.
              return openProductDialog(anchor, language(), std::move(existing));
          },
          parent)
{
    // The note stands under the header at all times, above the bar, the error and the table.
    auto *note = new QLabel;
    note->setObjectName(QStringLiteral("productsNote"));
    note->setWordWrap(true);
    auto *column = qobject_cast<QVBoxLayout *>(listLayout().layout());
    if (column)
        column->insertWidget(1, note);
    const auto applyNote = [note, &context] { note->setText(productNoteText(context.localizations())); };
    // The signal reports later changes only, so the first text has to be set by hand.
    applyNote();
    // The base's `applyTexts` does not know this label, hence a connection of its own. With the
    // label as context object, the connection ends when the label is destroyed.
    connect(&context.localizationScope(), &ChangeNotifier::changed, note, applyNote);
}

} // namespace palvero
