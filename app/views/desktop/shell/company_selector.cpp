#include "views/desktop/shell/company_selector.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/line_icon.h"
#include "toolkit/mnemonic_text.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/theme_roles.h"
#include "viewmodels/shell/app_shell_rules.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace palvero {

using mervane_shared::Company;

CompanySelector::CompanySelector(const LocalizationScope &texts, std::function<void(const Company &)> onChosen,
                                 QWidget *parent)
    : QWidget(parent), _texts(texts), _onChosen(std::move(onChosen)), _button(new QToolButton(this)),
      _readOnly(new QLabel(this)), _menu(new QFrame(this, Qt::Popup)), _search(new QLineEdit(_menu)),
      _list(new QListWidget(_menu)), _empty(new QLabel(_menu))
{
    setObjectName(QStringLiteral("companySelector"));
    setFixedWidth(kWidth);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _button->setObjectName(QStringLiteral("companySelectorButton"));
    // The drop-down mark is drawn after the title: right to left puts the icon on the right.
    _button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _button->setLayoutDirection(Qt::RightToLeft);
    _button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _button->setMinimumHeight(36);
    _readOnly->setObjectName(QStringLiteral("companySelectorText"));
    layout->addWidget(_button);
    layout->addWidget(_readOnly);
    connect(_button, &QToolButton::clicked, this, &CompanySelector::openMenu);

    _menu->setObjectName(QStringLiteral("companySelectorMenu"));
    _menu->setFrameShape(QFrame::StyledPanel);
    auto *menuLayout = new QVBoxLayout(_menu);
    menuLayout->setContentsMargins(8, 8, 8, 8);
    _search->setObjectName(QStringLiteral("companySearchField"));
    QAction *searchIcon = _search->addAction(QIcon(), QLineEdit::LeadingPosition);
    const auto paintSearchIcon = [this, searchIcon] {
        searchIcon->setIcon(lineIcon(LineIcon::search, themeColorsOf(this).onSurfaceVariant));
        _button->setIcon(lineIcon(LineIcon::expandMore, themeColorsOf(this).onSurface, 16));
    };
    paintSearchIcon();
    if (ThemeRoles *roles = ThemeRoles::find(this))
        connect(roles, &ChangeNotifier::changed, this, paintSearchIcon);
    _list->setObjectName(QStringLiteral("companyList"));
    _list->setUniformItemSizes(true);
    _list->setMaximumHeight(kListMaxHeight);
    _list->setTextElideMode(Qt::ElideRight);
    // Names are cut to the list's width, never scrolled sideways.
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _empty->setObjectName(QStringLiteral("companyEmptyText"));
    menuLayout->addWidget(_search);
    menuLayout->addWidget(_list);
    menuLayout->addWidget(_empty);
    connect(_search, &QLineEdit::textChanged, this, &CompanySelector::applyFilter);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int index = item->data(Qt::UserRole).toInt();
        if (index < 0 || index >= _offered.size())
            return;
        const Company chosen = _offered[index];
        _menu->hide();
        _onChosen(chosen);
    });
}

void CompanySelector::setState(bool editable, const QList<Company> &companies, const std::optional<Company> &selected)
{
    _editable = editable;
    _offered = shell::offeredCompanies(companies, selected);
    const AppLocalizations &texts = _texts.localizations();
    _search->setPlaceholderText(texts.shellSearchCompany());
    _empty->setText(texts.shellNoCompanyFound());
    const QString title = shell::selectorTitle(selected, texts);
    _button->setText(withoutMnemonic(title));
    _readOnly->setText(editable ? title : shell::selectorTitle(selected, texts, false));
    _button->setVisible(editable);
    _readOnly->setVisible(!editable);
    if (!editable)
        _menu->hide();
    // The rows are built for the open menu only: a long company list costs nothing while closed.
    if (_menu->isVisible())
        applyFilter();
}

QString CompanySelector::title() const
{
    return _readOnly->text();
}

void CompanySelector::openMenu()
{
    if (!_editable)
        return;
    _search->clear();
    applyFilter();
    _menu->setFixedWidth(kWidth);
    _menu->move(mapToGlobal(QPoint(0, height())));
    _menu->show();
    _search->setFocus();
}

void CompanySelector::applyFilter()
{
    _list->clear();
    for (int i = 0; i < _offered.size(); ++i) {
        if (!shell::companyMatchesFilter(_offered[i], _search->text()))
            continue;
        auto *item = new QListWidgetItem(_offered[i].companyName.value_or(QString()), _list);
        item->setData(Qt::UserRole, i);
    }
    // Rows take the style sheet's font and padding, so measure one rather than assume a height;
    // all are one line of the same font. A row no wider than the list lets the view cut a long
    // name instead of widening the list.
    _list->ensurePolished();
    int rows = 0;
    if (_list->count() > 0) {
        const int height = _list->sizeHintForIndex(_list->model()->index(0, 0)).height();
        _list->item(0)->setSizeHint(QSize(1, height));
        rows = int(std::min<qint64>(qint64(height) * _list->count(), kListMaxHeight));
    }
    const bool nothing = _list->count() == 0;
    _list->setVisible(!nothing);
    _empty->setVisible(nothing);
    _list->setFixedHeight(std::min(kListMaxHeight, std::max(rows, 1) + 2 * _list->frameWidth()));
    // The drop-down is a window of its own: it follows its content as the filter narrows or widens.
    _menu->adjustSize();
}

} // namespace palvero
