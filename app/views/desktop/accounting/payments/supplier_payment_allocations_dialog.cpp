/*
 * Shows the allocations of one supplier payment and lets the user save or remove them, with a view
 * model holding all the data. Input flows one way, from widget signals into the model; every
 * change the model announces comes back through sync, which refreshes the widgets from it. Two
 * stacks choose what is seen: spinner or form, and within the form the empty text or the list.
 * Their page numbers follow the order in which the constructor adds the pages, so that order and
 * the indexes used later must change together.
 */
#include "views/desktop/accounting/payments/supplier_payment_allocations_dialog.h"

#include "toolkit/dialog_host.h"
#include "toolkit/line_icon.h"
#include "toolkit/spinner.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/payments/supplier_allocations_view_model.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::PurchaseDocumentListRow;
using mervane_shared::SupplierPaymentAllocation;

namespace allocations_dialog_local {

constexpr int kContentWidth = 720;
constexpr int kAmountWidth = 180;

// Made without a parent; the layout it is added to hands it to the tiles widget, and the next
// rebuild deletes it.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace allocations_dialog_local

// The strings and the language are moved into the model, so the body must not read these
// parameters again. _tiles has to be declared before _tilesLayout, which is constructed on it. The
// model is a child of the dialog and goes with it.
SupplierPaymentAllocationsDialog::SupplierPaymentAllocationsDialog(Api &api, SessionLog &log, RecordLanguage language,
                                                                   QString companyId, QString paymentId,
                                                                   QString supplierId, QWidget *parent)
    : QDialog(parent),
      _log(log),
      _model(new SupplierAllocationsViewModel(api, std::move(language), std::move(companyId), std::move(paymentId),
                                              std::move(supplierId), this)),
      _error(new QLabel),
      _content(new QStackedWidget),
      _spinner(new Spinner),
      _document(new ElidedComboBox),
      _amount(new QLineEdit),
      _save(new QPushButton),
      _list(new QStackedWidget),
      _empty(new QLabel),
      _tiles(new QWidget),
      _tilesLayout(new QVBoxLayout(_tiles))
{
    using namespace allocations_dialog_local;
    setObjectName(QStringLiteral("supplierAllocationsDialog"));
    // Taken from the model because the constructor's own language has been moved from.
    const RecordLanguage &lang = _model->language();
    const auto pick = [&lang](const char *german, const char *english) {
        return lang.pick(QString::fromUtf8(german), QString::fromUtf8(english));
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(12);
    auto *heading = new QLabel(pick("Zahlungszuordnungen (Lieferant)", "Supplier payment allocations"));
    heading->setObjectName(QStringLiteral("supplierAllocationsTitle"));
    heading->setProperty("styleRole", QStringLiteral("titleLarge"));
    root->addWidget(heading);

    // The fixed width and minimum height keep the dialog from changing its width or collapsing
    // when the small spinner page takes the form's place.
    _content->setFixedWidth(kContentWidth);
    _content->setMinimumHeight(320);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner->setObjectName(QStringLiteral("supplierAllocationsBusy"));
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    // Page 0 of _content, the one sync shows while the model is busy.
    _content->addWidget(spinnerPage);

    auto *main = new QWidget;
    auto *mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(12);
    _error->setObjectName(QStringLiteral("supplierAllocationsError"));
    _error->setWordWrap(true);
    mainLayout->addWidget(_error);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *documentField = new QVBoxLayout;
    documentField->setSpacing(2);
    documentField->addWidget(new QLabel(pick("Einkaufsbeleg", "Purchase document")));
    _document->setObjectName(QStringLiteral("supplierAllocationsDocument"));
    // The box is sized for about ten characters instead of its longest label, so a long document
    // label cannot push the amount and the button out of the fixed width. The row's stretch then
    // gives it the space left over.
    _document->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _document->setMinimumContentsLength(10);
    _document->view()->setTextElideMode(Qt::ElideRight);
    documentField->addWidget(_document);
    row->addLayout(documentField, 1);
    auto *amountField = new QVBoxLayout;
    amountField->setSpacing(2);
    amountField->addWidget(new QLabel(pick("Betrag", "Amount")));
    _amount->setObjectName(QStringLiteral("supplierAllocationsAmount"));
    _amount->setFixedWidth(kAmountWidth);
    // Only a hint for on-screen keyboards; it does not check typed text, which reaches the model
    // as it stands.
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountField->addWidget(_amount);
    row->addLayout(amountField);
    _save->setObjectName(QStringLiteral("supplierAllocationsSave"));
    _save->setText(pick("Speichern", "Save"));
    row->addWidget(_save, 0, Qt::AlignBottom);
    mainLayout->addLayout(row);

    _empty->setObjectName(QStringLiteral("supplierAllocationsEmpty"));
    _empty->setText(pick("Keine Zuordnungen", "No allocations"));
    _empty->setAlignment(Qt::AlignCenter);
    // Page 0 of _list, for no allocations; the scroll area added below becomes page 1.
    _list->addWidget(_empty);
    _tiles->setObjectName(QStringLiteral("supplierAllocationsList"));
    _tilesLayout->setContentsMargins(0, 0, 0, 0);
    _tilesLayout->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the tiles take the full width of the scroll area; otherwise they would keep their own
    // size hint.
    scroll->setWidgetResizable(true);
    scroll->setWidget(_tiles);
    _list->addWidget(scroll);
    mainLayout->addWidget(_list, 1);
    _content->addWidget(main);
    root->addWidget(_content, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *close = new QPushButton(pick("Schließen", "Close"));
    close->setObjectName(QStringLiteral("supplierAllocationsClose"));
    close->setFlat(true);
    actions->addWidget(close);
    root->addLayout(actions);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only for a choice by the user, so refilling the box in sync never comes back
    // here as a choice. Entry 0 is "No document" and becomes nullopt; entry 1 is the model's first
    // document.
    connect(_document, &QComboBox::activated, this, [this](int index) {
        const QString id = _document->itemData(index).toString();
        _model->choose(index <= 0 ? std::nullopt : std::optional<QString>(id));
    });
    // textChanged also fires when sync sets the text, which then hands the model the text it
    // already holds.
    connect(_amount, &QLineEdit::textChanged, this, [this](const QString &text) { _model->setAmountText(text); });
    connect(_save, &QPushButton::clicked, this,
            [this] { fireAndForget(_model->upsert(), _log, QStringLiteral("Save supplier allocation")); });
    // Connected before the load starts, so none of its changes is missed; the direct sync call
    // first brings the widgets in line with the model's starting state.
    connect(_model, &ChangeNotifier::changed, this, &SupplierPaymentAllocationsDialog::sync);
    sync();
    fireAndForget(_model->reload(), _log, QStringLiteral("Supplier allocations load"));
}

SupplierPaymentAllocationsDialog::~SupplierPaymentAllocationsDialog() = default;

void SupplierPaymentAllocationsDialog::sync()
{
    const bool busy = _model->busy();
    _content->setCurrentIndex(busy ? 0 : 1);
    _error->setVisible(_model->error().has_value());
    _error->setText(_model->error().value_or(QString()));
    paintAsError(_error);
    // Nothing below runs during a request: the document list, the typed amount and the tiles stay
    // as they were behind the spinner and are refreshed by the first change after it.
    if (busy)
        return;
    {
        // Emptying and refilling the box moves its current index several times; blocked, it does
        // not announce these passing states. The braces end the block before the amount is
        // handled.
        const QSignalBlocker blocker(_document);
        _document->clear();
        _document->addItem(_model->language().pick(QStringLiteral("Kein Dokument"), QStringLiteral("No document")),
                           QString());
        for (const PurchaseDocumentListRow &document : _model->documents())
            _document->addItem(SupplierAllocationsViewModel::docLabel(document), document.id);
        const std::optional<QString> &chosen = _model->chosenDocumentId();
        // findData gives -1 for a chosen document that is not in the list, and qMax turns that
        // into entry 0, "No document". Without it the box would show no entry at all.
        const int index = chosen && !chosen->isEmpty() ? _document->findData(*chosen) : 0;
        _document->setCurrentIndex(qMax(0, index));
    }
    // setText moves the cursor to the end, so it is called only when the texts differ; otherwise
    // each change from the model would disturb someone correcting a digit in the middle.
    if (_amount->text() != _model->amountText())
        _amount->setText(_model->amountText());
    rebuildTiles();
}

void SupplierPaymentAllocationsDialog::rebuildTiles()
{
    using namespace allocations_dialog_local;
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem *item = _tilesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<SupplierPaymentAllocation> &allocations = _model->allocations();
    _list->setCurrentIndex(allocations.isEmpty() ? 0 : 1);
    const RecordLanguage &language = _model->language();
    for (int i = 0; i < allocations.size(); ++i) {
        const SupplierPaymentAllocation &allocation = allocations.at(i);
        // A line goes before each tile but the first: three allocations give two lines, with none
        // at the top or bottom.
        if (i > 0)
            _tilesLayout->addWidget(divider());
        auto *tile = new QWidget;
        // The number is the position in the list, so after a removal the later tiles take new
        // names.
        tile->setObjectName(QStringLiteral("supplierAllocation_%1").arg(i));
        auto *layout = new QHBoxLayout(tile);
        layout->setContentsMargins(8, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(_model->allocationTitle(allocation));
        title->setObjectName(QStringLiteral("supplierAllocationTitle_%1").arg(i));
        texts->addWidget(title);
        auto *amount = new QLabel(language.pick(QStringLiteral("Betrag"), QStringLiteral("Amount")) + QStringLiteral(": ") +
                                  SupplierAllocationsViewModel::amountLabel(allocation.amount));
        amount->setObjectName(QStringLiteral("supplierAllocationAmount_%1").arg(i));
        texts->addWidget(amount);
        layout->addLayout(texts, 1);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("supplierAllocationDelete_%1").arg(i));
        remove->setAutoRaise(true);
        setThemedIcon(remove, LineIcon::deleteOutline, this);
        remove->setToolTip(language.pick(QStringLiteral("Löschen"), QStringLiteral("Delete")));
        // The click comes later, when the model may have replaced its list; the handler therefore
        // keeps its own copy of the id and not the reference.
        const QString documentId = allocation.purchaseDocumentId;
        connect(remove, &QToolButton::clicked, this, [this, documentId] {
            fireAndForget(_model->remove(documentId), _log, QStringLiteral("Delete supplier allocation"));
        });
        layout->addWidget(remove);
        _tilesLayout->addWidget(tile);
    }
    // Takes up the spare height so that a few tiles stay at the top instead of spreading out. It
    // is an item like the others, removed by the next rebuild.
    _tilesLayout->addStretch();
}

// A QCoro task runs at once up to its first co_await, so the dialog is already built and loading
// when the caller gets the task. The references api and log must outlive the dialog, which keeps
// using them.
QCoro::Task<> showSupplierPaymentAllocationsDialog(QWidget *anchor, Api &api, SessionLog &log, RecordLanguage language,
                                                   QString companyId, QString paymentId, QString supplierId)
{
    auto *dialog = new SupplierPaymentAllocationsDialog(api, log, std::move(language), std::move(companyId),
                                                        std::move(paymentId), std::move(supplierId));
    auto waiting = DialogHost::openAndWait(anchor, dialog, true);
    co_await std::move(waiting);
}

} // namespace palvero
