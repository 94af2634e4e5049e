/*
 * Shows one purchase document as an editor page around a view model that holds the state. Input
 * goes to the model, and its changed signal runs sync(), which writes the state back into the
 * widgets and rebuilds the line rows. Line editing and date picking are coroutines that wait for a
 * dialog and then pass the result to the model, provided the page still exists. Loading starts
 * after the page is first shown. Texts and icons are set apart from the layout, so that a change
 * of language or theme can apply them again.
 */
#include "views/desktop/accounting/purchasing/desktop_purchase_document_editor.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toast.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/purchasing/purchase_document_editor_view_model.h"
#include "viewmodels/accounting/purchasing/purchase_lines.h"
#include "views/desktop/accounting/invoices/editor_page_frame.h"
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"
#include "views/desktop/accounting/purchasing/purchase_item_dialog.h"
#include "views/desktop/accounting/records/record_error_card.h"
#include "views/desktop/accounting/records/record_icons.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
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

#include <algorithm>

namespace palvero {

using mervane_shared::PurchaseDocumentItem;
using mervane_shared::Supplier;

namespace {

/// A date field with its calendar button at its end.
QWidget *purchaseDateField(QLineEdit *field, QToolButton *pick)
{
    // Both widgets pass to the box through its layout. The field has the stretch and takes the
    // spare width, while the button keeps its own size.
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field, 1);
    pick->setAutoRaise(true);
    layout->addWidget(pick);
    return box;
}

} // namespace

DesktopPurchaseDocumentEditor::DesktopPurchaseDocumentEditor(EngineContext &context, QString title, QString docType,
                                                             std::optional<QString> documentId, QWidget *parent)
    : QWidget(parent), _context(context)
{
    setObjectName(QStringLiteral("DesktopPurchaseDocumentEditor"));
    // The localizations are fetched through a function on use instead of being stored, so texts
    // picked later follow the current language. The functions hold a reference to the context,
    // which must outlive this page.
    const RecordLanguage language([&context]() -> const AppLocalizations & { return context.localizations(); }, false);
    // The page is the model's parent, so the model lives as long as the page does. It has to exist
    // before the connections and applyTexts() below, as text() asks it for the language.
    _model = new PurchaseDocumentEditorViewModel(context.session(), context.api(), context.clock(), language,
                                                 std::move(title), std::move(docType), std::move(documentId),
                                                 [&context] { return context.localizations().localeName(); }, this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const EditorPageBar bar = editorPageBar(QStringLiteral("purchaseEditor"));
    _back = bar.back;
    _title = bar.title;
    _save = addEditorBarButton(bar, "purchaseSaveButton", true);
    _finalize = addEditorBarButton(bar, "purchaseFinalizeButton", true);
    root->addWidget(bar.bar);

    // The order of the pages is fixed: sync() selects 0 for the busy page and 1 for the form.
    _body = new QStackedWidget;
    _body->addWidget(editorBusyPage("purchaseEditorBusy"));
    _scroll = editorScrollArea(QStringLiteral("purchaseEditorScroll"));
    // buildForm() creates the fields and buttons that the connections, applyIcons() and
    // applyTexts() use, so it must run before them.
    _scroll->setWidget(buildForm());
    _body->addWidget(_scroll);
    root->addWidget(_body, 1);

    // The clicked handlers cannot wait for a task, so it is started here and left to run, with the
    // log and a name for it. The handlers copy this local function because they outlive the
    // constructor.
    const auto run = [this](QCoro::Task<> task, const char *what) {
        fireAndForget(std::move(task), _context.log(), QString::fromLatin1(what));
    };
    connect(_back, &QToolButton::clicked, this, &DesktopPurchaseDocumentEditor::close);
    connect(_save, &QPushButton::clicked, this, [this, run] { run(_model->save(), "Purchase document save"); });
    connect(_finalize, &QPushButton::clicked, this, [this, run] { run(_model->finalize(), "Purchase document finalize"); });
    connect(_issuedPick, &QToolButton::clicked, this, [this, run] { run(pickDate(true), "Purchase issued date"); });
    connect(_duePick, &QToolButton::clicked, this, [this, run] { run(pickDate(false), "Purchase due date"); });
    connect(_addItem, &QPushButton::clicked, this, [this, run] {
        // The index just past the last line stands for a new one. With three lines, editItem(3)
        // finds no line to load and passes 4 to the dialog as the line's number.
        const int count = _model->document() ? int(_model->document()->items.size()) : 0;
        run(editItem(count), "Purchase line");
    });
    // activated reports choices of the user, not changes made by code. The entry's data is the
    // supplier id, so the model does not depend on the position in the list.
    connect(_supplier, &QComboBox::activated, this, [this](int index) {
        _model->selectSupplier(_supplier->itemData(index).toString());
    });
    // textEdited is not emitted by setText(), so values written by sync() do not come back to the
    // model as input.
    connect(_currency, &QLineEdit::textEdited, this, [this](const QString &value) { _model->setCurrencyText(value); });
    connect(_issued, &QLineEdit::textEdited, this, [this](const QString &value) { _model->setIssuedDateText(value); });
    connect(_due, &QLineEdit::textEdited, this, [this](const QString &value) { _model->setDueDateText(value); });
    connect(_terms, &QLineEdit::textEdited, this, [this](const QString &value) { _model->setTermsText(value); });
    connect(_docTitle, &QLineEdit::textEdited, this, [this](const QString &value) { _model->setTitleText(value); });
    connect(_model, &ChangeNotifier::changed, this, &DesktopPurchaseDocumentEditor::sync);
    connect(_model, &PurchaseDocumentEditorViewModel::notice, this, [this](const QString &message) { showSnack(this, message); });
    // A new language sets all texts again without rebuilding the form.
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &DesktopPurchaseDocumentEditor::applyTexts);
    // The first call also fills the page: applyTexts() ends in sync(), which shows the model's
    // state before anything is loaded.
    applyIcons();
    applyTexts();
}

DesktopPurchaseDocumentEditor::~DesktopPurchaseDocumentEditor() = default;

QString DesktopPurchaseDocumentEditor::text(const char *de, const char *en) const
{
    // The literals hold umlauts and are therefore decoded as UTF-8.
    return _model->language().pick(QString::fromUtf8(de), QString::fromUtf8(en));
}

int DesktopPurchaseDocumentEditor::linesBoxHeight(int bodyHeight)
{
    // The lines get 45 percent of the body's height, held between 240 and 560. A body of 1000
    // gives 450, one of 400 would give 180 and gets 240, and one of 1400 would give 630 and gets
    // 560.
    return std::clamp(int(bodyHeight * 0.45), 240, 560);
}

QWidget *DesktopPurchaseDocumentEditor::buildForm()
{
    // The labels and buttons are created without texts; applyTexts() fills them in. The caller
    // hands the form to the scroll area, which then owns it.
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("purchaseEditorForm"));
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    _error = new QLabel;
    _error->setObjectName(QStringLiteral("purchaseEditorError"));
    _error->setWordWrap(true);
    // Lets the user mark and copy the message.
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_error);

    auto *partyRow = new QHBoxLayout;
    partyRow->setSpacing(12);
    _supplierLabel = salesFieldLabel();
    _supplier = new QComboBox;
    _supplier->setObjectName(QStringLiteral("purchaseSupplierChoice"));
    partyRow->addWidget(editorFieldColumn(_supplierLabel, _supplier), 1);
    _currencyLabel = salesFieldLabel();
    _currency = new QLineEdit;
    _currency->setObjectName(QStringLiteral("purchaseCurrencyField"));
    QWidget *currencyBox = editorFieldColumn(_currencyLabel, _currency);
    currencyBox->setFixedWidth(160);
    partyRow->addWidget(currencyBox);
    layout->addLayout(partyRow);

    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    _issuedLabel = salesFieldLabel();
    _issued = new QLineEdit;
    _issued->setObjectName(QStringLiteral("purchaseIssuedField"));
    _issuedPick = new QToolButton;
    _issuedPick->setObjectName(QStringLiteral("purchaseIssuedPick"));
    dateRow->addWidget(editorFieldColumn(_issuedLabel, purchaseDateField(_issued, _issuedPick)), 1);
    _dueLabel = salesFieldLabel();
    _due = new QLineEdit;
    _due->setObjectName(QStringLiteral("purchaseDueField"));
    _duePick = new QToolButton;
    _duePick->setObjectName(QStringLiteral("purchaseDuePick"));
    dateRow->addWidget(editorFieldColumn(_dueLabel, purchaseDateField(_due, _duePick)), 1);
    _termsLabel = salesFieldLabel();
    _terms = new QLineEdit;
    _terms->setObjectName(QStringLiteral("purchaseTermsField"));
    // This is a hint for input methods such as on-screen keyboards. It does not keep other
    // characters out, so the model receives the text as typed.
    _terms->setInputMethodHints(Qt::ImhDigitsOnly);
    QWidget *termsBox = editorFieldColumn(_termsLabel, _terms);
    termsBox->setFixedWidth(140);
    dateRow->addWidget(termsBox);
    layout->addLayout(dateRow);

    _titleLabel = salesFieldLabel();
    _docTitle = new QLineEdit;
    _docTitle->setObjectName(QStringLiteral("purchaseTitleField"));
    layout->addWidget(editorFieldColumn(_titleLabel, _docTitle));

    auto *itemsRow = new QHBoxLayout;
    _itemsHeading = new QLabel;
    _itemsHeading->setProperty("styleRole", QStringLiteral("titleMedium"));
    itemsRow->addWidget(_itemsHeading, 1);
    _addItem = new QPushButton;
    _addItem->setObjectName(QStringLiteral("purchaseAddLine"));
    itemsRow->addWidget(_addItem);
    layout->addLayout(itemsRow);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("purchaseLinesCard"));
    card->setProperty("styleRole", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *linesScroll = new QScrollArea;
    linesScroll->setWidgetResizable(true);
    linesScroll->setFrameShape(QFrame::NoFrame);
    auto *lines = new QWidget;
    _linesLayout = new QVBoxLayout(lines);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(0);
    // This stretch stays the last item of the layout and holds the rows at the top. syncLines()
    // relies on it: it inserts before the last item and never removes it.
    _linesLayout->addStretch();
    linesScroll->setWidget(lines);
    cardLayout->addWidget(linesScroll);
    _linesCard = card;
    // The lower bound of linesBoxHeight(), used until the first resize sets the height from the
    // body.
    _linesCard->setFixedHeight(240);
    layout->addWidget(card);

    _total = new QLabel;
    _total->setObjectName(QStringLiteral("purchaseTotalLine"));
    _total->setProperty("styleRole", QStringLiteral("titleMedium"));
    _total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(_total);
    layout->addStretch();
    return form;
}

void DesktopPurchaseDocumentEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for example after being hidden. The flag lets the loading
    // start once, so that returning to the page does not run bootstrap() again.
    if (_started)
        return;
    _started = true;
    // After the first frame, and only while the page still exists.
    QTimer::singleShot(0, this, [this] {
        fireAndForget(_model->bootstrap(), _context.log(), QStringLiteral("Purchase document editor start"));
    });
}

void DesktopPurchaseDocumentEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measured on the body and not on the page, so that the bar above it does not count.
    _linesCard->setFixedHeight(linesBoxHeight(_body->height()));
}

void DesktopPurchaseDocumentEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette changes can arrive while the page is still being built. Of the buttons that
    // applyIcons() touches, _addItem is the last to be created, so once it is set the others are
    // there too.
    if (event->type() == QEvent::PaletteChange && _addItem) {
        applyIcons();
        // The line rows are rebuilt after the theme's repolish, which must not see them deleted.
        QTimer::singleShot(0, this, &DesktopPurchaseDocumentEditor::syncLines);
    }
}

void DesktopPurchaseDocumentEditor::applyIcons()
{
    // The arrow is a shaft from x = 20 to x = 4 at height 12, and a head whose two strokes meet at
    // the shaft's left end, (4, 12).
    LineDrawing arrow;
    arrow.lines.addPath(linePolyline({{20, 12}, {4, 12}}));
    arrow.lines.addPath(linePolyline({{11, 5}, {4, 12}, {11, 19}}));
    _back->setText(QString());
    const ThemeColors colours = themeColorsOf(this);
    // The colour goes in as a fixed value, so the arrow has to be drawn again when the palette
    // changes. Without a valid theme colour the palette's text colour is used.
    _back->setIcon(lineIcon(arrow, colours.onSurface.isValid() ? colours.onSurface : palette().color(QPalette::WindowText), 20));
    _back->setIconSize(QSize(20, 20));
    setThemedIcon(_issuedPick, LineIcon::calendarToday, this);
    setThemedIcon(_duePick, LineIcon::calendarToday, this);
    setSalesButtonIcon(_addItem, LineIcon::add);
}

void DesktopPurchaseDocumentEditor::close()
{
    // This method hides QWidget::close(), which is not called here. The signal comes first, so
    // directly connected receivers run before the page is popped.
    Q_EMIT closed();
    popEditorPage(this);
}

void DesktopPurchaseDocumentEditor::applyTexts()
{
    _save->setText(text("Entwurf speichern", "Save draft"));
    _finalize->setText(text("Finalisieren", "Finalize"));
    _supplierLabel->setText(_context.localizations().accountingItemTitle(QStringLiteral("suppliers")));
    _currencyLabel->setText(text("Währung", "Currency"));
    _issuedLabel->setText(text("Ausgestellt (JJJJ-MM-TT)", "Issued (YYYY-MM-DD)"));
    _dueLabel->setText(text("Fällig (JJJJ-MM-TT)", "Due (YYYY-MM-DD)"));
    _termsLabel->setText(text("Zahlungsziel (Tage)", "Terms (days)"));
    _titleLabel->setText(text("Titel", "Title"));
    _issuedPick->setToolTip(text("Datum", "Date"));
    _duePick->setToolTip(text("Datum", "Date"));
    _itemsHeading->setText(text("Positionen", "Items"));
    _addItem->setText(text("Hinzufügen", "Add"));
    // The row tooltips are set when the rows are built, so a new language reaches them through the
    // rebuild that sync() ends with.
    sync();
    syncLines();
}

void DesktopPurchaseDocumentEditor::sync()
{
    const PurchaseDocumentEditorViewModel &m = *_model;
    const bool locked = m.isLocked();
    _title->setText(m.barTitle());
    _save->setEnabled(m.canSave());
    _finalize->setEnabled(m.canFinalize());
    // The busy page shows just while there is no document yet. Once one is loaded, a busy model
    // keeps the form in view, so the user does not lose sight of the entries.
    _body->setCurrentIndex(m.busy() && !m.document() ? 0 : 1);
    _error->setVisible(m.error().has_value());
    _error->setText(m.error().value_or(QString()));
    paintAsError(_error);

    {
        // Clearing and refilling the box changes its current index several times. The blocker
        // keeps these steps from being signalled as changes until the block ends.
        const QSignalBlocker quiet(_supplier);
        _supplier->clear();
        for (const Supplier &supplier : m.suppliers()) {
            const QString id = supplier.id.value_or(QString());
            // A supplier without an id is left out, because the id is all that a choice passes to
            // the model.
            if (!id.isEmpty())
                _supplier->addItem(supplier.displayName(), id);
        }
        const std::optional<QString> &chosen = m.selectedSupplierId();
        // An index of -1 shows no entry. That is the case without a choice, and also when the
        // chosen id is not in the list, as findData() then returns -1.
        _supplier->setCurrentIndex(chosen ? _supplier->findData(*chosen) : -1);
    }
    // Typing can lead back here through the model while the cursor is still in the field.
    // QLineEdit::setText() moves the cursor to the end, so an unchanged text should not be set
    // again.
    setTextIfChanged(_currency, m.currencyText());
    setTextIfChanged(_issued, m.issuedDateText());
    setTextIfChanged(_due, m.dueDateText());
    setTextIfChanged(_terms, m.termsText());
    setTextIfChanged(_docTitle, m.titleText());
    // A locked document stays readable, but its fields and the buttons that change it are switched
    // off. Save and Finalize are not in this list; the model decides on them above.
    for (QWidget *field : std::initializer_list<QWidget *>{_supplier, _currency, _issued, _due, _terms, _docTitle,
                                                            _issuedPick, _duePick, _addItem})
        field->setEnabled(!locked);
    _total->setVisible(m.document().has_value());
    _total->setText(m.totalText());
    syncLines();
}

void DesktopPurchaseDocumentEditor::syncLines()
{
    // Removes everything but the stretch at the end. takeAt() only detaches an item, so the widget
    // and the item are both deleted by hand. The widgets go at once, which is why this must not
    // run inside the click handler of a row's button.
    while (_linesLayout->count() > 1) {
        QLayoutItem *item = _linesLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    // Without a document the list stays empty.
    if (!_model->document())
        return;
    const bool locked = _model->isLocked();
    const QList<PurchaseDocumentItem> &items = _model->document()->items;
    for (int index = 0; index < items.size(); ++index) {
        const PurchaseDocumentItem &item = items.at(index);
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("purchaseLine_%1").arg(index));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 8, 8, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(item.name);
        texts->addWidget(name);
        auto *subtitle = new QLabel(purchaseLineSubtitle(item));
        subtitle->setProperty("styleRole", QStringLiteral("bodySmall"));
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto *gross = new QLabel(purchaseMoneyText(item.lineGross));
        gross->setObjectName(QStringLiteral("purchaseLineGross_%1").arg(index));
        rowLayout->addWidget(gross);
        auto *edit = new QToolButton;
        edit->setObjectName(QStringLiteral("purchaseLineEdit_%1").arg(index));
        edit->setAutoRaise(true);
        setThemedIcon(edit, LineIcon::edit, this);
        edit->setToolTip(text("Bearbeiten", "Edit"));
        edit->setEnabled(!locked);
        rowLayout->addWidget(edit);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("purchaseLineDelete_%1").arg(index));
        remove->setAutoRaise(true);
        setThemedIcon(remove, LineIcon::deleteOutline, this);
        remove->setToolTip(text("Löschen", "Delete"));
        remove->setEnabled(!locked);
        rowLayout->addWidget(remove);
        // The index captured here belongs to the current list. It stays right because the rows are
        // built anew, with new indexes, when sync() shows a changed document.
        connect(edit, &QToolButton::clicked, this, [this, index] {
            fireAndForget(editItem(index), _context.log(), QStringLiteral("Purchase line"));
        });
        // Removing rebuilds the rows, this button among them: leave the click handler first.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            // The timer is tied to the model instead of the button, so the removal still happens
            // if the row has been replaced in the meantime.
            QTimer::singleShot(0, _model, [model = QPointer(_model), index] {
                if (model)
                    model->removeLine(index);
            });
        });
        // The last position belongs to the stretch, so count() - 1 puts the row right before it.
        // In an empty list, count() is 1 and the row goes to position 0.
        _linesLayout->insertWidget(_linesLayout->count() - 1, row);
        // Dividers stand between rows and not after the last one: two lines give row, divider, row
        // and then the stretch.
        if (index + 1 < items.size()) {
            auto *divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            _linesLayout->insertWidget(_linesLayout->count() - 1, divider);
        }
    }
}

QCoro::Task<> DesktopPurchaseDocumentEditor::editItem(int index)
{
    if (_model->isLocked() || !_model->document())
        co_return;
    // This refers into the model's document, which can change while the dialog is open. It is
    // therefore used before the wait only, and the line is copied out.
    const QList<PurchaseDocumentItem> &items = _model->document()->items;
    std::optional<PurchaseDocumentItem> line;
    // An index outside the list leaves the line empty, which is how a new line is asked for.
    if (index >= 0 && index < items.size())
        line = items.at(index);
    // Set up before the wait, because the page can be destroyed while the dialog is open. The
    // model is a child of the page, so this one check covers both.
    Mounted mounted(this);
    auto editing = PurchaseItemDialog::edit(this, _model->language(), _model->activeUnits(), std::move(line), index + 1);
    std::optional<PurchaseDocumentItem> result = co_await std::move(editing);
    // Without a result the document is left as it was. Otherwise the model gets the same index
    // that was opened, which for a new line is the former number of lines.
    if (mounted && result)
        _model->applyLine(index, std::move(*result));
}

QCoro::Task<> DesktopPurchaseDocumentEditor::pickDate(bool issued)
{
    if (_model->isLocked())
        co_return;
    // The picker starts from the text now in the model, so a date typed by hand is taken into
    // account. The model settles the starting day for that text.
    const QDate initial = _model->pickerStart(issued ? _model->issuedDateText() : _model->dueDateText());
    Mounted mounted(this);
    auto picking = DatePickerDialog::pick(this, initial, PurchaseDocumentEditorViewModel::pickerFirst(),
                                          PurchaseDocumentEditorViewModel::pickerLast(), text("OK", "OK"),
                                          text("Abbrechen", "Cancel"));
    const std::optional<QDate> picked = co_await std::move(picking);
    // Checked before _model is used again, since the page may be gone by now. A picker closed
    // without a date changes nothing.
    if (!mounted || !picked)
        co_return;
    // The date goes to the model and not into the field, so that typed and picked dates take the
    // same way back through sync().
    if (issued)
        _model->pickIssuedDate(*picked);
    else
        _model->pickDueDate(*picked);
}

} // namespace palvero
