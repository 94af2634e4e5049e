#pragma once

#include "toolkit/change_notifier.h"

#include <QtCore/QLocale>

#include <memory>

class QTranslator;

namespace palvero {

class AppLocalizations;

/// The engine's active language: follows the language setting, resolves it to "de" or "en"
/// and notifies (`changed()`) only when the resolved language changes, so that screens
/// re-`sync()` their texts. Screens ask for `localizations()` at each sync rather than keeping it.
class LocalizationScope final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit LocalizationScope(const ValueNotifier<QLocale> &setting, QObject *parent = nullptr);
    ~LocalizationScope() override;

    /// The resolved language: "de" or "en".
    const QLocale &locale() const { return _locale; }
    const AppLocalizations &localizations() const { return *_localizations; }

    /// Also loads Qt's own texts (standard buttons, pickers, text editing) of the active language
    /// into the application, now and at each switch. Qt's translations are process-wide, so only
    /// the main engine does this. Answers whether the files were found.
    bool installToolkitTranslations();

private:
    void follow(const QLocale &requested);
    bool loadToolkitTranslations();

    QLocale _locale;
    const AppLocalizations *_localizations;
    std::unique_ptr<QTranslator> _toolkitTranslator;
};

} // namespace palvero
