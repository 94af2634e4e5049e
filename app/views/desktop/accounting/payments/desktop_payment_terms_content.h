/*
 * Declares a page that edits payment terms through a controller, a table model and a frame. The
 * dialog and the user interface helper can be replaced from outside, and the four coroutines can
 * be called directly as well as by the page's own signals. Rows are given by their position in the
 * controller's current records.
 */
#pragma once

#include "mervane_shared/models/payment_term.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace palvero {

class AccountingUi;
class EngineContext;
class RecordPageController;
class RecordTableModel;
class RecordTablePage;
class ToggleSwitch;

/// The company's payment terms: a table with the default star, an active switch, the term's
/// days and discount, its text and the edit and delete buttons. English only.
class DesktopPaymentTermsContent final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
public:
    using TermDialog = std::function<QCoro::Task<std::optional<mervane_shared::PaymentTerm>>(
        std::optional<mervane_shared::PaymentTerm> existing)>;

    // The order is that of the model's columns; star and switch are placed by these numbers.
    enum Column { defaultColumn, activeColumn, nameColumn, daysNetColumn, discountPercentColumn, discountDaysColumn,
                  textTemplateColumn };

    DesktopPaymentTermsContent(EngineContext &context, bool embedded, QWidget *parent = nullptr);
    // Defined in the source file, where AccountingUi is a complete type, as the unique_ptr needs
    // for deleting it.
    ~DesktopPaymentTermsContent() override;

    bool embedded() const { return _embedded; }
    bool includeInactive() const { return _includeInactive; }
    void setIncludeInactive(bool include);

    RecordPageController &controller() const { return *_controller; }
    RecordTablePage &frame() const { return *_frame; }
    // Takes no ownership. The pointer must not be null, because remove() dereferences it, and it
    // must outlive its use here.
    void setUi(AccountingUi *ui) { _ui = ui; }
    void setTermDialog(TermDialog dialog) { _dialog = std::move(dialog); }

    QCoro::Task<> createOrUpdate(std::optional<int> row);
    QCoro::Task<> remove(int row);
    QCoro::Task<> setActive(int row, bool active);
    QCoro::Task<> setDefault(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<mervane_shared::PaymentTerm> termAt(int row) const;
    void placeRowControls();
    void syncRowControls();

    EngineContext &_context;
    bool _embedded;
    bool _includeInactive = false;
    bool _started = false;
    RecordPageController *_controller;
    // Null until the constructor makes the model; changeEvent() tests for that.
    RecordTableModel *_model = nullptr;
    RecordTablePage *_frame;
    ToggleSwitch *_showInactive;
    // Stays alive after setUi(), even though `_ui` then points elsewhere.
    std::unique_ptr<AccountingUi> _ownUi;
    AccountingUi *_ui;
    TermDialog _dialog;
};

} // namespace palvero
