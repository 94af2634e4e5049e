#pragma once

#include "views/desktop/accounting/taxes/vat_record_list_view.h"

namespace palvero {

/// The company's tax codes: code, name, the rate, the two tax accounts, the active switch,
/// edit and delete; German or English by the localisation. It loads the rates itself.
class TaxCodesView final : public VatRecordListView {
    Q_OBJECT
public:
    explicit TaxCodesView(EngineContext &context, QWidget *parent = nullptr);

private:
    void rebuild() override;
    QCoro::Task<std::optional<Json>> openDialog(std::optional<Json> existing) override;
    QString removeName(const Json &record) const override;
    QCoro::Task<> save(std::optional<Json> existing, LedgerListState::RecordDialog dialog) override;
};

} // namespace palvero
