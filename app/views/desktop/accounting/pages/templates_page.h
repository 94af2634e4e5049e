#pragma once

// The document templates.

#include "views/desktop/accounting/templates/desktop_document_templates_content.h"
