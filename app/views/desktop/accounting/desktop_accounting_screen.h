#pragma once

#include "viewmodels/accounting/accounting_exit_controller.h"
#include "views/common/placeholder_panel.h"

#include <QtCore/QPointer>

namespace palvero {

/// The accounting module's screen (stand-in until the module exists); it binds no exit check.
class DesktopAccountingScreen final : public PlaceholderPanel {
    Q_OBJECT
public:
    DesktopAccountingScreen(bool embedded, AccountingExitController *exitController, QWidget *parent = nullptr)
        : PlaceholderPanel(QStringLiteral("DesktopAccountingScreen"), nullptr, parent),
          _embedded(embedded), _exitController(exitController)
    {
    }

    bool embedded() const { return _embedded; }
    AccountingExitController *exitController() const { return _exitController; }

private:
    bool _embedded;
    QPointer<AccountingExitController> _exitController;
};

} // namespace palvero
