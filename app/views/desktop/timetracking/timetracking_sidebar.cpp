/*
 * Lists the accounts whose times can be viewed and passes clicks on them, and on the export
 * button, to callbacks. The constructor builds the fixed widgets, and sync then fills them from
 * the screen view model, which holds the viewed user and the search text. Typing in the search
 * field writes to that model, and the rows follow with the next sync. Member rows are rebuilt only
 * when something they show has changed. The account rows paint themselves in the theme's colours.
 */
#include "views/desktop/timetracking/timetracking_sidebar.h"

#include "global/session_state.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/theme_colors_of.h"
#include "viewmodels/timetracking/timetracking_screen_rules.h"
#include "viewmodels/timetracking/timetracking_screen_view_model.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtGui/QAction>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

QLabel *smallText(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    label->setWordWrap(true);
    label->setContentsMargins(8, 4, 8, 4);
    return label;
}

} // namespace

TimetrackingAccountRow::TimetrackingAccountRow(LineIcon icon, QString title, QString subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _title(std::move(title)), _subtitle(std::move(subtitle))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painting cuts long texts short with an ellipsis, so the tooltip carries both lines in full.
    setToolTip(_subtitle.isEmpty() ? _title : _title + QLatin1Char('\n') + _subtitle);
}

void TimetrackingAccountRow::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

// The tooltip contains the title and has to be rebuilt with it. The size hint depends only on the
// font and on whether there is a subtitle, so a repaint is enough.
void TimetrackingAccountRow::setTitle(const QString &title)
{
    if (title == _title)
        return;
    _title = title;
    setToolTip(_subtitle.isEmpty() ? _title : _title + QLatin1Char('\n') + _subtitle);
    update();
}

// The 16 taken from the width match the sidebar's left and right margins of 8 each. With a font
// height of 17, a row with a subtitle is 17 * 2 + 16 = 50 high and one without is 33.
QSize TimetrackingAccountRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int lines = _subtitle.isEmpty() ? 1 : 2;
    return {TimetrackingSidebar::kWidth - 16, metrics.height() * lines + 16};
}

void TimetrackingAccountRow::paintEvent(QPaintEvent *)
{
    const ThemeColors c = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(2, 1, -2, -1);
    // Selection goes before hover, so the viewed account keeps its colour under the mouse.
    if (_selected || underMouse()) {
        QColor fill = _selected ? c.primaryContainer : c.surfaceContainerHighest;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, 10, 10);
    }
    const QColor text = _selected ? c.onPrimaryContainer : c.onSurface;
    paintLineIcon(painter, _icon, QRectF(10, (height() - 20) / 2.0, 20, 20), _selected ? c.primary : c.onSurfaceVariant);
    // The icon ends at 10 + 20 = 30, which leaves a gap of 10 before the text. With 8 kept free on
    // the right, a row 250 wide has 202 for the text.
    const int left = 40;
    const int width = this->width() - left - 8;
    QFont titleFont = font();
    titleFont.setBold(_selected);
    // A selected title is bold and so wider. It has to be measured with its own font, or the
    // ellipsis would come in the wrong place.
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(font());
    painter.setFont(titleFont);
    painter.setPen(text);
    if (_subtitle.isEmpty()) {
        painter.drawText(QRect(left, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         titleMetrics.elidedText(_title, Qt::ElideRight, width));
        return;
    }
    // Centres both lines as one block. In a row 50 high with two lines of 17, the title starts at
    // 8 and the subtitle at 25.
    const int top = (height() - titleMetrics.height() - subtitleMetrics.height()) / 2;
    painter.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     titleMetrics.elidedText(_title, Qt::ElideRight, width));
    painter.setFont(font());
    painter.setPen(_selected ? c.onPrimaryContainer : c.onSurfaceVariant);
    painter.drawText(QRect(left, top + titleMetrics.height(), width, subtitleMetrics.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, width));
}

// Builds the widgets but does not call sync, so the own account has no title and the member list
// no rows until sync is called from outside.
TimetrackingSidebar::TimetrackingSidebar(TimetrackingScreenViewModel &screen,
                                         std::function<void(const QString &)> onSwitchUser,
                                         std::function<void()> onExport, QWidget *parent)
    : QWidget(parent), _screen(screen), _onSwitchUser(std::move(onSwitchUser)), _onExport(std::move(onExport))
{
    setObjectName(QStringLiteral("timetrackingSidebar"));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Einstellungen"), this);
    title->setObjectName(QStringLiteral("timetrackingSidebarTitle"));
    title->setProperty("styleRole", QStringLiteral("titleMedium"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title->setFont(titleFont);
    title->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(title);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("timetrackingSidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget(scroll);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    _accounts = new CollapsibleSection(QStringLiteral("Accounts"), column, true);
    _accounts->setObjectName(QStringLiteral("timetrackingAccounts"));
    QVBoxLayout *body = _accounts->bodyLayout();

    _ownRow = new TimetrackingAccountRow(LineIcon::person, QString(), QStringLiteral("Mein Account"), _accounts->body());
    _ownRow->setObjectName(QStringLiteral("ownAccountRow"));
    connect(_ownRow, &QAbstractButton::clicked, this, [this] {
        // The user is read from the session at the click, so a change of user after construction
        // is respected. Without a user id the click does nothing.
        const auto &user = _screen.session().user();
        if (user && user->id && _onSwitchUser)
            _onSwitchUser(*user->id);
    });
    body->addWidget(_ownRow);

    _search = new QLineEdit(_accounts->body());
    _search->setObjectName(QStringLiteral("memberSearch"));
    _search->setPlaceholderText(QStringLiteral("Member suchen (Name oder E-Mail)"));
    _searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    _clearSearch = _search->addAction(QIcon(), QLineEdit::TrailingPosition);
    _clearSearch->setObjectName(QStringLiteral("memberSearchClear"));
    _clearSearch->setText(QStringLiteral("Leeren"));
    _clearSearch->setToolTip(QStringLiteral("Leeren"));
    _clearSearch->setVisible(false);
    connect(_clearSearch, &QAction::triggered, this, [this] {
        _search->clear();
        // Clearing a field that is already empty emits no textChanged, so the model is also reset
        // directly.
        _screen.setMemberSearch(QString());
    });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _screen.setMemberSearch(text); });
    body->addWidget(_search);

    _othersHeading = smallText(QStringLiteral("otherAccountsHeading"), QStringLiteral("Weitere Accounts"), _accounts->body());
    body->addWidget(_othersHeading);
    _memberRows = new QWidget(_accounts->body());
    _memberRows->setObjectName(QStringLiteral("memberRows"));
    _memberRowsLayout = new QVBoxLayout(_memberRows);
    _memberRowsLayout->setContentsMargins(0, 0, 0, 0);
    _memberRowsLayout->setSpacing(2);
    body->addWidget(_memberRows);
    _nothingVisible = smallText(QStringLiteral("noOtherAccounts"), QStringLiteral("Keine weiteren Accounts sichtbar"),
                                _accounts->body());
    body->addWidget(_nothingVisible);

    columnLayout->addWidget(_accounts);
    columnLayout->addStretch(1);
    scroll->setWidget(column);
    layout->addWidget(scroll, 1);

    // Created last of the widgets that carry icons. applyIcons takes this pointer as the sign that
    // the others exist, so icon widgets added later in the constructor would break that check.
    auto *exportButton = _exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setObjectName(QStringLiteral("timetrackingExportButton"));
    exportButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (_onExport)
            _onExport();
    });
    layout->addWidget(exportButton);
    applyIcons();
}

// The icons are drawn in fixed theme colours and do not follow a new palette by themselves, so
// they are made again.
void TimetrackingSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyIcons();
}

void TimetrackingSidebar::applyIcons()
{
    if (!_exportButton) // a theme event while the sidebar is still being built
        return;
    const ThemeColors colors = themeColorsOf(this);
    _searchIcon->setIcon(lineIcon(LineIcon::search, colors.onSurfaceVariant));
    _clearSearch->setIcon(lineIcon(LineIcon::close, colors.onSurfaceVariant));
    _exportButton->setIcon(lineIcon(LineIcon::download, colors.onPrimary));
}

// Brings the sidebar in line with the screen model. Non-managers see just their own row and the
// text that no other accounts are visible.
void TimetrackingSidebar::sync()
{
    const auto &user = _screen.session().user();
    _ownRow->setTitle(timetracking::displayUserName(user));
    const QString ownId = user ? user->id.value_or(QString()) : QString();
    const std::optional<QString> &viewed = _screen.calendarUserId();
    // Without an own id nothing is selected, even if the viewed id were empty as well.
    _ownRow->setSelected(!ownId.isEmpty() && viewed == ownId);
    const bool manager = _screen.isManager();
    _search->setVisible(manager);
    // Written only when different. While the user types, the model already has the same text, and
    // setting it again would move the cursor to the end.
    if (_search->text() != _screen.memberSearch())
        _search->setText(_screen.memberSearch());
    _clearSearch->setVisible(manager && !_screen.memberSearch().trimmed().isEmpty());
    const auto company = _screen.session().selectedCompany();
    // The member list is optional as well as possibly empty; a manager whose company has no
    // members gets the same text as a non-manager.
    const bool membersListed = manager && company && company->member && !company->member->isEmpty();
    _othersHeading->setVisible(membersListed);
    _memberRows->setVisible(membersListed);
    _nothingVisible->setVisible(!membersListed);
    // Hidden rows are left as they are, and their key with them, so showing them again with the
    // same content costs no rebuild.
    if (membersListed)
        rebuildMemberRows();
}

// Replaces the member rows, but only if their content differs from what is shown. sync can
// therefore run often without deleting and creating widgets each time.
void TimetrackingSidebar::rebuildMemberRows()
{
    const auto &user = _screen.session().user();
    const QString ownId = user ? user->id.value_or(QString()) : QString();
    const timetracking::MemberRows rows =
        timetracking::memberRows(_screen.session().selectedCompany(), ownId, _screen.memberSearch());
    const QString viewed = _screen.calendarUserId().value_or(QString());
    // Holds everything the rows display: the viewed user, the flag for other members, and each
    // row's id, name and e-mail. Anything new that a row shows must be added here, or the row goes
    // stale.
    QStringList keyParts{viewed, QString::number(rows.hasOtherMembers)};
    for (const auto &member : rows.rows)
        keyParts << member.id.value_or(QString()) << timetracking::displayUserName(member) << member.email.value_or(QString());
    // The separator keeps neighbouring fields apart, so "ab" and "c" give a different key from "a"
    // and "bc".
    const QString key = keyParts.join(QChar(0x1F));
    if (key == _shownRowsKey)
        return;
    _shownRowsKey = key;
    while (QLayoutItem *item = _memberRowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Other members exist but none matches the search. If there are none at all, the area just
    // stays empty.
    if (rows.hasOtherMembers && rows.rows.isEmpty()) {
        _memberRowsLayout->addWidget(smallText(QStringLiteral("noMemberMatches"), QStringLiteral("Keine Treffer"), _memberRows));
        return;
    }
    for (const auto &member : rows.rows) {
        const QString id = member.id.value_or(QString());
        auto *row = new TimetrackingAccountRow(id == viewed ? LineIcon::checkCircle : LineIcon::circle,
                                               timetracking::displayUserName(member),
                                               member.email.value_or(QString()).trimmed(), _memberRows);
        row->setObjectName(QStringLiteral("memberRow:") + id);
        // viewed falls back to an empty string when no user is viewed, so a member without an id
        // must not count as a match.
        row->setSelected(!id.isEmpty() && id == viewed);
        // The id is captured by value, as the member is gone once this method returns.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (_onSwitchUser)
                _onSwitchUser(id);
        });
        _memberRowsLayout->addWidget(row);
    }
}

} // namespace palvero
