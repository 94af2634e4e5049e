#pragma once

// What the sections of the VAT and taxes page share on screen: the list frame, the key and
// value row, icon buttons and the dialog frame.

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include "viewmodels/accounting/records/record_texts.h"
#include "views/desktop/accounting/records/record_icons.h"
#include "viewmodels/accounting/taxes/vat_tax_rules.h"

#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace palvero {

class LedgerListState;

class EngineContext;

/// German or English by the engine's localisation.
RecordLanguage vatLanguage(EngineContext &context);

/// A label followed by ": " at weight 600, then the value in the normal style; as wide as its text.
QLabel *vatKeyValue(const QString &label, const QString &value);

/// The page's date picker: 2000-01-01 to 2100-01-01, opened on `initial` (a day outside the span
/// opens on its nearest end); none when closed without a choice.
QCoro::Task<std::optional<QDate>> pickVatDate(QWidget *anchor, QDate initial, RecordLanguage language);

/// A table of breakdown rows ("USt %"/"VAT %", net, tax, gross) as tall as its rows, scrolling sideways.
QTableWidget *vatBreakdownTable(const QString &name, const QList<vat_taxes::BreakdownRow> &rows,
                                const RecordLanguage &language);
/// A heading at `weight` (600 semi-bold, 700 bold).
QLabel *vatHeading(const QString &name, const QString &text, int weight = 600);

/// An icon button drawing `icon`, with a tooltip.
QToolButton *vatIconButton(const QString &name, LineIcon icon, const QString &toolTip);
/// A push button of `styleRole` ("outlined", "filled") drawing `icon` before its text.
QPushButton *vatIconTextButton(const QString &name, LineIcon icon, const QString &styleRole);

/**
 * A list section: a toolbar pushed to the end edge (the section's controls, then a refresh
 * button), the error text in red, and below either a centred spinner (busy) or the table in a
 * vertically scrolling area. Children are named "<name>Refresh", "<name>Error", "<name>Table",
 * "<name>Loading".
 */
class VatListFrame final : public QWidget {
    Q_OBJECT
public:
    VatListFrame(const QString &name, QWidget *parent = nullptr);

    /// Adds a control before the refresh button; it is disabled while busy.
    void addToolbarControl(QWidget *control);
    QTableWidget *table() const { return _table; }
    QToolButton *refreshButton() const { return _refresh; }

    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);
    /// Busy flag and error text of `state`.
    void showState(const LedgerListState &state);

Q_SIGNALS:
    void refreshRequested();

private:
    QHBoxLayout *_toolbar;
    QList<QWidget *> _controls;
    QToolButton *_refresh;
    QLabel *_error;
    QStackedWidget *_content;
    QTableWidget *_table;
};

/// A dialog of the page: a title, a column of fields of `width`, and a text button that closes
/// it without a result beside a filled one that asks the dialog's own step (`confirmRequested`).
/// Children are named "<name>Title", "<name>Cancel", "<name>Confirm".
class VatDialog : public QDialog {
    Q_OBJECT
public:
    VatDialog(const QString &name, const QString &title, int width, const QString &cancelText,
              const QString &confirmText, QWidget *parent = nullptr);

    QVBoxLayout *fields() const { return _fields; }
    QPushButton *confirmButton() const { return _confirm; }
    /// A caption above `input`, added to the fields.
    void addField(const QString &caption, QWidget *input);

Q_SIGNALS:
    void confirmRequested();

private:
    QVBoxLayout *_fields;
    QPushButton *_confirm;
};

} // namespace palvero
