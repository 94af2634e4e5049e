/*
 * Shows the price lists assigned to a customer and turns clicks into requests on the shared model.
 * Nothing is changed locally: each button starts a model coroutine, and the model's change notice
 * leads to sync(), which rebuilds the rows from the current assignments. For a new assignment the
 * section supplies the dialog as a function, and the model calls it with the lists on offer. The
 * surrounding dialog reports its own saving state through setSaving(), which is combined with the
 * model's busy state for the header buttons.
 */
#include "views/desktop/accounting/customers/customer_price_list_section.h"

#include "toolkit/collapsible_section.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/customers/customer_price_lists_model.h"
#include "views/desktop/accounting/customers/assign_price_list_dialog.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::AccountingCustomerPriceList;

// The model and the log are held by reference and must outlive the section. _rowsLayout is
// constructed on _rows, and members are initialised in declaration order, so _rows has to be
// declared first in the class.
CustomerPriceListSection::CustomerPriceListSection(CustomerPriceListsModel &model, SessionLog &log,
                                                   const QString &title, QWidget *parent)
    : QWidget(parent),
      _model(model),
      _log(log),
      _section(new CollapsibleSection(title, this, false)),
      _refresh(new QToolButton),
      _assign(new QPushButton),
      _spinner(new Spinner(nullptr, 24)),
      _none(new QLabel),
      _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows))
{
    setObjectName(QStringLiteral("customerPriceListSection"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_section);
    const RecordLanguage &language = _model.language();
    _refresh->setObjectName(QStringLiteral("customerPriceListsRefresh"));
    setRecordButtonIcon(_refresh, LineIcon::refresh);
    _refresh->setToolTip(language.pick(QStringLiteral("Preislisten aktualisieren"), QStringLiteral("Refresh price lists")));
    _section->addHeaderWidget(_refresh);
    _assign->setObjectName(QStringLiteral("customerPriceListsAssign"));
    setRecordButtonIcon(_assign, LineIcon::add);
    _assign->setText(language.pick(QStringLiteral("Zuweisen"), QStringLiteral("Assign")));
    _section->addHeaderWidget(_assign);
    // The section's subtitle doubles as the error line; sync() shows it only while the model has
    // an error.
    _section->subtitle()->setObjectName(QStringLiteral("customerPriceListsError"));
    _spinner->setObjectName(QStringLiteral("customerPriceListsLoading"));
    _section->bodyLayout()->addWidget(_spinner, 0, Qt::AlignCenter);
    _none->setObjectName(QStringLiteral("customerPriceListsNone"));
    _none->setText(language.pick(QStringLiteral("Keine Preislisten zugewiesen."), QStringLiteral("No assigned price lists.")));
    _section->bodyLayout()->addWidget(_none);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(2);
    _section->bodyLayout()->addWidget(_rows);

    connect(_refresh, &QToolButton::clicked, this,
            [this] { fireAndForget(_model.load(), _log, QStringLiteral("Customer price lists load")); });
    connect(_assign, &QPushButton::clicked, this, [this] {
        // The model decides when the dialog opens, and the section may be gone by then. The
        // guarded pointer becomes null in that case instead of dangling, and the language is
        // copied for the same reason.
        QPointer<QWidget> anchor(this);
        CustomerPriceListsModel::AssignDialog dialog = [anchor, language = _model.language()](
                                                           QList<mervane_shared::AccountingPriceList> offered)
            -> QCoro::Task<std::optional<PriceListAssignment>> {
            // This lambda returns the task of ask() and is not a coroutine itself. ask() takes its
            // arguments by value, so they live on in its own frame even if the lambda is destroyed
            // while the dialog is open.
            return AssignPriceListDialog::ask(anchor, std::move(offered), language);
        };
        fireAndForget(_model.assign(std::move(dialog)), _log, QStringLiteral("Customer price list assign"));
    });
    connect(&_model, &ChangeNotifier::changed, this, &CustomerPriceListSection::sync);
    sync();
}

// The flag is stored, not just applied, because a later change notice from the model runs sync()
// again and would otherwise enable the header buttons during a save.
void CustomerPriceListSection::setSaving(bool saving)
{
    _saving = saving;
    sync();
}

// Safe to call repeatedly: it derives everything from the model and _saving and keeps no state of
// its own between calls.
void CustomerPriceListSection::sync()
{
    const RecordLanguage &language = _model.language();
    const bool busy = _model.busy();
    _refresh->setEnabled(!busy && !_saving);
    _assign->setEnabled(!busy && !_saving);
    QLabel *subtitle = _section->subtitle();
    subtitle->setVisible(_model.error().has_value());
    subtitle->setText(_model.error().value_or(QString()));
    paintAsError(subtitle);
    _spinner->setVisible(busy);
    const QList<AccountingCustomerPriceList> &assignments = _model.assignments();
    // Exactly one of spinner, empty text and rows is meant to show. Busy wins over both others, so
    // a reload hides the old rows; with busy false, zero assignments show the text and one or more
    // show the rows.
    _none->setVisible(!busy && assignments.isEmpty());
    _rows->setVisible(!busy && !assignments.isEmpty());
    // takeAt() hands over the layout item but not the widget in it, so both need releasing. The
    // widget goes through deleteLater() because this can run as a result of a click on a button
    // inside that very row, and deleting it at once would destroy the sender while its signal is
    // still being delivered.
    while (QLayoutItem *item = _rowsLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (int i = 0; i < assignments.size(); ++i) {
        const AccountingCustomerPriceList &assignment = assignments.at(i);
        auto *row = new QWidget;
        // Names carry the position, not the price list id: the first row is
        // "customerPriceListRow_0", and a row gets a new number when the order changes.
        row->setObjectName(QStringLiteral("customerPriceListRow_%1").arg(i));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 2, 4, 2);
        auto *star = new QLabel;
        star->setObjectName(QStringLiteral("customerPriceListStar_%1").arg(i));
        star->setProperty("defaultStar", assignment.isDefault);
        setRecordLabelIcon(star, assignment.isDefault ? LineIcon::star : LineIcon::starOutline);
        layout->addWidget(star);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(_model.titleOf(assignment));
        title->setObjectName(QStringLiteral("customerPriceListTitle_%1").arg(i));
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        texts->addWidget(title);
        auto *period = new QLabel(_model.periodOf(assignment));
        period->setObjectName(QStringLiteral("customerPriceListPeriod_%1").arg(i));
        period->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(period);
        layout->addLayout(texts, 1);
        auto *setDefault = new QPushButton(language.pick(QStringLiteral("Als Standard setzen"), QStringLiteral("Set default")));
        setDefault->setObjectName(QStringLiteral("customerPriceListSetDefault_%1").arg(i));
        setDefault->setFlat(true);
        // The current default has nothing to set, so its button stays disabled even when the model
        // is idle.
        setDefault->setEnabled(!assignment.isDefault && !busy);
        layout->addWidget(setDefault);
        auto *unassign = new QToolButton;
        unassign->setObjectName(QStringLiteral("customerPriceListUnassign_%1").arg(i));
        setRecordButtonIcon(unassign, LineIcon::deleteOutline);
        unassign->setToolTip(language.pick(QStringLiteral("Zuweisung entfernen"), QStringLiteral("Unassign")));
        unassign->setEnabled(!busy);
        layout->addWidget(unassign);
        // Copied for the handlers below, since `assignment` refers into the model's list, which
        // may have been replaced by the time of a click. The connections end with the buttons when
        // the row is deleted.
        const QString id = assignment.priceListId;
        connect(setDefault, &QPushButton::clicked, this, [this, id] {
            fireAndForget(_model.setDefault(id), _log, QStringLiteral("Customer price list default"));
        });
        connect(unassign, &QToolButton::clicked, this, [this, id] {
            fireAndForget(_model.unassign(id), _log, QStringLiteral("Customer price list unassign"));
        });
        _rowsLayout->addWidget(row);
    }
}

} // namespace palvero
