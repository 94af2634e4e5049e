/*
 * Shows a title above the view of one VAT section. The section number is clamped first, and the
 * clamped number then picks both the title and the view, so the two agree. The section is fixed
 * for the life of the page.
 */
#include "views/desktop/accounting/taxes/desktop_vat_taxes_content.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"
#include "views/desktop/accounting/taxes/oss_report_view.h"
#include "views/desktop/accounting/taxes/tax_codes_view.h"
#include "views/desktop/accounting/taxes/tax_periods_view.h"
#include "views/desktop/accounting/taxes/tax_rates_view.h"
#include "views/desktop/accounting/taxes/vat_returns_view.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// The title is passed only to the OSS view, which repeats it in its own header.
QWidget *vatSectionView(EngineContext &context, int section, const QString &title)
{
    switch (section) {
    case 0:
        return new TaxRatesView(context);
    case 1:
        return new TaxCodesView(context);
    case 2:
        return new TaxPeriodsView(context);
    case 3:
        return new VatReturnsView(context);
    // Section 4 lands here, as would any number that was not clamped, so a view is returned in
    // every case.
    default:
        return new OssReportView(context, title);
    }
}

} // namespace

DesktopVatTaxesContent::DesktopVatTaxesContent(EngineContext &context, bool embedded, int section, QWidget *parent)
    : QWidget(parent), _embedded(embedded), _section(vat_taxes::clampSection(section)), _title(new QLabel)
{
    setObjectName(QStringLiteral("DesktopVatTaxesContent"));
    const QString title = context.localizations().accountingItemTitle(vat_taxes::sectionTitleKey(_section));
    _title->setObjectName(QStringLiteral("vatTaxesTitle"));
    _title->setText(title);
    QFont font = _title->font();
    // Scales the inherited size: 10 points become 15.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setWeight(QFont::DemiBold);
    _title->setFont(font);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);
    root->addWidget(_title, 0, Qt::AlignLeft);
    _view = vatSectionView(context, _section, title);
    // The stretch gives the view all height left over by the title.
    root->addWidget(_view, 1);
}

} // namespace palvero
