# Ledger, purchasing, payments and banking, SEPA, fixed assets and tax records.
palvero_add_sources(mervane_shared
  models/record_field_helpers.h models/record_field_helpers.cpp
  models/accounting_ledger_account.h models/accounting_ledger_account.cpp
  models/accounting_journal.h models/accounting_journal.cpp
  models/accounting_journal_entry.h models/accounting_journal_entry.cpp
  models/accounting_opening_balance.h models/accounting_opening_balance.cpp
  models/number_range.h models/number_range.cpp
  models/purchase_document.h models/purchase_document.cpp
  models/supplier.h models/supplier.cpp
  models/supplier_payment_allocation.h models/supplier_payment_allocation.cpp
  models/payment_term.h models/payment_term.cpp
  models/accounting_payment.h models/accounting_payment.cpp
  models/accounting_transfer.h models/accounting_transfer.cpp
  models/accounting_bank_transaction.h models/accounting_bank_transaction.cpp
  models/accounting_bank_reconciliation.h models/accounting_bank_reconciliation.cpp
  models/accounting_sepa_batch.h models/accounting_sepa_batch.cpp
  models/accounting_fixed_asset.h models/accounting_fixed_asset.cpp
  models/accounting_depreciation_schedule_row.h models/accounting_depreciation_schedule_row.cpp
  models/accounting_cost_center.h models/accounting_cost_center.cpp
  models/accounting_cost_unit.h models/accounting_cost_unit.cpp
  models/accounting_tax_rate.h models/accounting_tax_rate.cpp
  models/accounting_tax_code.h models/accounting_tax_code.cpp
  models/accounting_tax_period.h models/accounting_tax_period.cpp
  models/accounting_vat_return.h models/accounting_vat_return.cpp
)
