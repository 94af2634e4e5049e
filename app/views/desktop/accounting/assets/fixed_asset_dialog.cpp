/*
 * Lets the user create or edit a fixed asset in a dialog. The constructor turns the existing
 * asset, or none, into a form of plain texts and dates and fills the fields from it; save() goes
 * the other way, collecting the fields into a form and having buildFixedAsset() make an asset or
 * an error message. The two dates live in members, because their buttons show just a text.
 * Whatever changes a date must therefore call showDates() afterwards.
 */
#include "views/desktop/accounting/assets/fixed_asset_dialog.h"

#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_bounded_text.h"
#include "toolkit/mounted.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_ui.h"
#include "viewmodels/accounting/assets/fixed_asset_rules.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingFixedAsset;

namespace {

// Both date pickers share this range, from the first day of 2000 to the first day of 2100.
const QDate kAssetPickerFirst(2000, 1, 1);
const QDate kAssetPickerLast(2100, 1, 1);

/// Columns of equal width side by side.
QWidget *assetDialogRow(std::initializer_list<QWidget *> columns)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The same stretch for each column shares the width evenly: two columns get half each, three
    // get a third.
    for (QWidget *column : columns)
        layout->addWidget(column, 1);
    return row;
}

QLineEdit *assetNumberEdit(const char *name, const QString &text)
{
    QLineEdit *edit = recordLineEdit(name, text);
    // A hint for on-screen keyboards only: what is typed is not filtered.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

// The button starts without a text; showDates() fills it in.
QPushButton *assetDateButton(const char *name)
{
    auto *button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("styleRole", QStringLiteral("outlined"));
    return button;
}

// Year first with padded numbers, whatever the locale: 5 March 2024 reads 2024-03-05.
QString assetDayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The base class is initialised before the members, so the title is chosen while existing still
// holds its value. After the move into _existing the body must read the member, not the parameter.
// The ui and the log are kept by reference and have to outlive the dialog.
FixedAssetDialog::FixedAssetDialog(std::optional<AccountingFixedAsset> existing, const QDate &today,
                                   const RecordLanguage &language, AccountingUi &ui, SessionLog &log, QWidget *parent)
    : LedgerRecordDialog(QStringLiteral("fixedAssetDialog"),
                         existing ? QStringLiteral("Edit fixed asset") : QStringLiteral("New fixed asset"), kWidth,
                         language, parent),
      _existing(std::move(existing)), _ui(ui), _log(log)
{
    // The same call serves both cases: with no existing asset the form is made from an empty
    // optional and today's date.
    const FixedAssetForm form = fixedAssetFormFor(_existing, today);
    _acquisitionDate = form.acquisitionDate;
    _depreciationStart = form.depreciationStartDate;

    _assetNo = recordLineEdit("fixedAssetNo", form.assetNo);
    _name = recordLineEdit("fixedAssetName", form.name);
    fields()->addWidget(assetDialogRow({recordLabelled(QStringLiteral("Asset No"), _assetNo),
                                        recordLabelled(QStringLiteral("Name"), _name)}));

    _description = new QPlainTextEdit(form.description);
    _description->setObjectName(QStringLiteral("fixedAssetDescription"));
    boundTextLines(_description, 1, 3);
    addField(QStringLiteral("Description"), _description);

    _acquisitionButton = assetDateButton("fixedAssetAcquisitionDate");
    _acquisitionCost = assetNumberEdit("fixedAssetCost", form.acquisitionCost);
    _salvageValue = assetNumberEdit("fixedAssetSalvage", form.salvageValue);
    fields()->addWidget(assetDialogRow({recordLabelled(QStringLiteral("Acquisition date"), _acquisitionButton),
                                        recordLabelled(QStringLiteral("Acquisition cost"), _acquisitionCost),
                                        recordLabelled(QStringLiteral("Salvage value"), _salvageValue)}));

    _usefulLifeMonths = assetNumberEdit("fixedAssetLife", form.usefulLifeMonths);
    _startButton = assetDateButton("fixedAssetStartDate");
    _clearStart = new QPushButton;
    setRecordButtonIcon(_clearStart, LineIcon::close);
    _clearStart->setObjectName(QStringLiteral("fixedAssetClearStart"));
    _clearStart->setToolTip(QStringLiteral("Clear"));
    _clearStart->setFlat(true);
    // The date button and its clear button share one container, so they stand under a single label
    // and count as one column of the row.
    auto *start = new QWidget;
    auto *startRow = new QHBoxLayout(start);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->setSpacing(4);
    startRow->addWidget(_startButton, 1);
    startRow->addWidget(_clearStart);
    fields()->addWidget(assetDialogRow({recordLabelled(QStringLiteral("Useful life (months)"), _usefulLifeMonths),
                                        recordLabelled(QStringLiteral("Depreciation start date (optional)"), start)}));

    _expenseAccount = recordLineEdit("fixedAssetExpenseAccount", form.expenseAccount);
    _accumulatedAccount = recordLineEdit("fixedAssetAccumulatedAccount", form.accumulatedAccount);
    fields()->addWidget(
        assetDialogRow({recordLabelled(QStringLiteral("Expense account no (optional)"), _expenseAccount),
                        recordLabelled(QStringLiteral("Accumulated depreciation account no (optional)"),
                                       _accumulatedAccount)}));

    _active = addSwitchRow("fixedAssetActive", QStringLiteral("Active"), form.active);
    // Sets the texts of both date buttons, so it has to come after both are created.
    showDates();

    connect(_acquisitionButton, &QPushButton::clicked, this,
            [this] { fireAndForget(pickAcquisitionDate(), _log, QStringLiteral("Fixed asset acquisition date")); });
    connect(_startButton, &QPushButton::clicked, this,
            [this] { fireAndForget(pickDepreciationStart(), _log, QStringLiteral("Fixed asset depreciation start")); });
    connect(_clearStart, &QPushButton::clicked, this, &FixedAssetDialog::clearDepreciationStart);
    // The base dialog only asks for the save; the dialog finishes when save() has a valid asset.
    connect(this, &LedgerRecordDialog::saveRequested, this, &FixedAssetDialog::save);
}

FixedAssetDialog::~FixedAssetDialog() = default;

void FixedAssetDialog::showDates()
{
    _acquisitionButton->setText(assetDayText(_acquisitionDate));
    // The start date is optional, and a dash stands for none.
    _startButton->setText(_depreciationStart ? assetDayText(*_depreciationStart) : QStringLiteral("—"));
}

QCoro::Task<> FixedAssetDialog::pickAcquisitionDate()
{
    // The dialog may be gone by the time the picker answers. This object is made before the wait
    // and tested after it, ahead of any use of a member.
    Mounted mounted(this);
    auto picking = DatePickerDialog::pick(this, _acquisitionDate, kAssetPickerFirst, kAssetPickerLast,
                                          QStringLiteral("OK"), QStringLiteral("Cancel"));
    const std::optional<QDate> day = co_await std::move(picking);
    // With no day chosen the old date stays.
    if (!mounted || !day)
        co_return;
    // Only the acquisition date changes; a depreciation start that is already set is not moved
    // along with it.
    _acquisitionDate = *day;
    showDates();
}

QCoro::Task<> FixedAssetDialog::pickDepreciationStart()
{
    Mounted mounted(this);
    // With no start date yet, the picker opens on the acquisition date: for an asset acquired on
    // 2024-03-15 it begins there. That is only a suggestion, since leaving the picker without a
    // day keeps the start date unset.
    auto picking = DatePickerDialog::pick(this, _depreciationStart.value_or(_acquisitionDate), kAssetPickerFirst,
                                          kAssetPickerLast, QStringLiteral("OK"), QStringLiteral("Cancel"));
    const std::optional<QDate> day = co_await std::move(picking);
    if (!mounted || !day)
        co_return;
    _depreciationStart = *day;
    showDates();
}

void FixedAssetDialog::clearDepreciationStart()
{
    // Unset is a value of its own and is saved as such; the acquisition date is not put in its
    // place.
    _depreciationStart.reset();
    showDates();
}

// Builds a fresh form from the widgets and the two date members, so a failed attempt leaves
// nothing behind and the user can correct a field and save again.
void FixedAssetDialog::save()
{
    FixedAssetForm form;
    form.assetNo = _assetNo->text();
    form.name = _name->text();
    form.description = _description->toPlainText();
    // Costs, salvage value and useful life go in as typed; a text such as "12a" reaches
    // buildFixedAsset() unchanged, and turning it into a number or a message is decided there.
    form.acquisitionCost = _acquisitionCost->text();
    form.salvageValue = _salvageValue->text();
    form.usefulLifeMonths = _usefulLifeMonths->text();
    form.expenseAccount = _expenseAccount->text();
    form.accumulatedAccount = _accumulatedAccount->text();
    form.acquisitionDate = _acquisitionDate;
    form.depreciationStartDate = _depreciationStart;
    form.active = _active->isChecked();
    // The existing asset goes in along with the form, so the rules can tell an edit from a new
    // asset.
    auto built = buildFixedAsset(form, _existing);
    // The result holds either a message or an asset. On a message the user sees it as a snack and
    // finish() is not called, so the entered values stay in the fields.
    if (const auto *message = std::get_if<QString>(&built)) {
        _ui.snack(*message);
        return;
    }
    // The caller receives the asset as JSON through the base dialog's finish(), not as a typed
    // object.
    finish(std::get<AccountingFixedAsset>(built).toJson());
}

} // namespace palvero
