#pragma once

#include "viewmodels/accounting/accounting_nav.h"

#include <QtWidgets/QWidget>

class QLabel;

namespace palvero {

class EngineContext;

/// The page of an item that has none: one centred line naming it, in the active language.
class AccountingPlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    AccountingPlaceholderPage(EngineContext &context, AccountingNavItem item, QWidget *parent = nullptr);

    AccountingNavItem item() const { return _item; }
    QString text() const;

private:
    void applyTexts();

    EngineContext &_context;
    AccountingNavItem _item;
    QLabel *_label;
};

} // namespace palvero
