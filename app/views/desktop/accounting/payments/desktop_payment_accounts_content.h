#pragma once

#include "mervane_shared/models/payment_account.h"
#include "viewmodels/accounting/payments/payment_account_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace palvero {

class EngineContext;
class RecordPageController;
class RecordTableModel;
class RecordTablePage;
class ToggleSwitch;

/// The company's payment accounts of some methods (bank accounts, cash accounts, or every
/// method): a table with a default star, the method, the name, the currency, an edit button and
/// an active switch. English only. Accounts are added and edited, never deleted.
class DesktopPaymentAccountsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    /// The value names of the allowed methods, or nothing for every method.
    Q_PROPERTY(QVariant allowedMethods READ allowedMethodNames)
    Q_PROPERTY(bool freeMethodChoice READ methodSelectable CONSTANT)
public:
    using AccountDialog = std::function<QCoro::Task<std::optional<mervane_shared::PaymentAccount>>(
        std::optional<mervane_shared::PaymentAccount> existing,
        std::optional<mervane_shared::PaymentMethodType> fixedMethod, bool methodSelectable)>;

    /// Column order of the table.
    enum Column { defaultColumn, methodColumn, displayColumn, currencyColumn, actionsColumn, activeColumn };

    /// `allowedMethods` none lists every account; `methodSelectable` lets the dialog choose the method.
    DesktopPaymentAccountsContent(EngineContext &context, bool embedded, const QString &title,
                                  std::optional<PaymentMethods> allowedMethods, bool methodSelectable,
                                  QWidget *parent = nullptr);
    ~DesktopPaymentAccountsContent() override;

    bool embedded() const { return _embedded; }
    const QString &title() const { return _title; }
    const std::optional<PaymentMethods> &allowedMethods() const { return _allowed; }
    bool methodSelectable() const { return _methodSelectable; }
    QVariant allowedMethodNames() const;

    void setTitle(const QString &title);
    /// The creator's new parameters: a changed title or method set reloads the list (the set
    /// compared by its methods).
    void setParameters(const QString &title, std::optional<PaymentMethods> allowedMethods);
    bool includeInactive() const { return _includeInactive; }
    /// The header switch: stores the state and reloads without waiting.
    void setIncludeInactive(bool include);

    RecordPageController &controller() const { return *_controller; }
    RecordTablePage &frame() const { return *_frame; }
    /// The dialog opened by add and edit (tests hand in a recorder).
    void setAccountDialog(AccountDialog dialog) { _dialog = std::move(dialog); }

    /// Opens the dialog for a new account (no row) or the account of `row`, then sends it.
    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> setActive(int row, bool active);
    QCoro::Task<> setDefault(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<mervane_shared::PaymentAccount> accountAt(int row) const;
    void placeRowControls();
    void syncRowControls();
    void startReload();

    EngineContext &_context;
    bool _embedded;
    QString _title;
    std::optional<PaymentMethods> _allowed;
    bool _methodSelectable;
    bool _includeInactive = false;
    bool _started = false;
    RecordPageController *_controller;
    RecordTableModel *_model;
    RecordTablePage *_frame;
    ToggleSwitch *_showInactive;
    AccountDialog _dialog;
};

} // namespace palvero
