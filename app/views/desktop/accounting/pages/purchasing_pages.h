#pragma once

// Purchasing, payments and banking.

#include "mervane_shared/models/accounting_payment.h"
#include "mervane_shared/models/payment_account.h"
#include "views/desktop/accounting/banking/desktop_bank_reconciliation_content.h"
#include "views/desktop/accounting/banking/desktop_sepa_batches_content.h"
#include "views/desktop/accounting/payments/desktop_bank_transactions_content.h"
#include "views/desktop/accounting/payments/desktop_payment_accounts_content.h"
#include "views/desktop/accounting/payments/desktop_payments_content.h"
#include "views/desktop/accounting/payments/desktop_payment_terms_content.h"
#include "views/desktop/accounting/payments/desktop_transfers_content.h"
#include "views/desktop/accounting/purchasing/desktop_purchase_documents_content.h"
#include "views/desktop/accounting/purchasing/desktop_suppliers_content.h"

#include <QtCore/QStringList>

#include <optional>
