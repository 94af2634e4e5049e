#pragma once

#include "views/desktop/accounting/taxes/vat_record_list_view.h"

namespace palvero {

/// The company's tax rates: code, name, rate, country, validity, the default star, the active
/// switch, edit and delete; German or English by the localisation.
class TaxRatesView final : public VatRecordListView {
    Q_OBJECT
public:
    explicit TaxRatesView(EngineContext &context, QWidget *parent = nullptr);

private:
    void rebuild() override;
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing) override;
    QString removeName(const Json &record) const override;
};

} // namespace palvero
