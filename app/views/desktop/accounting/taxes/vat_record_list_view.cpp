/*
 * Provides the common part of the tax list views: toolbar, table frame, list state and the flows
 * for new, edit, activate and delete. A derived class supplies the names, the rows in rebuild(),
 * the dialog in openDialog() and the text in removeName(). It must call start() from its own
 * constructor. After that, a change in the state leads to rebuild(), and clicks go back to the
 * state as detached coroutines.
 */
#include "views/desktop/accounting/taxes/vat_record_list_view.h"

#include "global/engine_context.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "views/desktop/accounting/desktop_accounting_ui.h"
#include "views/desktop/accounting/taxes/vat_section_widgets.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

// Builds the toolbar and the connections but neither fills the table nor loads, which is left to
// start(). _names must be declared before _frame and _new, because their initialisers already read
// it.
VatRecordListView::VatRecordListView(EngineContext &context, LedgerListParams params, VatRecordListNames names,
                                     QWidget *parent)
    : QWidget(parent),
      _context(context),
      _names(std::move(names)),
      _state(new LedgerListState(context.session(), context.api(), context.log(), std::move(params), this)),
      _frame(new VatListFrame(_names.list)),
      _filter(new QCheckBox),
      _new(vatIconTextButton(_names.list + QStringLiteral("New"), LineIcon::add, QStringLiteral("outlined"))),
      _ownUi(std::make_unique<DesktopAccountingUi>(context, this)),
      _ui(_ownUi.get())
{
    setObjectName(_names.list + QStringLiteral("View"));
    const RecordLanguage &language = _state->language();
    _filter->setObjectName(_names.list + _names.filter);
    _filter->setText(language.pick(_names.filterGerman, _names.filterEnglish));
    _new->setText(language.pick(QStringLiteral("Neu"), QStringLiteral("New")));
    _frame->addToolbarControl(_filter);
    _frame->addToolbarControl(_new);
    _frame->refreshButton()->setToolTip(language.pick(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_frame);

    connect(_state, &ChangeNotifier::changed, this, [this] { rebuild(); });
    // clicked comes only from the user. resetTable() also sets this box, and with toggled that
    // would call back into the state.
    connect(_filter, &QCheckBox::clicked, this, [this](bool on) { _state->setShowInactive(on); });
    connect(_frame, &VatListFrame::refreshRequested, this,
            [this] { fireAndForget(_state->reload(), _context.log(), QStringLiteral("Load ") + _names.logList); });
    connect(_new, &QPushButton::clicked, this,
            [this] { fireAndForget(createOrUpdate(std::nullopt), _context.log(), logText("New")); });
}

// Defined here, where DesktopAccountingUi is a complete type, as the unique_ptr needs to delete
// it.
VatRecordListView::~VatRecordListView() = default;

// Draws the table once with its headings before the state starts, so the view isn't blank until
// the first change arrives.
void VatRecordListView::start()
{
    rebuild();
    _state->start();
}

QString VatRecordListView::logText(const char *verb) const
{
    return QString::fromLatin1(verb) + u' ' + _names.logNoun;
}

// Read while the widgets are being built, so a button keeps its enabled state until the next
// rebuild.
bool VatRecordListView::enabled() const
{
    return !_state->busy();
}

// Returns a copy, or nothing for a row outside the list: with three records, rows 0 to 2 are
// valid. Callers rely on this for clicks whose row has since gone.
std::optional<Json> VatRecordListView::recordAt(int row) const
{
    if (row < 0 || row >= _state->records().size())
        return std::nullopt;
    return _state->records().at(row);
}

// Brings frame, filter box and table in line with the state, and must come first in a rebuild().
// clear() drops the old headings, and the new labels need the column count to be set before them.
QTableWidget *VatRecordListView::resetTable(const QStringList &headers)
{
    _frame->showState(*_state);
    _filter->setChecked(_state->showInactive());
    QTableWidget *table = _frame->table();
    table->clear();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(int(_state->records().size()));
    return table;
}

// Lines up edit, the extra buttons and delete. The enabled state is set for the extra ones too,
// overriding what the caller chose.
QWidget *VatRecordListView::actionCell(int row, const QList<QToolButton *> &extra)
{
    const RecordLanguage &language = _state->language();
    auto *actions = new QWidget;
    auto *buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *edit = vatIconButton(_names.record + QStringLiteral("Edit"), LineIcon::edit,
                               language.pick(QStringLiteral("Bearbeiten"), QStringLiteral("Edit")));
    auto *remove = vatIconButton(_names.record + QStringLiteral("Delete"), _names.deleteIcon,
                                 language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
    QList<QToolButton *> all{edit};
    all += extra;
    all.append(remove);
    for (QToolButton *button : all) {
        button->setEnabled(enabled());
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(edit, &QToolButton::clicked, this,
            [this, row] { fireAndForget(createOrUpdate(row), _context.log(), logText("Edit")); });
    // The local button hides the method remove(), hence `this->`.
    connect(remove, &QToolButton::clicked, this,
            [this, row] { fireAndForget(this->remove(row), _context.log(), logText("Delete")); });
    return actions;
}

ToggleSwitch *VatRecordListView::activeSwitch(const Json &record, bool stored)
{
    auto *active = new ToggleSwitch;
    active->setObjectName(_names.record + QStringLiteral("Active"));
    active->setChecked(stored);
    active->setEnabled(enabled());
    connect(active, &ToggleSwitch::clicked, this, [this, record, active, stored] {
        // The click has already flipped the switch, so it is put back to the stored value. With a
        // stored true it shows on again while setActive is asked for false; the new value appears
        // with the next rebuild.
        active->setChecked(stored);
        fireAndForget(_state->setActive(record, !stored), _context.log(), logText("Activate"));
    });
    return active;
}

// Hands the record and the dialog to the state. TaxCodesView replaces this step with its own.
QCoro::Task<> VatRecordListView::save(std::optional<Json> existing, LedgerListState::RecordDialog dialog)
{
    auto saving = _state->createOrUpdate(std::move(existing), std::move(dialog));
    co_await std::move(saving);
}

// No row means a new record. A row that no longer exists must stop here, because going on with an
// empty `existing` would open the dialog for a new record instead of an edit.
QCoro::Task<> VatRecordListView::createOrUpdate(std::optional<int> row)
{
    std::optional<Json> existing;
    if (row) {
        existing = recordAt(*row);
        if (!existing)
            co_return;
    }
    const LedgerListState::RecordDialog dialog = [this](std::optional<Json> record) { return openDialog(std::move(record)); };
    auto saving = save(std::move(existing), dialog);
    co_await std::move(saving);
}

// Puts the name into the question by language, "Delete X?" or "X löschen?", and passes it with the
// record and _ui to the state's remove().
QCoro::Task<> VatRecordListView::remove(int row)
{
    const std::optional<Json> record = recordAt(row);
    if (!record)
        co_return;
    const RecordLanguage &language = _state->language();
    const QString name = removeName(*record);
    const QString title = language.pick(_names.removeGerman, _names.removeEnglish);
    const QString question = language.pick(name + QStringLiteral(" löschen?"), QStringLiteral("Delete ") + name + u'?');
    auto removing = _state->remove(*record, *_ui, title, question);
    co_await std::move(removing);
}

} // namespace palvero
