#pragma once

#include "viewmodels/accounting/ledger/ledger_list_state.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace palvero {

class LedgerTableDelegate;
class RecordErrorCard;
class SessionLog;
class Spinner;
class ToggleSwitch;

/// The page's own texts, asked again on each `applyTexts`. An empty `showInactive` leaves the
/// show-inactive label and switch out.
struct LedgerListTexts {
    std::function<QString()> heading;
    /// The filled button for a new record (the framed layout's "Add" when empty).
    std::function<QString()> newText = {};
    std::function<QString()> showInactive = {};
};

/**
 * The layout of a ledger list page, in the form its params name.
 *
 * Compact: a header row (heading, show-inactive, new button), a 2 px indeterminate bar under
 * it while busy, the error text in the error colour, and the table, which stays visible with
 * its controls disabled while busy. Framed: a header row (heading, show-inactive, Refresh, Add),
 * the error text on an error card, a centred spinner in the table's place while busy, and the
 * table on a card of the params' minimum width that scrolls sideways.
 *
 * Widgets are named after `name`: "<name>Heading", "<name>ShowInactiveLabel",
 * "<name>ShowInactiveSwitch", "<name>NewButton", "<name>RefreshButton" (framed), "<name>Progress"
 * (compact), "<name>Error" (a label, or the framed error card), "<name>Loading" (framed),
 * "<name>Table", "<name>TableArea" (framed).
 */
class LedgerListLayout final : public QWidget {
    Q_OBJECT
public:
    LedgerListLayout(const QString &name, const LedgerListParams &params, LedgerListTexts texts,
                     QWidget *parent = nullptr);

    /// The table's model; its cells are painted by `delegate()`.
    void setModel(QAbstractItemModel *model);
    QTableView *table() const { return _table; }
    LedgerTableDelegate *delegate() const { return _delegate; }
    ToggleSwitch *showInactiveSwitch() const { return _showInactive; }
    QPushButton *newButton() const { return _new; }
    /// None in the compact layout.
    QPushButton *refreshButton() const { return _refresh; }
    /// Where a page puts further header controls, left of show-inactive.
    QWidget *headerExtras() const { return _extras; }

    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);
    void setShowInactive(bool value);
    void applyTexts();

Q_SIGNALS:
    void newRequested();
    void refreshRequested();
    /// The user flipped the show-inactive switch to `value`.
    void showInactiveToggled(bool value);
    void activeToggled(int row, bool active);
    void defaultRequested(int row);
    void editRequested(int row);
    void deleteRequested(int row);

private:
    bool framed() const { return _form == LedgerListParams::Layout::framed; }

    LedgerListParams::Layout _form;
    RecordLanguage _language;
    LedgerListTexts _texts;
    LedgerTableDelegate *_delegate;
    QLabel *_heading;
    QWidget *_extras;
    QLabel *_showInactiveLabel;
    ToggleSwitch *_showInactive;
    QPushButton *_refresh = nullptr;
    QPushButton *_new;
    QProgressBar *_progress = nullptr;
    QLabel *_errorLabel = nullptr;
    RecordErrorCard *_errorCard = nullptr;
    QStackedWidget *_content = nullptr;
    Spinner *_spinner = nullptr;
    QTableView *_table;
};

/// Shows `state` in `layout` and sends the layout's generic requests to it: the show-inactive
/// switch, Refresh, the active switches and set-default. New, Edit and Delete stay with the page,
/// which owns the dialogs.
void bindLedgerList(LedgerListLayout &layout, LedgerListState &state, SessionLog &log);

} // namespace palvero
