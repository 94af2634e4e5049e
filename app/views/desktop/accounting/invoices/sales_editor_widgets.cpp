#include "views/desktop/accounting/invoices/sales_editor_widgets.h"

#include "toolkit/chip_button.h"
#include "toolkit/flow_layout.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/accounting/invoices/invoice_list_view_model.h"
#include "viewmodels/accounting/invoices/invoice_template_choice.h"
#include "viewmodels/accounting/invoices/sales_texts.h"
#include "views/desktop/accounting/invoices/invoice_icons.h"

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
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - 4);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void setSalesButtonIcon(QAbstractButton *button, LineIcon icon)
{
    // The disabled look drawn in its own colour: a derived one vanishes on dark buttons.
    QIcon drawn = lineIcon(icon, button->palette().color(QPalette::Active, QPalette::ButtonText), 18);
    drawn.addPixmap(lineIcon(icon, button->palette().color(QPalette::Disabled, QPalette::ButtonText), 18).pixmap(18, 18),
                    QIcon::Disabled);
    button->setIcon(drawn);
    button->setIconSize(QSize(18, 18));
}

QPushButton *salesTapField(const char *name)
{
    auto *field = new QPushButton;
    field->setObjectName(QString::fromLatin1(name));
    field->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 32px 8px 8px;"));
    auto *end = new QLabel;
    end->setObjectName(QStringLiteral("tapFieldEnd"));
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

void setSalesTapField(QPushButton *field, const QString &text, TapFieldEnd end)
{
    field->setText(text);
    auto *icon = field->findChild<QLabel *>(QStringLiteral("tapFieldEnd"));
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
    label->setVisible(error.has_value());
    label->setText(error.value_or(QString()));
    // A style sheet: the application's QLabel rule would win over a palette colour.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(label).error.name(QColor::HexArgb)));
}

QLabel *salesInfoBlock(const char *name)
{
    auto *block = new QLabel;
    block->setObjectName(QString::fromLatin1(name));
    block->setTextFormat(Qt::RichText);
    block->setWordWrap(true);
    block->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    block->setContentsMargins(12, 12, 12, 12);
    block->setStyleSheet(QStringLiteral("QLabel { border: 1px solid rgba(127,127,127,0.45); border-radius: 10px; }"));
    return block;
}

void fillSalesInfoBlock(QLabel *block, const QString &title, const QStringList &lines, const QString &emptyText)
{
    QStringList shown;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            shown << line.toHtmlEscaped();
    }
    QString html = QStringLiteral("<div style='font-weight:600'>") + title.toHtmlEscaped() + QStringLiteral("</div>");
    html += shown.isEmpty() ? QStringLiteral("<div style='color:gray'>") + emptyText.toHtmlEscaped() + QStringLiteral("</div>")
                            : QStringLiteral("<div>") + shown.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
    block->setText(html);
}

QString salesLabelled(const QString &label, const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty() ? label + QStringLiteral(": ") + *value : QString();
}

QPlainTextEdit *salesTextArea(const char *name, int minLines, int maxLines)
{
    auto *area = new QPlainTextEdit;
    area->setTabChangesFocus(true);
    area->setObjectName(QString::fromLatin1(name));
    const int line = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(line * minLines + 14);
    area->setMaximumHeight(line * maxLines + 14);
    return area;
}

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

void fillSalesCustomerBlock(QLabel *block, const std::optional<mervane_shared::Customer> &customer,
                            const AppLocalizations &texts)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    const QString hint = tr("Wähle einen Kunden aus, um Details anzuzeigen.", "Select a customer to show details.");
    if (!customer) {
        fillSalesInfoBlock(block, tr("Kundendetails", "Customer details"), {}, hint);
        return;
    }
    fillSalesInfoBlock(block, customer->displayName(),
                       {customer->customerNo ? tr("Kundennr.", "Customer No.") + QStringLiteral(": ") +
                                                   QString::number(*customer->customerNo)
                                             : QString(),
                        salesLabelled(tr("E-Mail", "Email"), customer->email),
                        salesLabelled(tr("Telefon", "Phone"), customer->phone),
                        salesLabelled(tr("USt-IdNr.", "VAT ID"), customer->vatId),
                        salesLabelled(tr("Steuernr.", "Tax No."), customer->taxNumber)},
                       hint);
}

void fillSalesSenderBlock(QLabel *block, const std::optional<mervane_shared::Company> &company,
                          const AppLocalizations &texts)
{
    const auto tr = [&texts](const char *de, const char *en) {
        return salesText(texts, QString::fromUtf8(de), QString::fromUtf8(en));
    };
    QStringList sender;
    if (company) {
        sender << company->companyName.value_or(QString()) << company->companyAddress.value_or(QString())
               << salesLabelled(tr("E-Mail", "Email"), company->companyEmail)
               << salesLabelled(tr("Telefon", "Phone"), company->companyPhone)
               << salesLabelled(tr("USt-IdNr.", "VAT ID"), company->vatId)
               << salesLabelled(tr("Steuernummer", "Tax ID"), company->taxId);
    }
    fillSalesInfoBlock(block, tr("Von", "From"), sender, tr("Keine Firmendaten verfügbar.", "No company info available."));
}

SalesTitleColumn salesTitleColumn(const char *titleName, const char *idLineName)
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
    parts.sender = salesInfoBlock("senderBlock");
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

void showSalesTemplateChoice(QPushButton *field, QLabel *hint, const QList<mervane_shared::DocumentTemplate> &templates,
                             const QString &selectedId, const std::optional<QString> &autoId, bool loading)
{
    const bool automatic = selectedId == kAutoTemplateId;
    QString text;
    if (automatic) {
        text = loading ? QStringLiteral("Auto…") : QStringLiteral("Auto");
    } else {
        const mervane_shared::DocumentTemplate *chosen = findTemplate(templates, selectedId);
        text = chosen ? chosen->name : QStringLiteral("—");
    }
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
        chip->setProperty("status", status);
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

SalesListFrame addSalesListFrame(QWidget *page, QVBoxLayout *root, const QString &prefix, const QString &newButtonName,
                                 CursorListController &list, QList<ChipButton *> &chips, QAbstractItemModel *model,
                                 int rowHeight, const QList<int> &widths)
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
    frame.refresh->setText(invoice_glyphs::refresh);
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
    table->setModel(model);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMouseTracking(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = table->horizontalHeader();
    header->setFixedHeight(56);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(60);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Wider than the area the table scrolls sideways; narrower, the last column takes the rest.
    header->setStretchLastSection(true);
    for (int column = 0; column < widths.size(); ++column)
        header->resizeSection(column, widths.at(column));
    header->setStyleSheet(QStringLiteral("QHeaderView { border-bottom: 2px solid rgba(127, 127, 127, 0.75); }"));
    tableLayout->addWidget(table, 1);
    frame.loadingMore = new Spinner(nullptr, 22);
    frame.loadingMore->setObjectName(prefix + QStringLiteral("ListLoadingMore"));
    tableLayout->addWidget(frame.loadingMore, 0, Qt::AlignHCenter);
    frame.body->addWidget(frame.tableArea);
    root->addWidget(frame.body, 1);

    QObject::connect(frame.refresh, &QToolButton::clicked, page, [&list] { list.reload(); });
    QObject::connect(frame.search, &QLineEdit::textChanged, page,
                     [&list](const QString &text) { list.setSearchText(text); });
    QObject::connect(header, &QHeaderView::sectionClicked, page, [&list](int column) { list.sortByColumn(column); });
    QObject::connect(table->verticalScrollBar(), &QScrollBar::valueChanged, page,
                     [&list, table](int value) { list.onScrolled(value, table->verticalScrollBar()->maximum()); });
    return frame;
}

} // namespace palvero
