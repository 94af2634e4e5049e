/*
 * Shows a centred line with an accounting item's title, filled into a translated sentence and
 * renewed on each language change.
 */
#include "views/desktop/accounting/accounting_placeholder_page.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

AccountingPlaceholderPage::AccountingPlaceholderPage(EngineContext &context, AccountingNavItem item, QWidget *parent)
    : QWidget(parent), _context(context), _item(item), _label(new QLabel(this))
{
    setObjectName(QStringLiteral("AccountingPlaceholderPage"));
    _label->setObjectName(QStringLiteral("placeholderText"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(_label);
    // The label keeps finished text, so a language change has to compose it again; the direct call
    // below provides the first one.
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &AccountingPlaceholderPage::applyTexts);
    applyTexts();
}

QString AccountingPlaceholderPage::text() const
{
    return _label->text();
}

void AccountingPlaceholderPage::applyTexts()
{
    const QString title = _context.localizations().accountingItemTitle(accountingNavKey(_item));
    // The title replaces the lowest numbered place marker, such as %1, in the translated sentence.
    _label->setText(_context.moduleText(QStringLiteral("accounting.placeholderPage")).arg(title));
}

} // namespace palvero
