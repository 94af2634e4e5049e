/*
 * Builds the widgets that the sales editors and sales lists have in common and keeps them in step
 * with their data. The builders return widgets or structs of plain pointers, mostly without texts;
 * separate fill, show and apply functions set texts, colours and states later and can be called
 * repeatedly. For a list, `addSalesListFrame` creates the page and connects it to the controller,
 * `applySalesListTexts` sets the translated texts and `syncSalesListFrame` copies the controller's
 * state into the widgets. User input goes to the controller, which must outlive the page because
 * the handlers hold it by reference.
 */
#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include "toolkit/chip_button.h"
#include "toolkit/elided_label.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_status_chip.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

QLabel *salesFieldLabel()
{
    auto *label = new QLabel;
    label->setProperty("styleRole", QStringLiteral("inputLabel"));
    return label;
}

ElidedComboBox::ElidedComboBox(QWidget *parent) : QComboBox(parent)
{
    // The size hint follows the minimum length of eight characters and not the longest entry, so a
    // long name cannot widen the form. `paintEvent` elides what then does not fit.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The style knows how much room the arrow and frame leave, so the text is cut to its edit
    // field, less four pixels, and then drawn by the style as usual.
    const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// The colours are read from the button's palette now and fixed in the pixmaps, so call it again
// after the palette changes.
void setSalesButtonIcon(QAbstractButton *button, LineIcon icon)
{
    // The disabled look drawn in its own colour: a derived one vanishes on dark buttons.
    QIcon drawn = lineIcon(icon, button->palette().color(QPalette::Active, QPalette::ButtonText), 18);
    drawn.addPixmap(lineIcon(icon, button->palette().color(QPalette::Disabled, QPalette::ButtonText), 18).pixmap(18, 18),
                    QIcon::Disabled);
    button->setIcon(drawn);
    button->setIconSize(QSize(18, 18));
}

// A push button that looks like an input field, with a search icon or a spinner at its right end.
// `setSalesTapField` finds both by the object names given here, so the names must match there.
QPushButton *salesTapField(const char *name)
{
    auto *field = new QPushButton;
    field->setObjectName(QString::fromLatin1(name));
    // The 32 pixels on the right keep the text clear of the icon or spinner, which the layout
    // places on top of the button.
    field->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 32px 8px 8px;"));
    auto *end = new QLabel;
    end->setObjectName(QStringLiteral("tapFieldEnd"));
    // Lets a click on the icon reach the button beneath, as for the spinner below.
    end->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *busy = new Spinner(nullptr, 16);
    busy->setObjectName(QStringLiteral("tapFieldBusy"));
    busy->setAttribute(Qt::WA_TransparentForMouseEvents);
    busy->hide();
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(8, 0, 10, 0);
    row->addStretch();
    row->addWidget(end);
    row->addWidget(busy);
    return field;
}

// Takes a field made by `salesTapField`; the child lookups are not checked for null.
void setSalesTapField(QPushButton *field, const QString &text, TapFieldEnd end)
{
    field->setText(text);
    auto *icon = field->findChild<QLabel *>(QStringLiteral("tapFieldEnd"));
    // The icon is drawn in the colour of the field's present enabled state, so set that state
    // before calling this.
    if (end == TapFieldEnd::search)
        icon->setPixmap(lineIcon(LineIcon::search,
                                 field->palette().color(field->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                        QPalette::ButtonText),
                                 16)
                            .pixmap(16, 16));
    icon->setVisible(end == TapFieldEnd::search);
    field->findChild<Spinner *>(QStringLiteral("tapFieldBusy"))->setVisible(end == TapFieldEnd::loading);
}

void showSalesError(QLabel *label, const std::optional<QString> &error)
{
    // Presence decides, not the content: an empty string that is set still shows the label, and no
    // value hides and clears it.
    label->setVisible(error.has_value());
    label->setText(error.value_or(QString()));
    // A style sheet: the application's QLabel rule would win over a palette colour.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(label).error.name(QColor::HexArgb)));
}

// The variant is fixed for the block's lifetime. The document variant uses eliding labels with one
// line per text, the invoice variant plain labels that wrap.
SalesInfoBlock::SalesInfoBlock(Variant variant, QWidget *parent)
    : QFrame(parent), _variant(variant), _title(variant == Variant::document ? new ElidedLabel : new QLabel),
      _lines(new QVBoxLayout)
{
    QFont title = font();
    if (variant == Variant::document) {
        title.setPointSizeF(title.pointSizeF() * 1.05);
        title.setWeight(QFont::Bold);
    } else {
        title.setWeight(QFont::DemiBold);
    }
    _title->setFont(title);
    _title->setObjectName(QStringLiteral("infoBlockTitle"));
    // Names and addresses are shown as typed; without this a label would guess whether the text is
    // markup.
    _title->setTextFormat(Qt::PlainText);
    _lines->setContentsMargins(0, 0, 0, 0);
    _lines->setSpacing(0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    column->addWidget(_title);
    column->addSpacing(6);
    column->addLayout(_lines);
    column->addStretch(1);
}

// Replaces title and lines, reusing the labels already there. The document variant keeps blank
// lines and the invoice variant drops them: "A", "", "B" gives three lines in the first and two in
// the second. If nothing is left, `emptyText` takes the place of the lines.
void SalesInfoBlock::setContent(const QString &title, const QStringList &lines, const QString &emptyText)
{
    if (auto *elided = qobject_cast<ElidedLabel *>(_title))
        elided->setFullText(title);
    else
        _title->setText(title);
    QStringList shown;
    for (const QString &line : lines) {
        if (_variant == Variant::document || !line.trimmed().isEmpty())
            shown << line;
    }
    // Noted before the hint is added, since `applyColors` uses it to tell a hint from real lines.
    _empty = shown.isEmpty();
    if (_empty)
        shown << emptyText;
    // Labels are removed or added at the end until their count matches: going from five lines to
    // two deletes three. A deleted widget leaves its layout by itself.
    while (_lineLabels.size() > shown.size())
        delete _lineLabels.takeLast();
    while (_lineLabels.size() < shown.size()) {
        QLabel *label = _variant == Variant::document ? new ElidedLabel(this) : new QLabel(this);
        label->setObjectName(QStringLiteral("infoBlockLine"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(_variant == Variant::invoice);
        label->setContentsMargins(0, 0, 0, 2);
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.86);
        label->setFont(small);
        _lines->addWidget(label);
        _lineLabels.append(label);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // An eliding label gets the whole text through `setFullText`, so that `shownLines` can
        // return it uncut.
        if (auto *elided = qobject_cast<ElidedLabel *>(_lineLabels[i]))
            elided->setFullText(shown[i]);
        else
            _lineLabels[i]->setText(shown[i]);
    }
    // Comes last, as new labels have no colour yet and reused ones may change between hint and
    // text.
    applyColors();
}

QString SalesInfoBlock::title() const
{
    if (const auto *elided = qobject_cast<const ElidedLabel *>(_title))
        return elided->fullText();
    return _title->text();
}

// Includes the hint when the block is empty, since that is shown in a line label too.
QStringList SalesInfoBlock::shownLines() const
{
    QStringList lines;
    for (const QLabel *label : _lineLabels) {
        const auto *elided = qobject_cast<const ElidedLabel *>(label);
        lines << (elided ? elided->fullText() : label->text());
    }
    return lines;
}

void SalesInfoBlock::applyColors()
{
    const ThemeColors colors = themeColorsOf(this);
    const QColor hint = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : palette().color(QPalette::PlaceholderText);
    // A style sheet, since the application's sheet colours labels over their palette.
    const QString sheet = _empty ? QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(hint.red()).arg(hint.green()).arg(hint.blue()).arg(hint.alphaF()) : QString();
    for (QLabel *label : std::as_const(_lineLabels)) {
        // Setting a style sheet restyles the label, so an unchanged one is left alone.
        if (label->styleSheet() != sheet)
            label->setStyleSheet(sheet);
    }
}

// Theme changes arrive as palette or style events; the hint's colour is fixed in a style sheet and
// has to be written again.
void SalesInfoBlock::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void SalesInfoBlock::paintEvent(QPaintEvent *)
{
    const ThemeColors colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor divider = colors.outlineVariant.isValid() ? colors.outlineVariant : palette().color(QPalette::Mid);
    painter.setPen(QPen(divider, 1));
    painter.setBrush(_variant == Variant::document && colors.surface.isValid() ? QBrush(colors.surface) : Qt::NoBrush);
    // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

SalesInfoBlock *salesInfoBlock(const char *name, SalesInfoBlock::Variant variant)
{
    auto *block = new SalesInfoBlock(variant);
    block->setObjectName(QString::fromLatin1(name));
    return block;
}

void fillSalesInfoBlock(SalesInfoBlock *block, const QString &title, const QStringList &lines, const QString &emptyText)
{
    block->setContent(title, lines, emptyText);
}

// Gives an empty string for a missing or blank value, so callers can list the details
// unconditionally and drop the gaps afterwards. "Phone" with "123" becomes "Phone: 123".
QString salesLabelled(const QString &label, const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty() ? label + QStringLiteral(": ") + *value : QString();
}

QPlainTextEdit *salesTextArea(const char *name, int minLines, int maxLines)
{
    auto *area = new QPlainTextEdit;
    area->setTabChangesFocus(true);
    area->setObjectName(QString::fromLatin1(name));
    // Heights follow the font, with 14 pixels added for the surroundings of the text: at a line
    // spacing of 16, two to four lines give 46 to 78 pixels.
    const int line = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(line * minLines + 14);
    area->setMaximumHeight(line * maxLines + 14);
    return area;
}

// Writing the same text again would move the cursor and lose the undo history while the user
// types, so a sync from the data leaves an equal field alone. The overload for text areas does the
// same.
void setTextIfChanged(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

void setTextIfChanged(QPlainTextEdit *field, const QString &text)
{
    if (field->toPlainText() != text)
        field->setPlainText(text);
}

namespace {

// Only the details that are there: the document variant of the block shows every line it is given.
QStringList presentLines(const QStringList &lines)
{
    QStringList present;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            present << line;
    }
    return present;
}

} // namespace

void fillSalesCustomerBlock(SalesInfoBlock *block, const std::optional<mervane_shared::Customer> &customer,
                            const AppLocalizations &texts)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    const QString hint = tr("Wähle einen Kunden aus, um Details anzuzeigen.", "Select a customer to show details.");
    // Without a customer the block has a general title and the hint. A customer without further
    // details keeps the name as title, with the same hint below it.
    if (!customer) {
        fillSalesInfoBlock(block, tr("Kundendetails", "Customer details"), {}, hint);
        return;
    }
    // The number is not text, so `salesLabelled` cannot take it; a missing one becomes an empty
    // line that `presentLines` removes.
    const QStringList lines{customer->customerNo ? tr("Kundennr.", "Customer No.") + QStringLiteral(": ") +
                                                       QString::number(*customer->customerNo)
                                                 : QString(),
                            salesLabelled(tr("E-Mail", "Email"), customer->email),
                            salesLabelled(tr("Telefon", "Phone"), customer->phone),
                            salesLabelled(tr("USt-IdNr.", "VAT ID"), customer->vatId),
                            salesLabelled(tr("Steuernr.", "Tax No."), customer->taxNumber)};
    fillSalesInfoBlock(block, customer->displayName(), presentLines(lines), hint);
}

void fillSalesSenderBlock(SalesInfoBlock *block, const std::optional<mervane_shared::Company> &company,
                          const AppLocalizations &texts)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    QStringList sender;
    // Without a company the list stays empty and the block shows its fallback text; the title is
    // the same either way.
    if (company) {
        sender << company->companyName.value_or(QString()) << company->companyAddress.value_or(QString())
               << salesLabelled(tr("E-Mail", "Email"), company->companyEmail)
               << salesLabelled(tr("Telefon", "Phone"), company->companyPhone)
               << salesLabelled(tr("USt-IdNr.", "VAT ID"), company->vatId)
               << salesLabelled(tr("Steuernummer", "Tax ID"), company->taxId);
    }
    fillSalesInfoBlock(block, tr("Von", "From"), presentLines(sender),
                       tr("Keine Firmendaten verfügbar.", "No company info available."));
}

// The widgets have no parent yet. The caller has to add `column` to a layout, which then adopts
// them.
SalesTitleColumn salesTitleColumn(const char *titleName, const char *idLineName, SalesInfoBlock::Variant variant)
{
    SalesTitleColumn parts{};
    parts.column = new QVBoxLayout;
    parts.title = new QLineEdit;
    parts.title->setObjectName(QString::fromLatin1(titleName));
    parts.title->setAlignment(Qt::AlignRight);
    QFont big = parts.title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    parts.title->setFont(big);
    parts.column->addWidget(parts.title);
    parts.sender = salesInfoBlock("senderBlock", variant);
    parts.column->addWidget(parts.sender);
    parts.idLine = new QLabel;
    parts.idLine->setObjectName(QString::fromLatin1(idLineName));
    parts.idLine->setAlignment(Qt::AlignRight);
    parts.idLine->setStyleSheet(QStringLiteral("color: gray;"));
    QFont small = parts.idLine->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    parts.idLine->setFont(small);
    parts.column->addWidget(parts.idLine);
    parts.column->addStretch();
    return parts;
}

// Appends the fields to `layout` in the order they appear on the page. The labels stay without
// text until the caller sets it.
SalesTemplateAndTexts addSalesTemplateAndTexts(QVBoxLayout *layout)
{
    SalesTemplateAndTexts parts{};
    parts.templateLabel = salesFieldLabel();
    layout->addWidget(parts.templateLabel);
    parts.templateField = salesTapField("templateField");
    layout->addWidget(parts.templateField);
    parts.templateHint = new QLabel;
    parts.templateHint->setObjectName(QStringLiteral("templateAutoHint"));
    parts.templateHint->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(parts.templateHint);

    parts.headerLabel = salesFieldLabel();
    layout->addWidget(parts.headerLabel);
    parts.headerText = salesTextArea("headerTextField", 2, 4);
    layout->addWidget(parts.headerText);
    parts.subjectLabel = salesFieldLabel();
    layout->addWidget(parts.subjectLabel);
    parts.subject = new QLineEdit;
    parts.subject->setObjectName(QStringLiteral("subjectField"));
    layout->addWidget(parts.subject);
    return parts;
}

// Shows the chosen template in the field and, for the automatic choice, the template behind it in
// the hint. An automatic choice with an `autoId` found under the name "Standard" gives "Auto" in
// the field and "Auto: Standard" below.
void showSalesTemplateChoice(QPushButton *field, QLabel *hint, const QList<mervane_shared::DocumentTemplate> &templates,
                             const QString &selectedId, const std::optional<QString> &autoId, bool loading)
{
    const bool automatic = selectedId == kAutoTemplateId;
    QString text;
    if (automatic) {
        text = loading ? QStringLiteral("Auto…") : QStringLiteral("Auto");
    } else {
        // A selected id that is not among `templates`, for example before they are loaded, shows
        // as a dash.
        const mervane_shared::DocumentTemplate *chosen = findTemplate(templates, selectedId);
        text = chosen ? chosen->name : QStringLiteral("—");
    }
    // A push button reads "&" as the mark of a shortcut, so a template name with one needs the
    // conversion. The hint is a label and takes the name as it is.
    setSalesTapField(field, withoutMnemonic(text), loading ? TapFieldEnd::loading : TapFieldEnd::search);
    const mervane_shared::DocumentTemplate *autoTemplate = autoId ? findTemplate(templates, *autoId) : nullptr;
    const bool named = automatic && autoTemplate && !autoTemplate->name.trimmed().isEmpty();
    hint->setVisible(named);
    hint->setText(named ? QStringLiteral("Auto: ") + autoTemplate->name : QString());
}

QToolButton *addSalesStatusChips(FlowLayout *flow, CursorListController &list, QList<ChipButton *> &chips)
{
    for (const QString &status : InvoiceListViewModel::statusWireTexts()) {
        auto *chip = new ChipButton(QString());
        chip->setObjectName(QStringLiteral("statusChip_") + status);
        chip->setCheckable(true);
        // The stored status text is the chip's key: `applySalesListTexts` and `syncSalesListFrame`
        // read it back to find the label and the checked state.
        chip->setProperty("status", status);
        // Uses `clicked`, which `setChecked` does not emit, so the sync from the controller cannot
        // call back into it.
        QObject::connect(chip, &QAbstractButton::clicked, chip,
                         [&list, status](bool checked) { list.setStatusSelected(status, checked); });
        flow->addWidget(chip);
        chips.append(chip);
    }
    auto *toggleAll = new QToolButton;
    toggleAll->setObjectName(QStringLiteral("statusToggleAll"));
    QObject::connect(toggleAll, &QToolButton::clicked, toggleAll, [&list] { list.toggleAllStatuses(); });
    flow->addWidget(toggleAll);
    return toggleAll;
}

// Adds title row, search row, status filter and body to `root` and returns pointers to the parts.
// `widths` holds one width per column, and `model` must already have its columns, as the header
// can size only sections it has.
SalesListFrame addSalesListFrame(QWidget *page, QVBoxLayout *root, const QString &prefix, const QString &newButtonName,
                                 CursorListController &list, QList<ChipButton *> &chips, QAbstractItemModel *model,
                                 int rowHeight, const QList<int> &widths, int stretchColumn)
{
    SalesListFrame frame{};
    auto *titleRow = new QHBoxLayout;
    frame.title = new QLabel;
    frame.title->setProperty("styleRole", QStringLiteral("titleLarge"));
    titleRow->addWidget(frame.title);
    titleRow->addStretch();
    frame.newButton = new QPushButton;
    frame.newButton->setObjectName(newButtonName);
    titleRow->addWidget(frame.newButton);
    root->addLayout(titleRow);

    auto *searchRow = new QHBoxLayout;
    frame.search = new QLineEdit;
    frame.search->setObjectName(prefix + QStringLiteral("SearchField"));
    frame.search->setClearButtonEnabled(true);
    searchRow->addWidget(frame.search, 1);
    frame.refresh = new QToolButton;
    frame.refresh->setObjectName(prefix + QStringLiteral("RefreshButton"));
    // Starts with an empty icon; `applySalesListIcons` draws it in the theme's colour.
    frame.searchIcon = frame.search->addAction(QIcon(), QLineEdit::LeadingPosition);
    searchRow->addWidget(frame.refresh);
    root->addLayout(searchRow);

    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters);
    frame.toggleAll = addSalesStatusChips(flow, list, chips);
    root->addWidget(filters);

    frame.body = new QStackedWidget;
    auto *loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    frame.loading = new Spinner;
    frame.loading->setObjectName(prefix + QStringLiteral("ListLoading"));
    loadingLayout->addWidget(frame.loading, 0, Qt::AlignCenter);
    // Must be the first page of the stack, because `syncSalesListFrame` selects it by index 0.
    frame.body->addWidget(loadingPage);
    frame.error = new QLabel;
    frame.error->setObjectName(prefix + QStringLiteral("ListError"));
    frame.error->setAlignment(Qt::AlignCenter);
    frame.error->setWordWrap(true);
    frame.error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    frame.body->addWidget(frame.error);
    frame.tableArea = new QWidget;
    auto *tableLayout = new QVBoxLayout(frame.tableArea);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    QTableView *table = frame.table = new QTableView;
    table->setObjectName(prefix + QStringLiteral("Table"));
    // The view does not take ownership of the model.
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMouseTracking(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    // Fixed rows take `rowHeight` and ignore the delegate's size hint, so the given height must
    // leave room for what it paints.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A click makes its cell current; scrolling it into view would move the buttons under the
    // pointer between press and release.
    table->setAutoScroll(false);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = table->horizontalHeader();
    header->setFixedHeight(56);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(60);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // One text column takes what the area has beyond the others, so the actions stay in view;
    // only when even its minimum does not fit does the table scroll sideways.
    header->setStretchLastSection(false);
    for (int column = 0; column < widths.size(); ++column)
        header->resizeSection(column, widths.at(column));
    // Follows the general Interactive mode and the widths, and overrides both for this one column.
    header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    tableLayout->addWidget(table, 1);
    frame.loadingMore = new Spinner(nullptr, 22);
    frame.loadingMore->setObjectName(prefix + QStringLiteral("ListLoadingMore"));
    tableLayout->addWidget(frame.loadingMore, 0, Qt::AlignHCenter);
    frame.body->addWidget(frame.tableArea);
    root->addWidget(frame.body, 1);

    // The icons take the theme's colours; they are drawn again when the page is shown and when
    // the theme changes its palette.
    class IconColours final : public QObject {
    public:
        // Holds a copy of the frame's pointers, so it has to be made after the last of them is
        // set.
        IconColours(SalesListFrame frame, QObject *parent) : QObject(parent), _frame(frame) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show || event->type() == QEvent::PaletteChange ||
                event->type() == QEvent::StyleChange)
                applySalesListIcons(_frame);
            // The event is only observed and goes on to the page.
            return QObject::eventFilter(watched, event);
        }

    private:
        SalesListFrame _frame;
    };
    page->installEventFilter(new IconColours(frame, page));
    QObject::connect(frame.refresh, &QToolButton::clicked, page, [&list] { list.reload(); });
    QObject::connect(frame.search, &QLineEdit::textChanged, page,
                     [&list](const QString &text) { list.setSearchText(text); });
    QObject::connect(header, &QHeaderView::sectionClicked, page, [&list, header](int column) {
        list.sortByColumn(column);
        // The header moved its arrow to the clicked column already; a column that does not sort
        // leaves the list, and so the arrow, where they were.
        header->setSortIndicator(list.sortColumn(), list.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // The controller gets the position together with the range's end and decides itself whether to
    // load more.
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, page,
                     [&list, table](int value) { list.onScrolled(value, table->verticalScrollBar()->maximum()); });
    return frame;
}

void applySalesListIcons(const SalesListFrame &frame)
{
    const ThemeColors colors = themeColorsOf(frame.table);
    const QColor ink = colors.onSurfaceVariant.isValid() ? colors.onSurfaceVariant : frame.table->palette().color(QPalette::Text);
    const QColor onPrimary = colors.onPrimary.isValid() ? colors.onPrimary : frame.newButton->palette().color(QPalette::ButtonText);
    frame.newButton->setIcon(lineIcon(LineIcon::add, onPrimary));
    frame.refresh->setIcon(lineIcon(LineIcon::refresh, ink));
    frame.searchIcon->setIcon(lineIcon(LineIcon::search, ink));
    // `syncSalesListFrame` sets "allShown". Before its first call the property is missing and
    // reads as false, which gives the plain eye.
    frame.toggleAll->setIcon(
        lineIcon(frame.toggleAll->property("allShown").toBool() ? LineIcon::visibilityOff : LineIcon::visibility, ink));
    const QColor rule = colors.outlineVariant.isValid() ? colors.outlineVariant : frame.table->palette().color(QPalette::Mid);
    const QString sheet = QStringLiteral("QHeaderView { border-bottom: 2px solid rgba(%1, %2, %3, 0.75); }")
                              .arg(rule.red())
                              .arg(rule.green())
                              .arg(rule.blue());
    // This runs on each sync, so the header is restyled only when the colour has changed.
    if (frame.table->horizontalHeader()->styleSheet() != sheet)
        frame.table->horizontalHeader()->setStyleSheet(sheet);
}

// Sets the texts that depend on the language alone, so it is needed once after building and again
// after a change of language. Title, new button and the toggle's tooltip are not set here.
void applySalesListTexts(const SalesListFrame &frame, const QList<ChipButton *> &chips, const AppLocalizations &texts)
{
    frame.search->setPlaceholderText(salesText(texts, QStringLiteral("Suche"), QStringLiteral("Search")));
    frame.refresh->setToolTip(salesText(texts, QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")));
    for (ChipButton *chip : chips) {
        const auto status = mervane_shared::accountingDocumentStatusFromDb(chip->property("status").toString());
        chip->setText(invoiceStatusText(texts, status));
    }
}

// Copies the controller's state into the widgets; call it after each change of that state. It
// emits no clicks, so it does not start another change through the chips.
void syncSalesListFrame(const SalesListFrame &frame, const QList<ChipButton *> &chips,
                        const CursorListController &list, const AppLocalizations &texts)
{
    frame.newButton->setEnabled(!list.loading());
    frame.refresh->setEnabled(!list.loading());
    for (ChipButton *chip : chips)
        chip->setChecked(list.selectedStatuses().contains(chip->property("status").toString()));
    const bool all = list.allStatusesSelected();
    // Has to be set before the icons are applied, as it picks the toggle's icon.
    frame.toggleAll->setProperty("allShown", all);
    applySalesListIcons(frame);
    frame.toggleAll->setToolTip(all ? salesText(texts, QStringLiteral("Alle deaktivieren"), QStringLiteral("Disable all"))
                                    : salesText(texts, QStringLiteral("Alle aktivieren"), QStringLiteral("Enable all")));
    frame.table->horizontalHeader()->setSortIndicator(list.sortColumn(),
                                                      list.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Loading goes before an error and an error before the table, so a reload after a failure
    // shows the spinner and not the old message.
    if (list.loading()) {
        frame.body->setCurrentIndex(0);
    } else if (list.error()) {
        frame.error->setText(list.noCompany() ? salesText(texts, QStringLiteral("Keine Firma ausgewählt"),
                                                          QStringLiteral("No company selected"))
                                              : *list.error());
        frame.body->setCurrentWidget(frame.error);
    } else {
        frame.body->setCurrentWidget(frame.tableArea);
    }
    frame.loadingMore->setVisible(list.loadingMore());
}

} // namespace palvero
