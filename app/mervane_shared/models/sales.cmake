palvero_add_sources(mervane_shared
  models/accounting_document.h models/accounting_document.cpp
  models/invoice.h models/invoice.cpp
  models/sales_totals.h models/sales_totals.cpp
  models/document_template.h models/document_template.cpp
  models/customer.h models/customer.cpp
  models/accounting_price_list.h models/accounting_price_list.cpp
  models/accounting_recurring_invoice.h models/accounting_recurring_invoice.cpp
  models/payment_account.h models/payment_account.cpp
  models/accounting_currency.h models/accounting_currency.cpp
  models/accounting_unit.h models/accounting_unit.cpp
  models/accounting_product.h models/accounting_product.cpp
)
