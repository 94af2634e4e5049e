/*
 * Keeps the active language in step with the language setting. A change of the setting runs
 * through follow(), which swaps locale and text table, reloads Qt's own translations if they were
 * requested, and then notifies. installToolkitTranslations() is what creates the translator; until
 * then, switches leave Qt's texts alone.
 */
#include "l10n/localization_scope.h"

#include "l10n/app_localizations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>

namespace palvero {

LocalizationScope::LocalizationScope(const ValueNotifier<QLocale> &setting, QObject *parent)
    : ChangeNotifier(parent), _locale(resolveAppLocale(setting.value())),
      _localizations(&lookupAppLocalizations(_locale))
{
    connect(&setting, &ChangeNotifier::changed, this, [this, &setting] { follow(setting.value()); });
}

LocalizationScope::~LocalizationScope()
{
    if (_toolkitTranslator)
        QCoreApplication::removeTranslator(_toolkitTranslator.get());
}

void LocalizationScope::follow(const QLocale &requested)
{
    const QLocale resolved = resolveAppLocale(requested);
    // Only the language counts: going from en_US to en_GB changes nothing and notifies nobody.
    if (resolved.language() == _locale.language())
        return;
    _locale = resolved;
    _localizations = &lookupAppLocalizations(_locale);
    if (_toolkitTranslator)
        loadToolkitTranslations();
    // Comes last, so listeners that read texts now get the new language.
    notifyListeners();
}

bool LocalizationScope::installToolkitTranslations()
{
    if (!_toolkitTranslator)
        _toolkitTranslator = std::make_unique<QTranslator>();
    return loadToolkitTranslations();
}

bool LocalizationScope::loadToolkitTranslations()
{
    // Unhooked before any reload, so English or a failed load leaves Qt's built-in texts showing.
    QCoreApplication::removeTranslator(_toolkitTranslator.get());
    // English is Qt's source language: nothing to load.
    if (_locale.language() == QLocale::English)
        return true;
    if (!_toolkitTranslator->load(_locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(_toolkitTranslator.get());
    return true;
}

} // namespace palvero
