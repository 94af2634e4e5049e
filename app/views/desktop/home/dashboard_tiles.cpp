#include "views/desktop/home/dashboard_tiles.h"

#include "toolkit/theme_colors_of.h"
#include "global/engine_context.h"
#include "global/event_dispatcher.h"
#include "global/session_state.h"
#include "toolkit/clock.h"
#include "toolkit/theme_roles.h"
#include "toolkit/toast.h"
#include "viewmodels/messenger/dashboard_presence_view_model.h"
#include "views/desktop/shell/shell_icons.h"

#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

using mervane_shared::Company;
using mervane_shared::CompanyRole;
using mervane_shared::User;

namespace {

const QString kDash = QStringLiteral("—");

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

QString trimmedOr(const std::optional<QString> &value, const QString &fallback)
{
    const QString text = value.value_or(QString()).trimmed();
    return text.isEmpty() ? fallback : text;
}

/// First and last name, each only when not blank, joined by one blank.
QString joinedName(const User &user)
{
    QStringList parts;
    for (const std::optional<QString> &part : {user.firstname, user.lastname}) {
        const QString text = part.value_or(QString()).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
}

/// One line that cuts its text with an ellipsis at the label's width.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        _full = text;
        setToolTip(QString());
        updateElided();
    }
    QString fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        updateElided();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    void updateElided() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()))); }
    QString _full;
};

ElidedLabel *elided(int pixelSize, int weight)
{
    auto *label = new ElidedLabel;
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

/// Starts reordering: pressing and moving on it drags the tile it belongs to.
class DragHandle final : public QLabel {
public:
    explicit DragHandle(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("dragHandle"));
        setFixedSize(36, 36);
        setAlignment(Qt::AlignCenter);
        setToolTip(QStringLiteral("Drag to reorder"));
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { _pressAt = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        QWidget *tile = parentWidget();
        while (tile && !tile->property("dashboardTileId").isValid())
            tile = tile->parentWidget();
        if (!tile || !tile->property("reorderable").toBool())
            return;
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(DashboardTile::kMimeType), tile->property("dashboardTileId").toString().toUtf8());
        auto *drag = new QDrag(tile);
        drag->setMimeData(mime);
        drag->setPixmap(tile->grab().scaledToWidth(std::min(240, tile->width()), Qt::SmoothTransformation));
        drag->exec(Qt::MoveAction);
    }

private:
    QPoint _pressAt;
};

/// A tile's content that follows the session.
class SessionTile : public QWidget {
public:
    SessionTile(const DashboardTileServices &services) : _context(services.context), _presence(services.presence)
    {
        connect(&_context.session(), &ChangeNotifier::changed, this, [this] { sync(); });
    }

protected:
    virtual void sync() = 0;
    std::optional<Company> company() const { return _context.session().selectedCompany(); }
    const std::optional<User> &user() const { return _context.session().user(); }
    QPushButton *actionButton(const QString &glyph, const QString &text, const QString &snack, bool tonal)
    {
        auto *button = new QPushButton(text, this);
        button->setObjectName(tonal ? QStringLiteral("tileTonalButton") : QStringLiteral("tileFilledButton"));
        const ThemeColors c = themeColorsOf(this);
        button->setIcon(glyphIcon(glyph, tonal ? c.onSecondaryContainer : c.onPrimary));
        if (tonal)
            button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                      .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name()));
        connect(button, &QPushButton::clicked, this, [this, snack] { showSnack(this, snack); });
        return button;
    }
    QHBoxLayout *bottomRight(QWidget *widget)
    {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(widget);
        return row;
    }

    EngineContext &_context;
    DashboardPresenceViewModel &_presence;
};

class WelcomeContent final : public SessionTile {
public:
    explicit WelcomeContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(textLabel(QStringLiteral("Welcome back"), 22, 800));
        layout->addSpacing(8);
        _text = new QLabel(this);
        _text->setObjectName(QStringLiteral("welcomeText"));
        _text->setWordWrap(true);
        layout->addWidget(_text);
        layout->addStretch(1);
        layout->addLayout(bottomRight(
            actionButton(glyphs::lightBulb, QStringLiteral("Tips"), QStringLiteral("Tip: Add widgets from the bottom-right button."), false)));
        sync();
    }

protected:
    void sync() override
    {
        const std::optional<Company> selected = company();
        const QString name = selected ? selected->companyName.value_or(QString()) : QString();
        _text->setText(QStringLiteral("You are working in ") + (name.isEmpty() ? QStringLiteral("your workspace") : name)
                       + QStringLiteral(".\nUse the \"+\" button to add or remove dashboard widgets."));
    }

private:
    QLabel *_text;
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
        layout->addWidget(_time);
        layout->addSpacing(6);
        layout->addWidget(_date);
        layout->addStretch(1);
        layout->addWidget(textLabel(QStringLiteral("Local time")));
        connect(&_tick, &QTimer::timeout, this, [this] { sync(); });
        _tick.start(1000);
        sync();
    }

protected:
    void sync() override
    {
        const QDateTime now = _context.clock().now().toLocalTime();
        _time->setText(now.toString(QStringLiteral("HH:mm:ss")));
        const QDate day = now.date();
        _date->setText(QString::number(day.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'))
                       + QLatin1Char('-') + QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0')));
    }

private:
    QLabel *_time;
    QLabel *_date;
    QTimer _tick;
};

class MyProfileContent final : public SessionTile {
public:
    explicit MyProfileContent(const DashboardTileServices &services) : SessionTile(services)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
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
        layout->addLayout(bottomRight(
            actionButton(glyphs::manageAccounts, QStringLiteral("Manage"), QStringLiteral("Profile details coming soon."), true)));
        sync();
    }

protected:
    void sync() override
    {
        const std::optional<User> &me = user();
        QString name = me ? joinedName(*me) : QString();
        if (name.isEmpty() && me)
            name = me->email.value_or(QString());
        _name->setFullText(name.isEmpty() ? kDash : name);
        _email->setText(me && me->email && !me->email->isEmpty() ? *me->email : kDash);
        const std::optional<Company> selected = company();
        const QString role = selected && selected->companyRole ? mervane_shared::valueName(*selected->companyRole) : kDash;
        _role->setText(QStringLiteral("Role: ") + role);
        const QString companyName = selected ? selected->companyName.value_or(QString()) : QString();
        _company->setText(QStringLiteral("Company: ") + (companyName.isEmpty() ? kDash : companyName));
    }

private:
    ElidedLabel *_name;
    QLabel *_email;
    QLabel *_role;
    QLabel *_company;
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
        rows->setColumnMinimumWidth(0, 90);
        rows->setColumnStretch(1, 1);
        const char *labels[] = {"Address", "Email", "Phone", "VAT", "Tax ID"};
        for (int i = 0; i < 5; ++i) {
            auto *key = textLabel(QString::fromLatin1(labels[i]), 0, 600, this);
            key->setFixedWidth(90);
            key->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            auto *value = new QLabel(this);
            value->setObjectName(QStringLiteral("companyInfo:") + QString::fromLatin1(labels[i]));
            value->setWordWrap(true);
            value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 2);
            value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            rows->addWidget(key, i, 0);
            rows->addWidget(value, i, 1);
            _values[i] = value;
        }
        layout->addLayout(rows);
        layout->addStretch(1);
        _id = textLabel(QString(), 11, -1, this);
        _id->setObjectName(QStringLiteral("companyInfoId"));
        layout->addLayout(bottomRight(_id));
        sync();
    }

protected:
    void sync() override
    {
        const std::optional<Company> c = company();
        const auto value = [&c](const std::optional<QString> Company::*field) {
            return c ? trimmedOr((*c).*field, kDash) : kDash;
        };
        _name->setFullText(value(&Company::companyName));
        const std::optional<QString> Company::*fields[] = {&Company::companyAddress, &Company::companyEmail,
                                                           &Company::companyPhone, &Company::vatId, &Company::taxId};
        for (int i = 0; i < 5; ++i)
            _values[i]->setText(value(fields[i]));
        _id->setText(QStringLiteral("Company id: ") + value(&Company::companyId));
    }

private:
    ElidedLabel *_name;
    QLabel *_values[5] = {};
    QLabel *_id;
};

enum class PresenceGroup { online, away, dnd, offline, unknown };

QString presenceLabel(PresenceGroup group)
{
    switch (group) {
    case PresenceGroup::online: return QStringLiteral("Online");
    case PresenceGroup::away: return QStringLiteral("Away");
    case PresenceGroup::dnd: return QStringLiteral("Do not disturb");
    case PresenceGroup::offline: return QStringLiteral("Offline");
    case PresenceGroup::unknown: return QStringLiteral("Unknown");
    }
    return QString();
}

QString presenceName(PresenceGroup group)
{
    switch (group) {
    case PresenceGroup::online: return QStringLiteral("online");
    case PresenceGroup::away: return QStringLiteral("away");
    case PresenceGroup::dnd: return QStringLiteral("dnd");
    case PresenceGroup::offline: return QStringLiteral("offline");
    case PresenceGroup::unknown: return QStringLiteral("unknown");
    }
    return QString();
}

PresenceGroup groupOf(DashboardPresenceState state)
{
    switch (state) {
    case DashboardPresenceState::online: return PresenceGroup::online;
    case DashboardPresenceState::away: return PresenceGroup::away;
    case DashboardPresenceState::dnd: return PresenceGroup::dnd;
    case DashboardPresenceState::offline: return PresenceGroup::offline;
    case DashboardPresenceState::unknown: return PresenceGroup::unknown;
    }
    return PresenceGroup::unknown;
}

/// A 10 px presence circle.
class PresenceDot final : public QWidget {
public:
    PresenceDot(PresenceGroup group, QWidget *parent) : QWidget(parent), _group(group) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor color = themeColorsOf(this).outline;
        if (_group == PresenceGroup::online)
            color = QColor::fromRgba(0xFF12B76A);
        else if (_group == PresenceGroup::away)
            color = QColor::fromRgba(0xFFF79009);
        else if (_group == PresenceGroup::dnd)
            color = QColor::fromRgba(0xFFF04438);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect());
    }

private:
    PresenceGroup _group;
};

/// A member row: person icon with the presence dot, name, e-mail and role pill; a click opens
/// the direct conversation.
class MemberRow final : public QFrame {
public:
    MemberRow(const User &member, PresenceGroup group, EventDispatcher &events, QWidget *parent)
        : QFrame(parent), _events(events), _memberId(member.id.value_or(QString()))
    {
        setObjectName(QStringLiteral("memberRow:") + _memberId);
        setCursor(Qt::PointingHandCursor);
        const ThemeColors c = themeColorsOf(parent);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        auto *leading = new QWidget(this);
        leading->setFixedSize(36, 24);
        auto *icon = new QLabel(leading);
        icon->setPixmap(glyphIcon(glyphs::person, c.onSurfaceVariant).pixmap(18, 18));
        icon->setGeometry(0, 3, 18, 18);
        auto *dot = new PresenceDot(group, leading);
        dot->setObjectName(QStringLiteral("presenceDot:") + presenceName(group));
        dot->move(24, 7);
        row->addWidget(leading);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel(displayName(member), this);
        title->setObjectName(QStringLiteral("memberName"));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        const QString email = member.email.value_or(QString()).trimmed();
        if (!email.isEmpty()) {
            auto *subtitle = textLabel(email, 12, -1, this);
            subtitle->setObjectName(QStringLiteral("memberEmail"));
            subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        QString pill;
        if (member.companyRole == CompanyRole::owner)
            pill = QStringLiteral("Owner");
        else if (member.companyRole == CompanyRole::admin)
            pill = QStringLiteral("Admin");
        if (!pill.isEmpty()) {
            auto *rolePill = textLabel(pill, 11, 700, this);
            rolePill->setObjectName(QStringLiteral("rolePill"));
            rolePill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px;")
                                        .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
            row->addWidget(rolePill);
        }
    }

    static QString displayName(const User &member)
    {
        const QString name = joinedName(member);
        if (!name.isEmpty())
            return name;
        if (member.email)
            return *member.email;
        return QStringLiteral("Unknown");
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QFrame::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || _memberId.isEmpty())
            return;
        _events.dispatchEvent(Json{{"request_id", "ui.messenger.open_dm"},
                                   {"payload", {{"other_user_id", _memberId.toStdString()}}}});
    }

private:
    EventDispatcher &_events;
    QString _memberId;
};

class MembersContent final : public SessionTile {
public:
    explicit MembersContent(const DashboardTileServices &services) : SessionTile(services)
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
        _loading = new QLabel(QStringLiteral("Loading online status…"), this);
        _loading->setObjectName(QStringLiteral("membersLoading"));
        layout->addSpacing(8);
        layout->addWidget(_loading);
        layout->addSpacing(12);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        layout->addSpacing(8);
        _scroll = new QScrollArea(this);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(_scroll, 1);
        connect(&_presence, &ChangeNotifier::changed, this, [this] { sync(); });
        sync();
    }

protected:
    void sync() override
    {
        const std::optional<Company> selected = company();
        const QString companyId = selected ? selected->companyId.value_or(QString()).trimmed() : QString();
        const std::optional<QString> ownId = user() && user()->id && !user()->id->isEmpty() ? user()->id : std::nullopt;
        QList<User> members = selected ? selected->member.value_or(QList<User>{}) : QList<User>{};
        if (ownId)
            members.removeIf([&ownId](const User &member) { return member.id.value_or(QString()) == *ownId; });
        const auto countRole = [&members](CompanyRole role) {
            return std::count_if(members.cbegin(), members.cend(), [role](const User &m) { return m.companyRole == role; });
        };
        _count->setText(QString::number(members.size()));
        _roles->setText(QStringLiteral("Owners: %1 · Admins: %2 · Users: %3")
                            .arg(countRole(CompanyRole::owner))
                            .arg(countRole(CompanyRole::admin))
                            .arg(countRole(CompanyRole::user)));
        _loading->setVisible(_presence.isLoading());

        QMap<PresenceGroup, QList<User>> groups;
        for (const User &member : members)
            groups[groupOf(_presence.presenceFor(companyId, member.id.value_or(QString())))].append(member);
        const auto byName = [](const User &a, const User &b) {
            const QString al = a.lastname.value_or(QString()).toLower(), bl = b.lastname.value_or(QString()).toLower();
            if (al != bl)
                return al < bl;
            return a.firstname.value_or(QString()).toLower() < b.firstname.value_or(QString()).toLower();
        };
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("membersBody"));
        auto *list = new QVBoxLayout(body);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(2);
        if (members.isEmpty()) {
            auto *none = new QLabel(QStringLiteral("No other members"), body);
            none->setObjectName(QStringLiteral("membersNone"));
            none->setAlignment(Qt::AlignCenter);
            list->addWidget(none, 1);
        }
        for (PresenceGroup group : {PresenceGroup::online, PresenceGroup::away, PresenceGroup::dnd,
                                    PresenceGroup::unknown, PresenceGroup::offline}) {
            QList<User> inGroup = groups.value(group);
            if (inGroup.isEmpty())
                continue;
            std::stable_sort(inGroup.begin(), inGroup.end(), byName);
            addSection(list, body, group, inGroup);
        }
        list->addStretch(1);
        _scroll->setWidget(body);
    }

private:
    void addSection(QVBoxLayout *list, QWidget *body, PresenceGroup group, const QList<User> &members)
    {
        auto *header = new QToolButton(body);
        header->setObjectName(QStringLiteral("presenceSection:") + presenceName(group));
        header->setCheckable(true);
        header->setAutoRaise(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; font-weight: 600; }"));
        header->setText(presenceLabel(group) + QStringLiteral(" (") + QString::number(members.size()) + QLatin1Char(')'));
        const bool expanded = _expanded.value(group);
        header->setChecked(expanded);
        header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        auto *rows = new QWidget(body);
        rows->setObjectName(QStringLiteral("presenceRows:") + presenceName(group));
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(8, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (const User &member : members)
            rowsLayout->addWidget(new MemberRow(member, group, _context.events(), rows));
        rows->setVisible(expanded);
        connect(header, &QToolButton::toggled, this, [this, group, header, rows](bool on) {
            _expanded.insert(group, on);
            header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
            rows->setVisible(on);
        });
        list->addWidget(header);
        list->addWidget(rows);
    }

    QLabel *_count;
    QLabel *_roles;
    QLabel *_loading;
    QScrollArea *_scroll;
    QMap<PresenceGroup, bool> _expanded{{PresenceGroup::online, true},
                                        {PresenceGroup::away, true},
                                        {PresenceGroup::dnd, true},
                                        {PresenceGroup::unknown, true},
                                        {PresenceGroup::offline, false}};
};

template <typename Content>
QWidget *frameTile(const QString &glyph, const QString &title, double height, const DashboardTileServices &services)
{
    return new DashboardTile(glyph, title, new Content(services), height);
}

} // namespace

DashboardTile::DashboardTile(const QString &glyph, const QString &title, QWidget *content, double height, QWidget *parent)
    : QFrame(parent), _glyph(glyph), _icon(new QLabel(this)), _title(new QLabel(title, this)),
      _handle(new DragHandle(this)), _content(content), _height(height)
{
    setObjectName(QStringLiteral("dashboardTile"));
    setProperty("styleRole", QStringLiteral("card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _icon->setFixedSize(20, 20);
    QFont bold = _title->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    _title->setFont(bold);
    _title->setObjectName(QStringLiteral("tileTitle"));
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_icon);
    header->addWidget(_title, 1);
    header->addWidget(_handle);
    layout->addLayout(header);
    layout->addSpacing(12);
    content->setParent(this);
    layout->addWidget(content, 1);
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, &DashboardTile::applyTheme);
    applyTheme();
}

void DashboardTile::applyTheme()
{
    const ThemeColors c = themeColorsOf(this);
    _icon->setPixmap(glyphIcon(_glyph, c.primary, 20).pixmap(20, 20));
    static_cast<QLabel *>(_handle)->setPixmap(glyphIcon(glyphs::dragIndicator, c.onSurfaceVariant, 20).pixmap(20, 20));
    setStyleSheet(QStringLiteral("QFrame#dashboardTile { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
}

QWidget *buildWelcomeTile(double height, const DashboardTileServices &services)
{
    return frameTile<WelcomeContent>(glyphs::wavingHand, QStringLiteral("Welcome"), height, services);
}

QWidget *buildClockTile(double height, const DashboardTileServices &services)
{
    return frameTile<ClockContent>(glyphs::clock, QStringLiteral("Clock"), height, services);
}

QWidget *buildMyProfileTile(double height, const DashboardTileServices &services)
{
    return frameTile<MyProfileContent>(glyphs::accountCircle, QStringLiteral("My profile"), height, services);
}

QWidget *buildCompanyInfoTile(double height, const DashboardTileServices &services)
{
    return frameTile<CompanyInfoContent>(glyphs::officeBuilding, QStringLiteral("Company"), height, services);
}

QWidget *buildMembersTile(double height, const DashboardTileServices &services)
{
    return frameTile<MembersContent>(glyphs::group, QStringLiteral("Members"), height, services);
}

} // namespace palvero
