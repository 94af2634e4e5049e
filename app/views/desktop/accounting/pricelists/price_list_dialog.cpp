/*
 * Builds the form for one price list and hands the result back to a coroutine. The constructor
 * lays out the widgets and fills them from the given list, or with defaults for a new one. save()
 * turns the fields into a price list through priceListFromDialog() and accepts the dialog when
 * that yields a result. ask() ties this together: it opens the dialog, copies the saved list out
 * on acceptance and returns it once the wait is over.
 */
#include "views/desktop/accounting/pricelists/price_list_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/line_bounded_text.h"
#include "toolkit/toggle_switch.h"
#include "viewmodels/accounting/pricelists/price_list_item_form.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingPriceList;

namespace {

QLabel *priceListFieldLabel(const QString &text)
{
    // The label has no parent here; the layout that takes it in gives it one.
    auto *label = new QLabel(text);
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

} // namespace

PriceListDialog::PriceListDialog(std::optional<AccountingPriceList> existing, RecordLanguage language, QWidget *parent)
    : QDialog(parent),
      _existing(std::move(existing)),
      _name(new QLineEdit),
      _currency(new QLineEdit),
      _active(new ToggleSwitch),
      _note(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("priceListDialog"));
    // The side margins below take 24 + 24 = 48, which leaves 520 for the fields.
    setFixedWidth(520 + 48);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel(_existing ? language.pick(QStringLiteral("Preisliste bearbeiten"), QStringLiteral("Edit price list"))
                                       : language.pick(QStringLiteral("Neue Preisliste"), QStringLiteral("New price list")));
    title->setObjectName(QStringLiteral("priceListDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    root->addWidget(priceListFieldLabel(QStringLiteral("Name")));
    _name->setObjectName(QStringLiteral("priceListName"));
    root->addWidget(_name);
    // The row and its columns belong to no widget yet. Adding the row to the root layout reparents
    // the fields in them to the dialog.
    auto *row = new QHBoxLayout;
    auto *currencyColumn = new QVBoxLayout;
    currencyColumn->addWidget(
        priceListFieldLabel(language.pick(QStringLiteral("Währung (z. B. EUR)"), QStringLiteral("Currency (e.g. EUR)"))));
    _currency->setObjectName(QStringLiteral("priceListCurrency"));
    currencyColumn->addWidget(_currency);
    row->addLayout(currencyColumn, 1);
    auto *activeColumn = new QVBoxLayout;
    activeColumn->addWidget(priceListFieldLabel(language.pick(QStringLiteral("Aktiv"), QStringLiteral("Active"))));
    _active->setObjectName(QStringLiteral("priceListActive"));
    // A Qt button ignores setChecked() while it is not checkable, so this comes before the state
    // is filled in below.
    _active->setCheckable(true);
    activeColumn->addWidget(_active);
    row->addLayout(activeColumn);
    root->addLayout(row);
    root->addWidget(priceListFieldLabel(language.pick(QStringLiteral("Notiz"), QStringLiteral("Note"))));
    _note->setObjectName(QStringLiteral("priceListNote"));
    boundTextLines(_note, 2, 4);
    root->addWidget(_note);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(language.pick(QStringLiteral("Abbrechen"), QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("priceListCancel"));
    cancel->setFlat(true);
    actions->addWidget(cancel);
    auto *save = new QPushButton(language.pick(QStringLiteral("Speichern"), QStringLiteral("Save")));
    save->setObjectName(QStringLiteral("priceListSave"));
    // Enter in one of the line edits triggers Save; in the note it starts a new line.
    save->setDefault(true);
    actions->addWidget(save);
    root->addLayout(actions);

    // A new list starts active and with the currency EUR. An existing list without a note shows an
    // empty one.
    _name->setText(_existing ? _existing->name : QString());
    _currency->setText(_existing ? _existing->currency : QStringLiteral("EUR"));
    _note->setPlainText(_existing ? _existing->note.value_or(QString()) : QString());
    _active->setChecked(_existing ? _existing->active : true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &PriceListDialog::save);
    // Runs from the event loop, after the constructor has returned and the caller could open the
    // dialog. The timer is dropped if the field is destroyed first.
    QTimer::singleShot(0, _name, [name = QPointer<QLineEdit>(_name)] {
        if (name)
            name->setFocus();
    });
}

void PriceListDialog::save()
{
    // Each try overwrites _saved, so a try without a result leaves it empty. It must be set before
    // accept(), because the handler in ask() reads it while accepted is emitted.
    _saved = priceListFromDialog(_existing, _name->text(), _currency->text(), _note->toPlainText(), _active->isChecked());
    if (_saved)
        accept();
}

QCoro::Task<std::optional<AccountingPriceList>> PriceListDialog::ask(QWidget *anchor, std::optional<AccountingPriceList> existing,
                                                                     RecordLanguage language)
{
    auto *dialog = new PriceListDialog(std::move(existing), std::move(language));
    // The result is shared with the handler so that it depends neither on the coroutine frame nor
    // on the dialog, which is not touched after the wait.
    auto saved = std::make_shared<std::optional<AccountingPriceList>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->saved(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
    co_return *saved;
}

} // namespace palvero
