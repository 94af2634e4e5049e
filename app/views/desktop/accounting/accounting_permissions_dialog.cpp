/*
 * Shows one member's accounting permissions as a column of domain tiles in a dialog.
 * DesktopAccountingPermissionsContent builds its widgets once and refreshes them in sync, which
 * runs on view model changes, language changes, filter input and tile expansion. State flows down
 * from the view model through sync and syncTiles into DomainTile::sync; clicks flow back as view
 * model calls or through the tile's expand callback. Open tiles read the permission values afresh
 * on each pass, so the view model stays the one source for them. showAccountingPermissionsDialog
 * wraps the content and waits for it to close.
 */
#include "views/desktop/accounting/accounting_permissions_dialog.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/localization_scope.h"
#include "toolkit/desktop_constrained_dialog.h"
#include "toolkit/dialog_host.h"
#include "toolkit/input_barrier.h"
#include "toolkit/line_icon.h"
#include "toolkit/mounted.h"
#include "toolkit/spinner.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/accounting/accounting_permissions_view_model.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

using mervane_shared::User;

namespace {

constexpr int kUserFieldWidth = 420;

// The text, or `fallback` when it is unset. An empty string counts as set and is returned as it
// is.
QString optionalOr(const std::optional<QString> &text, const QString &fallback = {})
{
    return text ? *text : fallback;
}

/// The drop-down text of a member: his e-mail, else his names joined and trimmed.
QString userEntryText(const User &user)
{
    if (user.email)
        return *user.email;
    // The blank is joined in regardless, so a member with only a first name gives "Ada " before
    // the trim, and one without names gives an empty entry.
    return (optionalOr(user.firstname) + QLatin1Char(' ') + optionalOr(user.lastname)).trimmed();
}

// Upper-cases the first letter for display, so "invoices" becomes "Invoices". Permission keys are
// built from the unchanged domain, not from this text.
QString titleCase(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QFrame *permissionsDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

/// Keeps input from the card while the keys or the member's permissions load.
class PermissionsVeil final : public InputBarrier {
public:
    explicit PermissionsVeil(QWidget *target) : InputBarrier(target), _spinner(new Spinner(this))
    {
        setObjectName(QStringLiteral("permissionsVeil"));
        // Starts hidden; the content's sync shows it while keys or permissions load.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor veil = themeColorsOf(this).surface;
        // A little over half opaque, so the tiles still shine through while loading.
        veil.setAlphaF(0.55f);
        QPainter(this).fillRect(rect(), veil);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        InputBarrier::resizeEvent(event);
        const QSize size = _spinner->sizeHint();
        // Centres the spinner at its preferred size: a 40 x 40 spinner in a 400 x 300 veil lands
        // at (180, 130).
        _spinner->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }

private:
    Spinner *_spinner;
};

/// One domain: its switch, and while it is on and expanded its actions with their switches.
class DomainTile final : public QFrame {
public:
    // `onExpanded` is asked to change the expanded state; the tile does not store the new value
    // itself but gets it back through sync. `viewModel` and `log` are held by reference and must
    // outlive the tile.
    DomainTile(AccountingPermissionsViewModel &viewModel, const QString &domain, std::function<void(bool)> onExpanded,
               SessionLog &log, QWidget *parent)
        : QFrame(parent), _viewModel(viewModel), _domain(domain), _onExpandedChanged(std::move(onExpanded)), _log(log)
    {
        setObjectName(QStringLiteral("domainTile:") + domain);
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->setSpacing(4);
        auto *head = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        _title = new QLabel(titleCase(domain), this);
        _title->setObjectName(QStringLiteral("domainTitle"));
        QFont bold = _title->font();
        bold.setBold(true);
        _title->setFont(bold);
        _subtitle = new QLabel(this);
        _subtitle->setObjectName(QStringLiteral("domainSubtitle"));
        _subtitle->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
        texts->addWidget(_title);
        texts->addWidget(_subtitle);
        head->addLayout(texts, 1);
        _switch = new ToggleSwitch(this);
        _switch->setObjectName(QStringLiteral("domainSwitch"));
        _expand = new QToolButton(this);
        _expand->setObjectName(QStringLiteral("domainExpand"));
        _expand->setAutoRaise(true);
        head->addWidget(_switch);
        head->addWidget(_expand);
        layout->addLayout(head);
        _details = new QWidget(this);
        _details->setObjectName(QStringLiteral("domainDetails"));
        _rows = new QGridLayout(_details);
        _rows->setContentsMargins(0, 0, 0, 6);
        _rows->setColumnStretch(0, 3);
        _rows->setColumnStretch(1, 2);
        _rows->setColumnStretch(2, 2);
        layout->addWidget(_details);
        // setChecked does not emit clicked, so a refresh in sync sends nothing; with toggled, a
        // refreshed value would go back to the view model as a change.
        connect(_switch, &QAbstractButton::clicked, this, [this](bool on) {
            fireAndForget(switchDomain(on), _log, QStringLiteral("Accounting domain switch"));
        });
        connect(_expand, &QToolButton::clicked, this, [this] { _onExpandedChanged(!_expandedState); });
    }

    const QString &domain() const { return _domain; }

    // Shows the view model's state of this domain. It can run as often as needed, since widgets
    // are rebuilt only for a changed action list. An empty `userLabel` hides the subtitle.
    void sync(const QString &userLabel, bool expanded)
    {
        const AccountingPermissionsViewModel &vm = _viewModel;
        _expandedState = expanded;
        QColor tint = themeColorsOf(this).surfaceContainerHighest;
        tint.setAlphaF(0.35f);
        // An unescaped colon would start a pseudo-state in a style sheet selector, so the name
        // "domainTile:sales" is written as "#domainTile\:sales". Selecting by name keeps the
        // background off the child widgets.
        setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }")
                          .arg(objectName().replace(QLatin1Char(':'), QStringLiteral("\\:")), tint.name(QColor::HexArgb)));
        _subtitle->setText(userLabel.isEmpty() ? QString() : QStringLiteral("User: ") + userLabel);
        _subtitle->setVisible(!userLabel.isEmpty());
        const bool on = vm.domainEnabled(_domain);
        _switch->setChecked(on);
        _switch->setEnabled(!vm.loadingEffective());
        const QColor ink = themeColorsOf(this).onSurface;
        // A domain that is off cannot be opened, yet its expanded flag is kept by the owner, so a
        // tile that was open shows its details again once the domain is on.
        _expand->setEnabled(on);
        _expand->setIcon(lineIcon(expanded ? LineIcon::expandLess : LineIcon::expandMore, ink, 16));
        _expand->setToolTip(on ? QStringLiteral("Details ausblenden") : QStringLiteral("Aktivieren, um Details zu sehen"));
        const bool showDetails = on && expanded;
        _details->setVisible(showDetails);
        // A closed tile skips its rows; they are brought up to date when sync next finds it open.
        if (showDetails)
            syncRows();
    }

private:
    // The widgets of one action line. `grant` and `grantBusy` are null when the rows were built
    // without the grant column, so test `grant` before using either. The pointers do not own
    // anything; the widgets belong to their parents in the grid.
    struct Row {
        QString action;
        ToggleSwitch *permission;
        Spinner *permissionBusy;
        ToggleSwitch *grant;
        Spinner *grantBusy;
    };

    // Sends the domain switch and opens the tile once switching on has succeeded. Switching off,
    // or a call that returns false, leaves the expanded flag alone.
    QCoro::Task<> switchDomain(bool on)
    {
        Mounted self(this);
        auto switching = _viewModel.setDomainEnabled(_domain, on);
        const bool done = co_await switching;
        // The tile can be replaced while the call is awaited, for instance by new filter text.
        // `done`, `on` and `self` live in the coroutine frame, so no member of the tile is read
        // before `self` has been tested.
        if (done && on && self)
            _onExpandedChanged(true);
    }

    // Updates the switches in place and rebuilds the grid only when the action list or the
    // presence of the grant column has changed.
    void syncRows()
    {
        const AccountingPermissionsViewModel &vm = _viewModel;
        const QStringList actions = vm.actionsForDomain(_domain);
        // For the actions read and write this is "read,write" before the permissions are loaded
        // and "read,write|g" after, so a finished load brings in the grant column through a
        // rebuild. rebuildRows stores the same format in `_rowsFrom`; if the two differed, each
        // sync would rebuild the grid.
        const QString signature = actions.join(QLatin1Char(',')) + (vm.effectiveLoaded() ? QStringLiteral("|g") : QString());
        if (signature != _rowsFrom)
            rebuildRows(actions, vm.effectiveLoaded());
        const QString userId = vm.selectedUserId().value_or(QString());
        for (const Row &row : std::as_const(_actionRows)) {
            const QString key = vm.actionKey(_domain, row.action);
            // The token is made from member and key, so a save still running for another member
            // puts no spinner on this row.
            const bool keySaving = vm.savingTokens().contains(AccountingPermissionsViewModel::savingToken(userId, key));
            row.permission->setVisible(!keySaving);
            row.permissionBusy->setVisible(keySaving);
            // A key missing from the map counts as off.
            row.permission->setChecked(vm.effectivePermissions().value(key, false));
            // The read switch is display only: it stays disabled whatever canEditKey answers.
            row.permission->setEnabled(!vm.loadingEffective() && row.action != QLatin1String("read") && vm.canEditKey(key));
            if (!row.grant)
                continue;
            const QString grant = vm.grantKey(_domain, row.action);
            const bool grantSaving = vm.savingTokens().contains(AccountingPermissionsViewModel::savingToken(userId, grant));
            row.grant->setVisible(!grantSaving);
            row.grantBusy->setVisible(grantSaving);
            row.grant->setChecked(vm.effectivePermissions().value(grant, false));
            row.grant->setEnabled(!vm.loadingEffective() && vm.canEditGrants());
        }
    }

    // Empties the grid and builds it anew. The new switches carry no values yet, so syncRows has
    // to fill them right afterwards.
    void rebuildRows(const QStringList &actions, bool withGrants)
    {
        // takeAt hands over the layout item but not its widget, so both are removed here: the item
        // at once, the widget later, because this can run during a click on one of these very
        // switches. Hiding the widget keeps the old row from showing until the event loop deletes
        // it.
        while (QLayoutItem *item = _rows->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // Drops the raw pointers to the widgets just scheduled for deletion, before any of them
        // can dangle.
        _actionRows.clear();
        _rowsFrom = actions.join(QLatin1Char(',')) + (withGrants ? QStringLiteral("|g") : QString());
        // Grid rows are counted by hand: divider in 0, column headers in 1, divider in 2, and the
        // first action in 3. The dividers span all three columns even when the grant column stays
        // empty.
        int line = 0;
        _rows->addWidget(permissionsDivider(_details), line++, 0, 1, 3);
        const auto header = [this](const char *text) {
            auto *label = new QLabel(QString::fromLatin1(text), _details);
            label->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
            return label;
        };
        _rows->addWidget(header("Aktion"), line, 0);
        _rows->addWidget(header("Permission"), line, 1);
        if (withGrants)
            _rows->addWidget(header("Grant"), line, 2);
        ++line;
        _rows->addWidget(permissionsDivider(_details), line++, 0, 1, 3);
        for (const QString &action : actions) {
            auto *name = new QLabel(action, _details);
            name->setObjectName(QStringLiteral("actionName:") + action);
            if (action == QLatin1String("read")) {
                QFont bold = name->font();
                bold.setBold(true);
                name->setFont(bold);
            }
            _rows->addWidget(name, line, 0);
            Row row{action, nullptr, nullptr, nullptr, nullptr};
            row.permission = cellSwitch(QStringLiteral("permissionSwitch:") + action, _viewModel.actionKey(_domain, action));
            row.permissionBusy = new Spinner(_details, 18);
            _rows->addWidget(cell(row.permission, row.permissionBusy), line, 1);
            if (withGrants) {
                row.grant = cellSwitch(QStringLiteral("grantSwitch:") + action, _viewModel.grantKey(_domain, action));
                row.grantBusy = new Spinner(_details, 18);
                _rows->addWidget(cell(row.grant, row.grantBusy), line, 2);
            }
            _actionRows.append(row);
            ++line;
        }
    }

    // Creates a switch that sends `key` when clicked. The key is copied into the handler, so it
    // does not depend on the row list.
    ToggleSwitch *cellSwitch(const QString &name, const QString &key)
    {
        auto *toggle = new ToggleSwitch(_details);
        toggle->setObjectName(name);
        connect(toggle, &QAbstractButton::clicked, this, [this, key](bool on) {
            fireAndForget(changeKey(key, on), _log, QStringLiteral("Accounting permission change"));
        });
        return toggle;
    }

    // Puts a switch and its spinner into one grid cell, where syncRows shows one of the two at a
    // time. The spinner is hidden explicitly, as it would otherwise appear along with its parent.
    QWidget *cell(QWidget *toggle, QWidget *busy)
    {
        auto *holder = new QWidget(_details);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 2, 0, 2);
        toggle->setParent(holder);
        busy->setParent(holder);
        busy->hide();
        layout->addWidget(toggle);
        layout->addWidget(busy);
        layout->addStretch(1);
        return holder;
    }

    // `key` is taken by value because a coroutine keeps its own copy of such a parameter; a
    // reference could point into the handler of a switch deleted during the wait. Nothing of the
    // tile is touched after the await, so no check that it still exists is needed.
    QCoro::Task<> changeKey(QString key, bool on)
    {
        auto changing = _viewModel.setPermission(key, on);
        co_await changing;
    }

    AccountingPermissionsViewModel &_viewModel;
    QString _domain;
    std::function<void(bool)> _onExpandedChanged;
    SessionLog &_log;
    // The flag last given to sync; a click on the arrow asks for its opposite.
    bool _expandedState = false;
    QLabel *_title;
    QLabel *_subtitle;
    ToggleSwitch *_switch;
    QToolButton *_expand;
    QWidget *_details;
    QGridLayout *_rows;
    // Signature of the action list the grid was built from, in the format syncRows compares; empty
    // until the first build.
    QString _rowsFrom;
    QList<Row> _actionRows;
};

// `onClose` may be empty, and the close button then does nothing. `context` is kept by reference
// and must outlive the widget.
DesktopAccountingPermissionsContent::DesktopAccountingPermissionsContent(EngineContext &context, QString pluginId,
                                                                         std::function<void()> onClose,
                                                                         std::optional<QString> initialUserId,
                                                                         QWidget *parent)
    : QWidget(parent), _context(context), _pluginId(std::move(pluginId)), _onClose(std::move(onClose)),
      _viewModel(new AccountingPermissionsViewModel(context.api(), context.session(), context.log(),
                                                    std::move(initialUserId), this))
{
    setObjectName(QStringLiteral("DesktopAccountingPermissionsContent"));
    build();
    // Connected before start, so a change raised while the view model starts already reaches sync.
    // build has to come earlier still, because sync and applyTexts use its widgets.
    connect(_viewModel, &ChangeNotifier::changed, this, &DesktopAccountingPermissionsContent::sync);
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, [this] {
        applyTexts();
        sync();
    });
    applyTexts();
    _viewModel->start();
    sync();
}

DesktopAccountingPermissionsContent::~DesktopAccountingPermissionsContent()
{
    // Done here because the view model, as a child object, is deleted only in QWidget's
    // destructor, when this class's own members are already gone.
    _viewModel->dispose();
}

// Creates the widgets and their connections, once. Module texts, icons and the error colour are
// left to applyTexts, values and visibility to sync.
void DesktopAccountingPermissionsContent::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("permissionsTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    _refresh = new QToolButton(this);
    _refresh->setObjectName(QStringLiteral("permissionsRefresh"));
    _refresh->setAutoRaise(true);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("permissionsClose"));
    _close->setAutoRaise(true);
    header->addWidget(_title, 1);
    header->addWidget(_refresh);
    header->addWidget(_close);
    layout->addLayout(header);

    _grantHint = new QLabel(this);
    _grantHint->setObjectName(QStringLiteral("permissionsGrantHint"));
    _grantHint->setWordWrap(true);
    _grantHint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _columnHint = new QLabel(
        QStringLiteral("Hinweis: Die Grant-Spalte wird nur angezeigt, wenn du Plugin-Manager (oder Owner/Admin) bist."),
        this);
    _columnHint->setObjectName(QStringLiteral("permissionsColumnHint"));
    _columnHint->setWordWrap(true);
    _columnHint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("permissionsError"));
    _error->setWordWrap(true);
    layout->addWidget(_grantHint);
    layout->addWidget(_columnHint);
    layout->addWidget(_error);

    auto *controls = new QHBoxLayout;
    auto *userLabel = new QLabel(QStringLiteral("User"), this);
    userLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _users = new QComboBox(this);
    _users->setObjectName(QStringLiteral("permissionsUser"));
    _users->setFixedWidth(kUserFieldWidth);
    _filter = new QLineEdit(this);
    _filter->setObjectName(QStringLiteral("permissionsFilter"));
    _filter->setPlaceholderText(QStringLiteral("Filter (Domain)"));
    _filter->setClearButtonEnabled(true);
    _searchAction = _filter->addAction(QIcon(), QLineEdit::LeadingPosition);
    controls->addWidget(userLabel);
    controls->addWidget(_users);
    controls->addSpacing(12);
    controls->addWidget(_filter, 1);
    layout->addLayout(controls);

    _content = new QStackedWidget(this);
    _noMembers = new QLabel(_content);
    _noMembers->setObjectName(QStringLiteral("permissionsNoMembers"));
    _noMembers->setAlignment(Qt::AlignCenter);
    _chooseUser = new QLabel(QStringLiteral("Bitte einen User auswählen."), _content);
    _chooseUser->setObjectName(QStringLiteral("permissionsChooseUser"));
    _chooseUser->setAlignment(Qt::AlignCenter);
    _card = new QFrame(_content);
    _card->setObjectName(QStringLiteral("permissionsCard"));
    _card->setProperty("styleRole", QStringLiteral("card"));
    auto *cardLayout = new QVBoxLayout(_card);
    cardLayout->setContentsMargins(8, 8, 8, 8);
    _scroll = new QScrollArea(_card);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    auto *column = new QWidget(_scroll);
    column->setObjectName(QStringLiteral("permissionsTiles"));
    _tileColumn = new QVBoxLayout(column);
    _tileColumn->setContentsMargins(4, 4, 4, 4);
    _tileColumn->setSpacing(8);
    _noDomains = new QLabel(QStringLiteral("Keine Domains gefunden."), column);
    _noDomains->setObjectName(QStringLiteral("permissionsNoDomains"));
    _noDomains->setAlignment(Qt::AlignCenter);
    // Followed by the stretch; syncTiles inserts the tiles above both, so the tiles gather at the
    // top of the column.
    _tileColumn->addWidget(_noDomains);
    _tileColumn->addStretch(1);
    _scroll->setWidget(column);
    cardLayout->addWidget(_scroll);
    // Created after the scroll area and therefore stacked above it in the card.
    _veil = new PermissionsVeil(_card);
    _content->addWidget(_noMembers);
    _content->addWidget(_chooseUser);
    _content->addWidget(_card);
    layout->addWidget(_content, 1);

    connect(_refresh, &QToolButton::clicked, this, [this] {
        fireAndForget(_viewModel->loadEffectivePermissions(), _context.log(), QStringLiteral("Accounting permissions refresh"));
    });
    connect(_close, &QToolButton::clicked, this, [this] {
        if (_onClose)
            _onClose();
    });
    // activated reports a user's choice and is not emitted by setCurrentIndex, so syncUsers cannot
    // trigger another load. The item data holds the member's id.
    connect(_users, &QComboBox::activated, this, [this](int index) {
        const QString id = _users->itemData(index).toString();
        fireAndForget(_viewModel->selectUser(id), _context.log(), QStringLiteral("Accounting permissions member"));
    });
    connect(_filter, &QLineEdit::textChanged, this, &DesktopAccountingPermissionsContent::sync);
}

// Sets the texts that depend on the language, and the icons and error colour from the theme as it
// is at the time of the call.
void DesktopAccountingPermissionsContent::applyTexts()
{
    _title->setText(_context.moduleText(QStringLiteral("accounting.permissions.title")));
    _refresh->setToolTip(_context.moduleText(QStringLiteral("accounting.permissions.refresh")));
    _close->setToolTip(_context.moduleText(QStringLiteral("accounting.permissions.close")));
    _noMembers->setText(_context.moduleText(QStringLiteral("accounting.permissions.noMembers")));
    const ThemeColors c = themeColorsOf(this);
    _refresh->setIcon(lineIcon(LineIcon::refresh, c.onSurface, 18));
    _close->setIcon(lineIcon(LineIcon::close, c.onSurface, 18));
    _searchAction->setIcon(lineIcon(LineIcon::search, c.onSurfaceVariant, 16));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
}

// Brings the whole page to the view model's state. Tiles are refreshed even while a message page
// is in front, so the card is current as soon as it appears.
void DesktopAccountingPermissionsContent::sync()
{
    const AccountingPermissionsViewModel &vm = *_viewModel;
    _refresh->setEnabled(!vm.loadingEffective());
    _grantHint->setText(vm.canEditGrants()
                            ? QStringLiteral("Owner/Admin: alle Rechte (inkl. Grant-Rechte) editierbar.")
                            : QStringLiteral("Plugin-Manager: Grant-Rechte sind sichtbar, aber nicht editierbar. "
                                             "Aktionen kannst du nur vergeben, wenn du selbst Aktion+Grant besitzt."));
    const QString error = vm.errorText().value_or(QString());
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    syncUsers();
    // An empty member list is tested first, because asking for a choice would make no sense then.
    // The veil is part of the card, so neither message is covered while something loads.
    if (vm.users().isEmpty())
        _content->setCurrentWidget(_noMembers);
    else if (!vm.selectedUserId())
        _content->setCurrentWidget(_chooseUser);
    else
        _content->setCurrentWidget(_card);
    syncTiles();
    _veil->setVisible(vm.loadingKeys() || vm.loadingEffective());
    if (_veil->isVisible())
        _veil->raise();
}

// Makes the drop-down match the member list and the selected member.
void DesktopAccountingPermissionsContent::syncUsers()
{
    const AccountingPermissionsViewModel &vm = *_viewModel;
    // Compares ids and texts in order. An unchanged list leaves the items alone, since sync runs
    // often and refilling would disturb a drop-down the user has open.
    bool same = _users->count() == vm.users().size();
    for (int i = 0; same && i < vm.users().size(); ++i) {
        const User &user = vm.users().at(i);
        same = _users->itemData(i).toString() == optionalOr(user.id) && _users->itemText(i) == userEntryText(user);
    }
    // Keeps clear, addItem and setCurrentIndex from signalling index changes while the list is
    // half filled.
    const QSignalBlocker blocker(_users);
    if (!same) {
        _users->clear();
        for (const User &user : vm.users())
            _users->addItem(userEntryText(user), optionalOr(user.id));
    }
    // findData gives -1 for an id that is not in the list, so the box then shows no member, just
    // as without a selection.
    _users->setCurrentIndex(vm.selectedUserId() ? _users->findData(*vm.selectedUserId()) : -1);
}

// Filters the domains, replaces the tiles if the resulting list differs, and then refreshes each
// tile.
void DesktopAccountingPermissionsContent::syncTiles()
{
    const AccountingPermissionsViewModel &vm = *_viewModel;
    // Case and outer blanks do not count: " Inv " becomes "inv" and matches a domain "Invoices".
    // An empty filter lets every domain through.
    const QString filter = _filter->text().trimmed().toLower();
    QStringList domains;
    for (const QString &domain : vm.domains()) {
        if (filter.isEmpty() || domain.toLower().contains(filter))
            domains.append(domain);
    }
    // Tiles are kept while the filtered list is equal in content and order. Otherwise all are
    // replaced, with deletion deferred because sync may have been called from a click inside one
    // of them.
    if (domains != _tileDomains) {
        for (DomainTile *tile : std::as_const(_tiles)) {
            tile->hide();
            tile->deleteLater();
        }
        _tiles.clear();
        _tileDomains = domains;
        int index = 0;
        for (const QString &domain : std::as_const(domains)) {
            auto *tile = new DomainTile(
                *_viewModel, domain, [this, domain](bool expanded) { setExpanded(domain, expanded); }, _context.log(),
                _noDomains->parentWidget());
            // With two domains the tiles take positions 0 and 1 and push the "no domains" label to
            // 2. Replaced tiles still in the layout move further down, hidden, until they are
            // deleted.
            _tileColumn->insertWidget(index++, tile);
            _tiles.append(tile);
        }
    }
    _noDomains->setVisible(domains.isEmpty());

    QString label;
    if (const std::optional<QString> &selected = vm.selectedUserId()) {
        // The id is the last resort, also for a member missing from the list. Unlike the
        // drop-down, the tile takes a single name: without an e-mail, "Ada Lind" is listed in full
        // there but appears here as "Ada".
        label = *selected;
        for (const User &user : vm.users()) {
            if (user.id == selected) {
                label = user.email ? *user.email
                                   : user.firstname ? *user.firstname : user.lastname ? *user.lastname : *selected;
                break;
            }
        }
    }
    // The expanded flags are kept per domain outside the tiles, so a tile filtered away and back
    // opens as before, and the flags carry over when another member is chosen. A domain not in the
    // map starts closed.
    for (DomainTile *tile : std::as_const(_tiles))
        tile->sync(label, _expanded.value(tile->domain(), false));
}

// Stores the flag first, since sync hands it on to the tile.
void DesktopAccountingPermissionsContent::setExpanded(const QString &domain, bool expanded)
{
    _expanded[domain] = expanded;
    sync();
}

QCoro::Task<> showAccountingPermissionsDialog(EngineContext &context, QWidget *anchor,
                                              std::optional<QString> initialUserId)
{
    // The page needs a way to close a dialog that is created only after it, so its callback reads
    // this shared holder, filled below. QPointer turns null once the dialog is deleted, and a late
    // call then does nothing.
    auto dialogGuard = std::make_shared<QPointer<QDialog>>();
    auto *page = new DesktopAccountingPermissionsContent(
        context, QString::fromLatin1(kAccountingPluginId),
        [dialogGuard] {
            if (*dialogGuard)
                (*dialogGuard)->reject();
        },
        std::move(initialUserId));
    // The content's size hint follows from these numbers: 1100 - 12 - 12 = 1076 wide and 820 - 12
    // - 12 = 796 high. Change size or margins here and the hint in the header has to follow.
    auto *dialog = new DesktopConstrainedDialog(page, QSize(1100, 820), QMargins(12, 12, 12, 12));
    *dialogGuard = dialog;
    auto closing = DialogHost::openAndWait(anchor, dialog, true);
    co_await closing;
}

} // namespace palvero
