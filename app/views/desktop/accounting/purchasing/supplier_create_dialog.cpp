/*
 * Shows a modal form for a new or existing supplier and hands the saved supplier back as an
 * awaitable result. The two show functions build the dialog, and openSupplierDialog() opens it and
 * waits for it to close. Inside, the view model supplies the starting values, the saving flag and
 * the error, and sync() copies the last two into the widgets on each change signal. Confirming
 * runs submit(), which passes the typed texts to the model and accepts the dialog only when a
 * supplier comes back.
 */
#include "views/desktop/accounting/purchasing/supplier_create_dialog.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "toolkit/dialog_host.h"
#include "toolkit/mounted.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/purchasing/supplier_dialog_view_model.h"
#include "views/desktop/accounting/records/record_dialog_fields.h"
#include "views/desktop/accounting/records/record_error_card.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace palvero {

using mervane_shared::Supplier;

namespace {

constexpr int kSupplierDialogWidth = 560;

} // namespace

// Builds the whole form once from the model's initial values. The context is kept by reference and
// used again when the confirm button is clicked, so it must outlive the dialog.
SupplierCreateDialog::SupplierCreateDialog(EngineContext &context, QString companyId, std::optional<QString> supplierId,
                                           std::optional<Supplier> supplier, QWidget *parent)
    : QDialog(parent), _context(context)
{
    setObjectName(QStringLiteral("supplierCreateDialog"));
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // The id and the supplier are moved away here, so the rest of the constructor asks the model's
    // isEdit() and initialForm() instead of the parameters.
    _model = new SupplierDialogViewModel(context.api(), language, std::move(companyId), std::move(supplierId),
                                         std::move(supplier), this);
    const SupplierForm &initial = _model->initialForm();
    const auto pick = [&language](const char *german, const char *english) {
        return language.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *title = new QLabel((_model->isEdit() ? pick("Bearbeiten", "Edit") : pick("Neu", "New")) + u' ' +
                             context.localizations().accountingItemTitle(QStringLiteral("suppliers")));
    title->setObjectName(QStringLiteral("supplierDialogTitle"));
    title->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("supplierDialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(kSupplierDialogWidth);
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 8, 0);
    form->setSpacing(10);
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("supplierDialogError"));
    _error->setWordWrap(true);
    form->addWidget(_error);
    _companyName = recordLineEdit("supplierCompanyName", initial.companyName);
    form->addWidget(recordLabelled(pick("Firmenname *", "Company name *"), _companyName));
    _firstName = recordLineEdit("supplierFirstName", initial.firstName);
    _lastName = recordLineEdit("supplierLastName", initial.lastName);
    form->addWidget(recordPair(recordLabelled(pick("Vorname", "First name"), _firstName),
                               recordLabelled(pick("Nachname", "Last name"), _lastName)));
    _email = recordLineEdit("supplierEmail", initial.email);
    _phone = recordLineEdit("supplierPhone", initial.phone);
    form->addWidget(recordPair(recordLabelled(pick("E-Mail", "Email"), _email), recordLabelled(pick("Telefon", "Phone"), _phone)));
    _taxNumber = recordLineEdit("supplierTaxNumber", initial.taxNumber);
    _vatId = recordLineEdit("supplierVatId", initial.vatId);
    form->addWidget(recordPair(recordLabelled(pick("Steuernr.", "Tax No."), _taxNumber),
                               recordLabelled(pick("USt-IdNr.", "VAT ID"), _vatId)));
    _paymentTerms = recordLineEdit("supplierPaymentTerms", initial.paymentTerms);
    // Only a hint to input methods such as on-screen keyboards. It rejects nothing, so submit()
    // may pass on text that is not a number.
    _paymentTerms->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addWidget(recordLabelled(pick("Zahlungsziel (Tage)", "Terms (days)"), _paymentTerms));
    _note = recordMultiLine("supplierNote");
    // Caps the box at three text lines plus 16 px, measured with the font it has now: a line
    // spacing of 17 gives 3 * 17 + 16 = 67.
    _note->setMaximumHeight(3 * _note->fontMetrics().lineSpacing() + 16);
    _note->setPlainText(initial.note);
    form->addWidget(recordLabelled(pick("Notiz", "Note"), _note));
    form->addStretch();
    scroll->setWidget(content);
    // The content is fixed at 560 px and the horizontal bar is off, so the area asks for 584 px.
    // The spare 24 px leave room for the vertical bar without cutting off the fields.
    scroll->setMinimumWidth(kSupplierDialogWidth + 24);
    scroll->setMinimumHeight(460);
    root->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(pick("Abbrechen", "Cancel"));
    _cancel->setObjectName(QStringLiteral("supplierDialogCancel"));
    _cancel->setFlat(true);
    actions->addWidget(_cancel);
    _confirm = new QPushButton(_model->isEdit() ? pick("Speichern", "Save") : pick("Erstellen", "Create"));
    _confirm->setObjectName(QStringLiteral("supplierDialogConfirm"));
    // Enter in one of the single-line inputs triggers this button; in the note it inserts a line
    // break.
    _confirm->setDefault(true);
    actions->addWidget(_confirm);
    root->addLayout(actions);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click handler cannot await, so the task goes to fireAndForget() with the log and a label
    // for it.
    connect(_confirm, &QPushButton::clicked, this,
            [this] { fireAndForget(submit(), _context.log(), QStringLiteral("Supplier save")); });
    connect(_model, &ChangeNotifier::changed, this, &SupplierCreateDialog::sync);
    // Run once by hand because the signal reports only later changes. It must stay after the
    // widgets are built, since their pointers have no value until then.
    sync();
}

SupplierCreateDialog::~SupplierCreateDialog() = default;

// Brings the error label and the enabled state in line with the model. Without an error the label
// is emptied and hidden, so it takes no space in the form.
void SupplierCreateDialog::sync()
{
    const bool saving = _model->saving();
    _error->setVisible(_model->error().has_value());
    _error->setText(_model->error().value_or(QString()));
    paintAsError(_error);
    // The list type is spelled out because the pointers have different classes and no common type
    // could be deduced. Disabling the confirm button as well keeps a second click from starting
    // another save.
    for (QWidget *field : std::initializer_list<QWidget *>{_companyName, _firstName, _lastName, _email, _phone,
                                                            _taxNumber, _vatId, _paymentTerms, _note, _cancel, _confirm})
        field->setEnabled(!saving);
}

QCoro::Task<> SupplierCreateDialog::submit()
{
    // The values follow the member order of SupplierForm. Most are plain strings, so a swapped
    // pair would compile and save under the wrong field.
    SupplierForm form{_companyName->text(), _firstName->text(), _lastName->text(),     _email->text(),
                      _phone->text(),       _taxNumber->text(), _vatId->text(),        _paymentTerms->text(),
                      _note->toPlainText()};
    // Taken before the wait, because the dialog may be destroyed while the request runs.
    Mounted mounted(this);
    auto saving = _model->submit(std::move(form));
    const std::optional<Supplier> saved = co_await std::move(saving);
    // The mounted test comes first: once the dialog is gone, no member may be touched. Without a
    // supplier the dialog stays open with the typed values.
    if (!mounted || !saved)
        co_return;
    // Must precede accept(), whose accepted signal makes openSupplierDialog() copy this value.
    _saved = saved;
    accept();
}

namespace {

// Waits for the dialog and returns what it saved, or none when it closed without being accepted.
QCoro::Task<std::optional<Supplier>> openSupplierDialog(QWidget *anchor, SupplierCreateDialog *dialog)
{
    // The result lives apart from the dialog and is filled while the dialog still exists, so
    // nothing reads the dialog after the wait.
    auto saved = std::make_shared<std::optional<Supplier>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, saved] { *saved = dialog->saved(); });
    auto waiting = DialogHost::openAndWait(anchor, dialog, false);
    co_await std::move(waiting);
    co_return *saved;
}

// Gives the show functions, which are not coroutines themselves, a task that finishes with no
// supplier.
QCoro::Task<std::optional<Supplier>> noSupplier()
{
    co_return std::nullopt;
}

} // namespace

// With no anchor, no dialog is built and the caller gets none, the same answer as after a cancel.
QCoro::Task<std::optional<Supplier>> showSupplierCreateDialog(EngineContext &context, QWidget *anchor, QString companyId)
{
    if (!anchor)
        return noSupplier();
    return openSupplierDialog(anchor, new SupplierCreateDialog(context, std::move(companyId), std::nullopt, std::nullopt));
}

// The supplier comes before its id here, but the dialog's constructor takes the id first.
QCoro::Task<std::optional<Supplier>> showSupplierEditDialog(EngineContext &context, QWidget *anchor, QString companyId,
                                                            Supplier supplier, QString supplierId)
{
    if (!anchor)
        return noSupplier();
    return openSupplierDialog(anchor, new SupplierCreateDialog(context, std::move(companyId), std::move(supplierId),
                                                               std::move(supplier)));
}

} // namespace palvero
