/*
 * Builds the dashboard's tiles: a card with icon, title and drag handle around one content widget.
 * A build function creates the content, which fills itself from the session and the texts, and the
 * card then adopts it. Contents refresh by a sync method that reads everything anew, run on
 * session or language changes, on a timer for the clock, and on the model's signal for the
 * members. A drag begins on the handle or on the card's margin; both go through DragStart and end
 * in dragTile, which hands the tile's id to the drop target as mime data.
 */
#include "views/desktop/home/dashboard_tiles.h"

#include "global/engine_context.h"
#include "global/session_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/clock.h"
#include "toolkit/elided_label.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toast.h"
#include "viewmodels/home/members_presence_model.h"
#include "views/desktop/home/members_presence_view.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <functional>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

/// A press that becomes a drag once the pointer has moved the platform's drag distance.
class DragStart final {
public:
    // A press with another button clears the flag, so it also ends a left press that was being
    // watched.
    void press(QMouseEvent *event)
    {
        _pressed = event->button() == Qt::LeftButton;
        _at = event->position().toPoint();
    }
    /// Whether the move makes the press a drag; a drag is begun once per press.
    bool moves(QMouseEvent *event)
    {
        // The distance is the sum of both axes: with a drag distance of 10, a move by (6, 3)
        // counts 9 and is not enough, while (6, 4) counts 10 and starts the drag.
        if (!_pressed || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - _at).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared here because the drag takes over the mouse, so the release that would clear it
        // may not reach the widget.
        _pressed = false;
        return true;
    }
    // A release before the distance is reached leaves a plain click.
    void release() { _pressed = false; }

private:
    bool _pressed = false;
    QPoint _at;
};

namespace {

// The default size 0 and weight -1 leave that part of the label's font as it is. Without a parent,
// the label belongs to nobody until a layout of a widget takes it in.
QLabel *textLabel(const QString &text, int pixelSize = 0, int weight = -1, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// A value of spaces alone counts as missing and gives the fallback; " Berlin " gives "Berlin".
QString trimmedOr(const std::optional<QString> &value, const QString &fallback)
{
    const QString text = value.value_or(QString()).trimmed();
    return text.isEmpty() ? fallback : text;
}

// Takes the same "leave as is" values as textLabel: 0 for the size and -1 for the weight.
ElidedLabel *elided(int pixelSize, int weight)
{
    auto *label = new ElidedLabel;
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    if (weight >= 0)
        font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

/// Drags `tile` to a new place on the grid, when the grid lets it be reordered now.
void dragTile(QWidget *tile)
{
    // Climbs from the given widget, itself included, to the nearest one that carries a tile id, so
    // the handle and the card can both be passed in. The id is a dynamic property that has to be
    // set from outside these classes.
    while (tile && !tile->property("dashboardTileId").isValid())
        tile = tile->parentWidget();
    // A missing "reorderable" property reads as false, so a tile cannot be dragged until the grid
    // allows it.
    if (!tile || !tile->property("reorderable").toBool())
        return;
    // The drag takes ownership of the mime data, and Qt disposes of the drag object after exec, so
    // neither is deleted here.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(DashboardTile::kMimeType), tile->property("dashboardTileId").toString().toUtf8());
    auto *drag = new QDrag(tile);
    drag->setMimeData(mime);
    // The picture is at most 240 wide and keeps its proportions: at a scale of 1, a tile of 600 by
    // 300 is shown as 240 by 120, and one 180 wide keeps its size.
    drag->setPixmap(tile->grab().scaledToWidth(std::min(240, tile->width()), Qt::SmoothTransformation));
    // Blocks here in an event loop of its own until the drop or a cancel; timers and signals still
    // run meanwhile.
    drag->exec(Qt::MoveAction);
}

/// Starts reordering: pressing and moving on it drags the tile it belongs to.
class DragHandle final : public QLabel {
public:
    explicit DragHandle(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setFixedSize(36, 36);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    // The base class is left out on purpose of delivery: QLabel would ignore the press and pass it
    // to the card, whereas an accepted press makes the handle receive the moves that follow.
    void mousePressEvent(QMouseEvent *event) override { _start.press(event); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_start.moves(event))
            dragTile(parentWidget());
    }
    void mouseReleaseEvent(QMouseEvent *) override { _start.release(); }

private:
    DragStart _start;
};

/// A tile's content that follows the session and the language.
class SessionTile : public QWidget {
public:
    // sync is not called here, since the subclass and the labels it fills do not exist yet; each
    // subclass calls it at the end of its own constructor. The connections name this as their
    // context and end with the tile.
    explicit SessionTile(const DashboardTileServices &services) : _context(services.context)
    {
        connect(&_context.session(), &ChangeNotifier::changed, this, [this] { sync(); });
        connect(&_context.localizationScope(), &ChangeNotifier::changed, this, [this] { sync(); });
        if (ThemeRoles *roles = ThemeRoles::find(this))
            connect(roles, &ChangeNotifier::changed, this, [this] { paintButtons(); });
    }

protected:
    // Must set every text that depends on the session or the language, as it is the one refresh
    // for both, and must cope with no user and no company.
    virtual void sync() = 0;
    std::optional<Company> company() const { return _context.session().selectedCompany(); }
    const std::optional<User> &user() const { return _context.session().user(); }
    const AppLocalizations &texts() const { return _context.localizations(); }
    /// A button whose label and message are read from the texts at each sync; its colours
    /// follow the theme.
    QPushButton *actionButton(LineIcon icon, std::function<QString()> message, bool tonal)
    {
        // The button comes back without a label, which the caller's sync has to set. Its kind and
        // icon are kept on the button itself, as object name and property, so that paintButtons
        // can colour it again without further records.
        auto *button = new QPushButton(this);
        button->setObjectName(tonal ? QStringLiteral("tileTonalButton") : QStringLiteral("tileFilledButton"));
        button->setProperty("tileIcon", int(icon));
        // The message is a function, not a string, so a click after a language change shows the
        // current text.
        connect(button, &QPushButton::clicked, this, [this, message = std::move(message)] { showSnack(this, message()); });
        // The plain pointers stay valid because the buttons are children of this tile.
        _buttons.append(button);
        paintButtons();
        return button;
    }
    void paintButtons()
    {
        // Runs after each added button and on each theme change. Icons are drawn in a fixed colour
        // and have to be made again; a filled button gets just its icon here, a tonal one a style
        // sheet as well.
        const ThemeColors c = themeColorsOf(this);
        for (QPushButton *button : std::as_const(_buttons)) {
            const bool tonal = button->objectName() == u"tileTonalButton";
            button->setIcon(lineIcon(LineIcon(button->property("tileIcon").toInt()), tonal ? c.onSecondaryContainer : c.onPrimary));
            if (tonal)
                button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                          .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        }
    }
    // The row has no owner until the caller adds it to its layout.
    QHBoxLayout *bottomRight(QWidget *widget)
    {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(widget);
        return row;
    }

    EngineContext &_context;
    QList<QPushButton *> _buttons;
};

class WelcomeContent final : public SessionTile {
public:
    explicit WelcomeContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Created without a parent; addWidget below gives it to this tile, because the layout is
        // already installed on it.
        _title = textLabel(QString(), 22, 800);
        layout->addWidget(_title);
        layout->addSpacing(8);
        _text = new QLabel(this);
        _text->setObjectName(QStringLiteral("welcomeText"));
        _text->setWordWrap(true);
        layout->addWidget(_text);
        layout->addStretch(1);
        _tips = actionButton(LineIcon::lightbulb, [this] { return texts().dashboardTipsMessage(); }, false);
        layout->addLayout(bottomRight(_tips));
        sync();
    }

protected:
    void sync() override
    {
        const AppLocalizations &t = texts();
        _title->setText(t.dashboardWelcomeBack());
        _tips->setText(t.dashboardTips());
        // No selected company and a company without a name both lead to the general workspace
        // wording.
        const std::optional<Company> selected = company();
        const QString name = selected ? selected->companyName.value_or(QString()) : QString();
        _text->setText(t.dashboardWelcomeText(name.isEmpty() ? t.dashboardYourWorkspace() : name));
    }

private:
    QLabel *_title;
    QLabel *_text;
    QPushButton *_tips;
};

class ClockContent final : public SessionTile {
public:
    explicit ClockContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _time = textLabel(QString(), 40, 900, this);
        _time->setObjectName(QStringLiteral("clockTime"));
        _date = textLabel(QString(), 0, -1, this);
        _date->setObjectName(QStringLiteral("clockDate"));
        _caption = textLabel(QString(), 0, -1, this);
        layout->addWidget(_time);
        layout->addSpacing(6);
        layout->addWidget(_date);
        layout->addStretch(1);
        layout->addWidget(_caption);
        // The base class refreshes on session and language changes only, so the clock adds its own
        // trigger.
        connect(&_tick, &QTimer::timeout, this, [this] { sync(); });
        // The first tick comes after a second, so the sync below fills the labels until then.
        _tick.start(1000);
        sync();
    }

protected:
    void sync() override
    {
        // The time comes from the context's clock rather than from the system directly, so
        // whatever clock the context holds decides what is shown.
        const QDateTime now = _context.clock().now().toLocalTime();
        _time->setText(now.toString(QStringLiteral("HH:mm:ss")));
        const QDate day = now.date();
        // Month and day are padded to two digits whatever the language: 5 March 2024 becomes
        // 2024-03-05.
        _date->setText(QString::number(day.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'))
                       + QLatin1Char('-') + QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0')));
        _caption->setText(texts().dashboardLocalTime());
    }

private:
    QLabel *_time;
    QLabel *_date;
    QLabel *_caption;
    QTimer _tick;
};

class MyProfileContent final : public SessionTile {
public:
    explicit MyProfileContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The name may be wider than the tile, so it goes into an eliding label; sync therefore
        // gives it the full text and leaves the cutting to the label.
        _name = elided(20, 800);
        _name->setObjectName(QStringLiteral("profileName"));
        _email = textLabel(QString());
        _email->setObjectName(QStringLiteral("profileEmail"));
        _role = textLabel(QString());
        _role->setObjectName(QStringLiteral("profileRole"));
        _company = textLabel(QString());
        _company->setObjectName(QStringLiteral("profileCompany"));
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(_name);
        layout->addSpacing(6);
        layout->addWidget(_email);
        layout->addSpacing(12);
        layout->addWidget(divider);
        layout->addSpacing(12);
        layout->addWidget(_role);
        layout->addSpacing(8);
        layout->addWidget(_company);
        layout->addStretch(1);
        _manage = actionButton(LineIcon::manageAccounts, [this] { return texts().dashboardProfileManageMessage(); }, true);
        layout->addLayout(bottomRight(_manage));
        sync();
    }

protected:
    void sync() override
    {
        const AppLocalizations &t = texts();
        const QString dash = t.dashboardMissingValue();
        const std::optional<User> &me = user();
        // The heading falls back in steps: the joined name, then the email, then the missing-value
        // text. A user with an email but no name thus sees the email twice, as heading and in its
        // own line.
        QString name = me ? dashboard::joinedName(*me) : QString();
        if (name.isEmpty() && me)
            name = me->email.value_or(QString());
        _name->setFullText(name.isEmpty() ? dash : name);
        _email->setText(me && me->email && !me->email->isEmpty() ? *me->email : dash);
        const std::optional<Company> selected = company();
        // The sentence around the role is translated, while the role itself is inserted as
        // valueName gives it.
        _role->setText(t.dashboardProfileRole(selected && selected->companyRole
                                                  ? mervane_shared::valueName(*selected->companyRole)
                                                  : dash));
        // A missing company and an empty name end alike, in the missing-value text.
        const QString companyName = selected ? selected->companyName.value_or(QString()) : QString();
        _company->setText(t.dashboardProfileCompany(companyName.isEmpty() ? dash : companyName));
        _manage->setText(t.dashboardProfileManage());
    }

private:
    ElidedLabel *_name;
    QLabel *_email;
    QLabel *_role;
    QLabel *_company;
    QPushButton *_manage;
};

class CompanyInfoContent final : public SessionTile {
public:
    explicit CompanyInfoContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _name = elided(20, 800);
        _name->setObjectName(QStringLiteral("companyInfoName"));
        layout->addWidget(_name);
        layout->addSpacing(10);
        auto *rows = new QGridLayout;
        rows->setHorizontalSpacing(8);
        rows->setVerticalSpacing(6);
        // Matches the fixed width of the labels, so the values start at the same place in all
        // rows; the second column takes the remaining width.
        rows->setColumnMinimumWidth(0, 90);
        rows->setColumnStretch(1, 1);
        // The values are named after the English labels, whatever the language.
        const char *names[kFieldCount] = {"Address", "Email", "Phone", "VAT", "Tax ID"};
        // Index i means the same field here and in the labels and fields of sync, so the three
        // lists must keep one order: index 3 is "VAT", dashboardCompanyVat and vatId. A new field
        // also needs kFieldCount raised, or the lists no longer fit.
        for (int i = 0; i < kFieldCount; ++i) {
            auto *key = textLabel(QString(), 0, 600, this);
            key->setFixedWidth(90);
            key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            auto *value = elided(0, -1);
            value->setParent(this);
            value->setObjectName(QStringLiteral("companyInfo:") + QString::fromLatin1(names[i]));
            value->setMaximumLines(2);
            value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            rows->addWidget(key, i, 0);
            rows->addWidget(value, i, 1);
            _keys[i] = key;
            _values[i] = value;
        }
        layout->addLayout(rows);
        layout->addStretch(1);
        // An id longer than the tile is wide goes on in a further line rather than being cut.
        _id = elided(11, -1);
        _id->setParent(this);
        _id->setObjectName(QStringLiteral("companyInfoId"));
        _id->setMaximumLines(3);
        _id->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        layout->addWidget(_id);
        sync();
    }

protected:
    void sync() override
    {
        const AppLocalizations &t = texts();
        const QString dash = t.dashboardMissingValue();
        const std::optional<Company> c = company();
        // Reads one optional text field, chosen by member pointer. Without a company, or with a
        // field that is unset or blank, it gives the missing-value text, so no row is left empty.
        const auto value = [&c, &dash](const std::optional<QString> Company::*field) {
            return c ? trimmedOr((*c).*field, dash) : dash;
        };
        _name->setFullText(value(&Company::companyName));
        const QString labels[kFieldCount] = {t.dashboardCompanyAddress(), t.dashboardCompanyEmail(),
                                             t.dashboardCompanyPhone(), t.dashboardCompanyVat(),
                                             t.dashboardCompanyTaxId()};
        const std::optional<QString> Company::*fields[kFieldCount] = {
            &Company::companyAddress, &Company::companyEmail, &Company::companyPhone, &Company::vatId, &Company::taxId};
        for (int i = 0; i < kFieldCount; ++i) {
            _keys[i]->setText(labels[i]);
            _values[i]->setFullText(value(fields[i]));
        }
        // The id goes through the same fallback before it is put into its translated sentence.
        _id->setFullText(t.dashboardCompanyId(value(&Company::companyId)));
    }

private:
    static constexpr int kFieldCount = 5;
    ElidedLabel *_name;
    QLabel *_keys[kFieldCount] = {};
    ElidedLabel *_values[kFieldCount] = {};
    ElidedLabel *_id;
};

/// Counts and roles above the list of members in their presence sections. The list is a view
/// over a model that updates in place, so presence events keep its scroll position.
class MembersContent final : public QWidget {
public:
    // Not a SessionTile: the model is given the session, the presence and the language, and its
    // refreshed signal is the single trigger for sync here.
    explicit MembersContent(const DashboardTileServices &services)
        : _context(services.context),
          _model(new MembersPresenceModel(services.context.session(), services.presence,
                                          services.context.localizationScope(), this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _count = textLabel(QString(), 28, 800, this);
        _count->setObjectName(QStringLiteral("membersCount"));
        _roles = textLabel(QString(), 12, -1, this);
        _roles->setObjectName(QStringLiteral("membersRoles"));
        layout->addWidget(_count);
        layout->addSpacing(4);
        layout->addWidget(_roles);
        _loading = new QLabel(this);
        _loading->setObjectName(QStringLiteral("membersLoading"));
        layout->addSpacing(8);
        layout->addWidget(_loading);
        layout->addSpacing(12);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        layout->addSpacing(8);
        // Two pages share the space below the divider: a centred message and the list. sync picks
        // the one to show.
        _body = new QStackedLayout;
        _none = new QLabel(this);
        _none->setObjectName(QStringLiteral("membersNone"));
        _none->setAlignment(Qt::AlignCenter);
        _body->addWidget(_none);
        _list = new MembersPresenceView(*_model, _context.events(), this);
        _body->addWidget(_list);
        layout->addLayout(_body, 1);
        // Connected after all labels and pages exist, since sync touches each of them.
        connect(_model, &MembersPresenceModel::refreshed, this, &MembersContent::sync);
        sync();
    }

private:
    void sync()
    {
        const AppLocalizations &t = _context.localizations();
        _count->setText(QString::number(_model->memberCount()));
        _roles->setText(t.dashboardMemberRoleCounts(_model->roleCount(CompanyRole::owner),
                                                    _model->roleCount(CompanyRole::admin),
                                                    _model->roleCount(CompanyRole::user)));
        _loading->setText(t.dashboardPresenceLoading());
        // A hidden label takes no height in the layout, so the line closes up once presence has
        // loaded.
        _loading->setVisible(_model->isPresenceLoading());
        const std::optional<Company> company = _context.session().selectedCompany();
        // Tells "could not be read" from "there are none", so that a failed member list is not
        // shown as an empty company. A company without an id is asked for with an empty one.
        const bool unknown = company && _context.session().membersUnavailable(company->companyId.value_or(QString()));
        _none->setText(unknown ? t.dashboardMembersUnavailable() : t.dashboardNoOtherMembers());
        // The message appears at a count of zero, whichever text it holds. The cast gives both
        // branches of the condition a common pointer type.
        _body->setCurrentWidget(_model->memberCount() == 0 ? static_cast<QWidget *>(_none) : _list);
    }

    EngineContext &_context;
    MembersPresenceModel *_model;
    QLabel *_count;
    QLabel *_roles;
    QLabel *_loading;
    QStackedLayout *_body;
    QLabel *_none;
    MembersPresenceView *_list;
};

// The content is built first, without a parent, and has already run its first sync when the card
// adopts it. Content can be any widget that is constructible from the services.
template <typename Content>
QWidget *frameTile(LineIcon icon, const char *id, double height, const DashboardTileServices &services)
{
    return new DashboardTile(services.context.localizationScope(), icon, QString::fromLatin1(id),
                             new Content(services), height);
}

} // namespace

// The card has to be given a content widget, which it takes over as its child. The title is not a
// parameter: applyTexts looks it up by id, here and on each language change.
DashboardTile::DashboardTile(LocalizationScope &l10n, LineIcon icon, const QString &id, QWidget *content,
                             double height, QWidget *parent)
    : QFrame(parent), _l10n(l10n), _tileIcon(icon), _id(id), _icon(new QLabel(this)), _title(new ElidedLabel(this)),
      _handle(new DragHandle(this)), _content(content), _height(height), _dragStart(std::make_unique<DragStart>())
{
    setObjectName(QStringLiteral("dashboardTile"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _icon->setFixedSize(20, 20);
    QFont bold = _title->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    _title->setFont(bold);
    _title->setObjectName(QStringLiteral("tileTitle"));
    header->addWidget(_icon);
    header->addWidget(_title, 1);
    header->addWidget(_handle);
    layout->addLayout(header);
    layout->addSpacing(12);
    // From here on the card owns the content and deletes it with itself.
    content->setParent(this);
    // The content gets all the height that the header leaves.
    layout->addWidget(content, 1);
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &DashboardTile::applyTheme);
    connect(&l10n, &ChangeNotifier::changed, this, &DashboardTile::applyTexts);
    applyTheme();
    applyTexts();
}

// True in the band between the card's edge and its content area. With a margin of m and a width of
// w, x = m - 1 and x = w - m lie in the band, while x = m and x = w - m - 1 do not, provided y is
// away from the edges.
bool DashboardTile::onMargin(const QPoint &at) const
{
    return rect().contains(at) && !rect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin)).contains(at);
}

void DashboardTile::mousePressEvent(QMouseEvent *event)
{
    // The header's icon and title and the content pass their presses up here; only the card's
    // margin begins a reorder, besides the handle.
    if (onMargin(event->position().toPoint()))
        _dragStart->press(event);
    else
        QFrame::mousePressEvent(event);
}

void DashboardTile::mouseMoveEvent(QMouseEvent *event)
{
    // Does nothing unless the press began on the margin, because other presses never reach
    // _dragStart.
    if (_dragStart->moves(event))
        dragTile(this);
}

void DashboardTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Called for releases of presses outside the margin too, where it has no effect.
    _dragStart->release();
    QFrame::mouseReleaseEvent(event);
}

void DashboardTile::applyTexts()
{
    // The id doubles as the key for the title, so an id without a text of its own has no proper
    // title to show.
    const AppLocalizations &texts = _l10n.localizations();
    _title->setFullText(texts.dashboardTileTitle(_id));
    _handle->setToolTip(texts.dashboardTileDragHint());
}

void DashboardTile::applyTheme()
{
    // Pixmaps and style sheet hold fixed colours, so all of them are made again on each theme
    // change.
    const ThemeColors c = themeColorsOf(this);
    _icon->setPixmap(lineIcon(_tileIcon, c.primary, 20).pixmap(20, 20));
    // The constructor makes _handle a DragHandle, which is a QLabel, so the cast holds; setPixmap
    // is not available on a plain widget.
    static_cast<QLabel *>(_handle)->setPixmap(lineIcon(LineIcon::dragIndicator, c.onSurfaceVariant, 20).pixmap(20, 20));
    // The selector names the card's object name because labels and dividers are QFrames as well; a
    // bare QFrame rule would draw the border and background around each of them.
    setStyleSheet(QStringLiteral("QFrame#dashboardTile { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
}

// Defined here, where DragStart is a complete type, since destroying _dragStart needs its full
// definition.
DashboardTile::~DashboardTile() = default;

// Like the builders below, returns a card without a parent, which the caller has to place. The id
// given here decides the title, and the height is just handed to the card.
QWidget *buildWelcomeTile(double height, const DashboardTileServices &services)
{
    return frameTile<WelcomeContent>(LineIcon::wavingHand, "welcome", height, services);
}

QWidget *buildClockTile(double height, const DashboardTileServices &services)
{
    return frameTile<ClockContent>(LineIcon::schedule, "clock", height, services);
}

QWidget *buildMyProfileTile(double height, const DashboardTileServices &services)
{
    return frameTile<MyProfileContent>(LineIcon::accountCircle, "my_profile", height, services);
}

QWidget *buildCompanyInfoTile(double height, const DashboardTileServices &services)
{
    return frameTile<CompanyInfoContent>(LineIcon::apartment, "company_info", height, services);
}

// Among these tiles, this is the one whose content also uses the presence view model of the
// services, which therefore has to outlive the card.
QWidget *buildMembersTile(double height, const DashboardTileServices &services)
{
    return frameTile<MembersContent>(LineIcon::group, "members", height, services);
}

} // namespace palvero
