/*
 * Shows one titled list of the user's own requests with a year choice, a reload button, an error
 * line and a label for the empty case. sync() is where view model state becomes widgets;
 * setContext() and setSelectedYear() store their input and then call it. Requests pass the list's
 * filter first and the year second, because the year choices come from the filtered set before the
 * year is cut out. Row buttons only start coroutines on the shared VacationRequestActions.
 */
#include "views/desktop/vacation/vacation_own_list.h"

#include "toolkit/clock.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/vacation/timetracking_vacation_view_model.h"
#include "viewmodels/vacation/vacation_list_rules.h"
#include "views/desktop/vacation/vacation_icons.h"
#include "views/desktop/vacation/vacation_request_actions.h"
#include "views/desktop/vacation/vacation_request_rows.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::VacationRequest;
namespace lists = vacation_lists;

// _tableContent is made without a parent because setWidget() below hands it to the scroll area,
// which then owns it. The initialisers depend on the member order in the header: _tableContent
// must exist before _columnHeader and _rowsHolder, and _rowsHolder before _rows.
VacationOwnList::VacationOwnList(const QString &objectName, const QString &title, const QString &emptyText,
                                 Filter filter, VacationRequestActions *actions, QWidget *parent)
    : QWidget(parent), _emptyText(emptyText), _filter(filter), _actions(actions), _year(QDate::currentDate().year()),
      _years(new QComboBox(this)), _reloadButton(new QToolButton(this)), _error(new QLabel(this)),
      _table(new QScrollArea(this)), _tableContent(new QWidget), _columnHeader(wideRowHeader(_tableContent)),
      _rowsHolder(new QWidget(_tableContent)), _rows(new QVBoxLayout(_rowsHolder)),
      _empty(new QLabel(this)), _veil(nullptr)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("vacationListTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    heading->setFont(bold);
    header->addWidget(heading);
    header->addSpacing(12);
    _years->setObjectName(QStringLiteral("vacationYearChoice"));
    header->addWidget(_years);
    header->addStretch(1);
    _reloadButton->setObjectName(QStringLiteral("vacationListReload"));
    _reloadButton->setToolTip(QStringLiteral("Aktualisieren"));
    _reloadButton->setAutoRaise(true);
    setVacationIcon(_reloadButton, LineIcon::refresh);
    header->addWidget(_reloadButton);
    layout->addLayout(header);
    _error->setObjectName(QStringLiteral("vacationListError"));
    _error->setWordWrap(true);
    _error->setTextFormat(Qt::PlainText);
    _error->hide();
    layout->addWidget(_error);
    auto *table = new QVBoxLayout(_tableContent);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    table->addWidget(_columnHeader);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    table->addWidget(_rowsHolder);
    _table->setObjectName(QStringLiteral("vacationListTable"));
    _table->setFrameShape(QFrame::NoFrame);
    _table->setWidgetResizable(true);
    // fitTable() makes the area as tall as its content, so only the width can run short.
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setWidget(_tableContent);
    layout->addWidget(_table);
    _empty->setObjectName(QStringLiteral("vacationListEmpty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMinimumHeight(48);
    layout->addWidget(_empty);
    _veil = new VacationListVeil(this);

    // activated fires for a user's choice only, so refilling the box in sync() does not come back
    // here. The list changes its own year before it emits; setting the same year on it again then
    // ends at the early return in setSelectedYear().
    connect(_years, &QComboBox::activated, this, [this](int index) {
        const int year = _years->itemData(index).toInt();
        setSelectedYear(year);
        Q_EMIT yearChosen(year);
    });
    connect(_reloadButton, &QToolButton::clicked, this, [this] {
        if (_reload)
            _reload();
    });
}

void VacationOwnList::setContext(TimetrackingVacationViewModel *vm, const Clock *clock, std::function<void()> reload)
{
    // Going from no clock to a clock replaces the year taken from the system date. Later calls
    // that bring a clock again keep the year the user chose.
    const bool firstClock = clock && !_clock;
    _vm = vm;
    _clock = clock;
    _reload = std::move(reload);
    if (firstClock)
        _year = clock->today().year();
    sync();
}

void VacationOwnList::setSelectedYear(int year)
{
    if (year == _year)
        return;
    _year = year;
    sync();
}

void VacationOwnList::sync()
{
    // Without a view model the widgets stay as they are.
    if (!_vm)
        return;
    const bool busy = _vm->loadingMy();
    QList<VacationRequest> kept;
    for (const VacationRequest &request : _vm->myRequests())
        if (_filter(request))
            kept.append(request);
    const int current = _clock ? _clock->today().year() : QDate::currentDate().year();
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // signals inside this block.
        const QSignalBlocker blocker(_years);
        _years->clear();
        for (int year : lists::yearChoices(kept, current, _year))
            _years->addItem(QString::number(year), year);
        _years->setCurrentIndex(_years->findData(_year));
    }
    _years->setEnabled(!busy);
    const std::optional<QString> &error = _vm->myError();
    _error->setVisible(error.has_value());
    if (error) {
        _error->setText(*error);
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).error.name()));
    }

    // Later: a row's button may be what caused this sync.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        // deleteLater() leaves the widget alive until the event loop runs, so it is hidden at
        // once. takeAt() only detaches the layout item, which has to be deleted here. _rows must
        // hold nothing but widgets, since widget() is null for a spacer or a nested layout.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const QList<VacationRequest> shown = lists::inYear(kept, _year);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const VacationRequest &request = shown[i];
        // Dividers stand between rows only: three requests get two.
        if (i > 0) {
            auto *divider = new QFrame(_rowsHolder);
            divider->setFrameShape(QFrame::HLine);
            divider->setObjectName(QStringLiteral("vacationRowDivider"));
            _rows->addWidget(divider);
        }
        VacationWideRow::Actions actions;
        if (_actions) {
            VacationRequestActions *owner = _actions;
            // The lambdas copy the request and hold the actions object, not this list, because
            // `shown` is gone once sync() returns.
            actions.requestCancellation = [owner, request] {
                owner->start(owner->cancelRequestAsUser(request), QStringLiteral("Vacation cancellation request"));
            };
            // Both buttons lead to the same action; cancelRequestAsUser() words its dialog by the
            // request's status.
            actions.remove = actions.requestCancellation;
            actions.edit = [owner, request] {
                owner->start(owner->editRequest(request), QStringLiteral("Vacation edit"));
            };
        }
        _rows->addWidget(new VacationWideRow(request, busy, std::move(actions), _rowsHolder));
    }
    _table->setVisible(!shown.isEmpty());
    fitTable();
    // A list that could not be loaded is not known to be empty: its error stands alone.
    _empty->setVisible(shown.isEmpty() && !(error && kept.isEmpty()));
    // With an error and no filtered requests only the error shows. With requests in 2023 alone and
    // 2024 selected, this text shows even beside an error.
    _empty->setText(lists::ownEmptyText(_emptyText, kept, _year));
    _veil->setVisible(busy);
    if (busy)
        _veil->raise();
}

void VacationOwnList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTable();
}

void VacationOwnList::fitTable()
{
    // Rows were just added or removed, so the layout is brought up to date before its size hints
    // are read.
    _tableContent->layout()->activate();
    const QSize needed = _tableContent->minimumSizeHint().expandedTo(_tableContent->sizeHint());
    // The content is not squeezed below its minimum width. With a minimum of 700 and a viewport of
    // 600 the horizontal bar appears and its height is added: 120 for the rows and 14 for the bar
    // make 134. Without that the bar would cover the last row, as there is no vertical scrolling.
    const bool sideways = _tableContent->minimumSizeHint().width() > _table->viewport()->width();
    _table->setFixedHeight(needed.height() + (sideways ? _table->horizontalScrollBar()->sizeHint().height() : 0));
}

} // namespace palvero
