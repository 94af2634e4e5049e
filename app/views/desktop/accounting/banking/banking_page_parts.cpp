#include "views/desktop/accounting/banking/banking_page_parts.h"

#include "views/desktop/accounting/payments/row_actions_delegate.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

QTableView *bankingTable(const QString &name, QAbstractItemModel *model, QStyledItemDelegate *delegate, QHeaderView *header)
{
    auto *table = new QTableView;
    if (header)
        table->setHorizontalHeader(header);
    table->setObjectName(name);
    table->setModel(model);
    table->setItemDelegate(delegate);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMouseTracking(true);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows all have one height: the view need not measure a long list to lay it out.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(RowActionsDelegate::kButtonSize + 12);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setResizeContentsPrecision(0);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void bankingStretchColumns(QTableView *table, std::initializer_list<int> columns, int minimumWidth)
{
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(minimumWidth);
    header->setStretchLastSection(false);
    for (const int column : columns)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
}

QFrame *bankingDivider()
{
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    return divider;
}

QWidget *bankingCentred(QWidget *child)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return page;
}

} // namespace palvero
