/*
 * Builds the widgets that banking pages share: a configured table, stretching columns, a divider,
 * a centring page and button icons that follow the theme. The functions that return a widget
 * create it without a parent, so the caller has to place it in a layout or give it one.
 * `bankingStretchColumns` adjusts a table that already has its model, for example one from
 * `bankingTable`.
 */
#include "views/desktop/accounting/banking/banking_page_parts.h"

#include "toolkit/theme_colors_of.h"
#include "views/desktop/accounting/payments/row_actions_delegate.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractButton>

#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace banking_parts_local {

constexpr int kButtonIconSize = 18;

/// Keeps a button's icon in the colours of the theme it is shown in.
class ButtonIconKeeper final : public QObject {
public:
    // The button is the parent and deletes the keeper with itself, so `_button` stays valid for as
    // long as the keeper reacts to events.
    ButtonIconKeeper(QAbstractButton *button, LineIcon icon, bool filled)
        : QObject(button), _button(button), _icon(icon), _filled(filled)
    {
        button->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _button && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
            apply();
        // False lets the button handle the event itself as well; the filter only listens.
        return false;
    }

private:
    void apply()
    {
        const ThemeColors colours = themeColorsOf(_button);
        const QColor role = _filled ? colours.onPrimary : colours.primary;
        // Takes the Active group, so that a button which is disabled at this moment still gets its
        // normal ink for the normal icon.
        QColor ink = role.isValid() ? role : _button->palette().color(QPalette::Active, QPalette::ButtonText);
        QIcon drawn = lineIcon(_icon, ink, kButtonIconSize);
        // Alpha 97 of 255 is about 38 %. It is set after the normal icon is drawn and colours only
        // the pixmap for the disabled mode.
        ink.setAlpha(97);
        drawn.addPixmap(lineIcon(_icon, ink, kButtonIconSize).pixmap(kButtonIconSize, kButtonIconSize), QIcon::Disabled);
        _button->setIcon(drawn);
        _button->setIconSize(QSize(kButtonIconSize, kButtonIconSize));
    }

    QAbstractButton *_button;
    LineIcon _icon;
    bool _filled;
};

} // namespace banking_parts_local

void setBankingButtonIcon(QAbstractButton *button, LineIcon icon, bool filled)
{
    // Call this once per button: a second keeper would not replace the first, and both would set
    // their icon at each theme change.
    new banking_parts_local::ButtonIconKeeper(button, icon, filled);
}

QTableView *bankingTable(const QString &name, QAbstractItemModel *model, QStyledItemDelegate *delegate, QHeaderView *header)
{
    auto *table = new QTableView;
    // Must come first, since the calls below configure whatever `horizontalHeader` returns. The
    // table takes over the header, but neither the model nor the delegate, which need an owner
    // elsewhere.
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
    // Precision 0 measures only the visible rows, so a long list costs no more than a short one.
    table->horizontalHeader()->setResizeContentsPrecision(0);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void bankingStretchColumns(QTableView *table, std::initializer_list<int> columns, int minimumWidth)
{
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(minimumWidth);
    // Otherwise the last column would stretch too and share the width meant for `columns`. The
    // minimum set above holds for every column of the header.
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
