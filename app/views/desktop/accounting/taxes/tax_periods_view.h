#pragma once

#include "views/desktop/accounting/taxes/vat_record_list_view.h"

namespace palvero {

/// The company's tax periods: type, year, number, days, status, and edit, open/closed toggle
/// and delete; German or English by the localisation.
class TaxPeriodsView final : public VatRecordListView {
    Q_OBJECT
public:
    explicit TaxPeriodsView(EngineContext &context, QWidget *parent = nullptr);

    QCoro::Task<> toggle(int row);

private:
    void rebuild() override;
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing) override;
    QString removeName(const Json &record) const override;
};

} // namespace palvero
