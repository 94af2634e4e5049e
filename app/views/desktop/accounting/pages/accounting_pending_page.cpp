/*
 * Shows one translated notice in place of an accounting page: the constructor sets it once, and
 * each change the localization scope reports sets it again, so a language switch needs no new
 * page.
 */
#include "views/desktop/accounting/pages/accounting_pending_page.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

namespace palvero {

AccountingPendingPage::AccountingPendingPage(EngineContext &context, const QString &name, bool embedded,
                                             QWidget *parent)
    : PlaceholderPanel(name, nullptr, parent), _context(context), _embedded(embedded)
{
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &AccountingPendingPage::applyTexts);
    applyTexts();
}

void AccountingPendingPage::applyTexts()
{
    setNotice(_context.localizations().shellAreaNotAvailable());
}

} // namespace palvero
