#pragma once

// The invoice list and the list of the other sales documents.

#include "views/desktop/accounting/documents/desktop_documents_content.h"
#include "views/desktop/accounting/invoices/desktop_invoices_content.h"
