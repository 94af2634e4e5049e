/*
 * Lets the user choose which accounting categories are visible, through presets, an advanced flag
 * and one switch per item. The widgets are built once; after that `_choice` holds the state, and a
 * click on a chip, a switch or "show all" changes `_choice` first and then calls sync(), which
 * writes it back to the chips and switches. Wording is kept apart in applyTexts(), which runs at
 * the start and again when the localization scope reports a change. The dialog ends through
 * finish() with a result or through cancel() without one.
 */
#include "views/desktop/accounting/accounting_onboarding_dialog.h"

#include "global/engine_context.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "toolkit/chip_button.h"
#include "toolkit/collapsible_section.h"
#include "toolkit/line_icon.h"
#include "toolkit/theme_colors_of.h"
#include "toolkit/toggle_switch.h"
#include "views/desktop/shared/full_screen_blocking.h"

#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// Upper limit for the width of the scrolled column, so that rows do not stretch across a wide
// screen with the switch far from its title.
constexpr int kBodyMaxWidth = 900;

QFrame *setupDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

AccountingPluginOnboardingDialog::AccountingPluginOnboardingDialog(EngineContext &context,
                                                                   QList<AccountingSection> sections,
                                                                   AccountingOnboardingMode mode,
                                                                   AccountingNavSet initialHidden, QWidget *parent)
    : QWidget(parent), _context(context), _sections(std::move(sections)), _choice(mode, std::move(initialHidden))
{
    setObjectName(QStringLiteral("AccountingPluginOnboardingDialog"));
    // Has to come first: applyTexts() and sync() write through the widget pointers, and loop over
    // the lists, that build() fills.
    build();
    // Only the wording is renewed on a change; the choice the user has made so far is not touched.
    connect(&context.localizationScope(), &ChangeNotifier::changed, this, &AccountingPluginOnboardingDialog::applyTexts);
    applyTexts();
    sync();
}

void AccountingPluginOnboardingDialog::paintEvent(QPaintEvent *)
{
    // The colour is looked up on each paint, so a repaint after a theme change uses the new
    // surface colour.
    QPainter(this).fillRect(rect(), themeColorsOf(this).surface);
}

void AccountingPluginOnboardingDialog::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("setupTitle"));
    _title->setProperty("styleRole", QStringLiteral("titleLarge"));
    QFont headline = _title->font();
    headline.setPixelSize(26);
    _title->setFont(headline);
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(QStringLiteral("setupSubtitle"));
    _subtitle->setWordWrap(true);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("setupClose"));
    _close->setAutoRaise(true);
    _close->setIconSize(QSize(20, 20));
    header->addWidget(_close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(setupDivider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("setupBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes `outer` follow the width of the viewport; without it the stretches below would have no
    // spare width to share out.
    scroll->setWidgetResizable(true);
    auto *outer = new QWidget(scroll);
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget(outer);
    body->setMaximumWidth(kBodyMaxWidth);
    outerLayout->addStretch(1);
    // The factors 1 : 100 : 1 centre the column. In a viewport 1200 wide the body stops at its
    // maximum of 900 and the stretches take 150 each; at 800 the body gets about 784 and the sides
    // about 8 each.
    outerLayout->addWidget(body, 100);
    outerLayout->addStretch(1);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(10);

    _presetLabel = new QLabel(body);
    _presetLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    column->addWidget(_presetLabel);
    auto *chips = new QHBoxLayout;
    // The preset names are fixed words, the same in each language, so applyTexts() leaves both
    // chips alone.
    _simple = new ChipButton(QStringLiteral("Simple"), body);
    _simple->setObjectName(QStringLiteral("setupPresetSimple"));
    _expert = new ChipButton(QStringLiteral("Expert"), body);
    _expert->setObjectName(QStringLiteral("setupPresetExpert"));
    chips->addWidget(_simple);
    chips->addWidget(_expert);
    chips->addStretch(1);
    column->addLayout(chips);

    auto *advancedRow = new QHBoxLayout;
    auto *advancedTexts = new QVBoxLayout;
    advancedTexts->setSpacing(0);
    _advancedTitle = new QLabel(body);
    _advancedHint = new QLabel(body);
    _advancedHint->setProperty("styleRole", QStringLiteral("listTileSubtitle"));
    _advancedHint->setWordWrap(true);
    advancedTexts->addWidget(_advancedTitle);
    advancedTexts->addWidget(_advancedHint);
    advancedRow->addLayout(advancedTexts, 1);
    _advanced = new ToggleSwitch(body);
    _advanced->setObjectName(QStringLiteral("setupAdvanced"));
    advancedRow->addWidget(_advanced);
    column->addLayout(advancedRow);
    column->addWidget(setupDivider(body));

    _showAll = new QPushButton(body);
    _showAll->setObjectName(QStringLiteral("setupShowAll"));
    _showAll->setFlat(true);
    auto *showAllRow = new QHBoxLayout;
    showAllRow->addWidget(_showAll);
    showAllRow->addStretch(1);
    column->addLayout(showAllRow);

    for (const AccountingSection &section : std::as_const(_sections)) {
        // The title stays empty until applyTexts() sets it, so the wording has a single source.
        auto *card = new CollapsibleSection(QString(), body, true);
        card->setObjectName(QStringLiteral("setupSection:") + accountingSectionKey(section.id));
        for (AccountingNavItem item : section.items) {
            auto *row = new QWidget(card->body());
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(8, 1, 8, 1);
            auto *title = new QLabel(row);
            auto *toggle = new ToggleSwitch(row);
            toggle->setObjectName(QStringLiteral("setupItem:") + accountingNavKey(item));
            rowLayout->addWidget(title, 1);
            rowLayout->addWidget(toggle);
            card->bodyLayout()->addWidget(row);
            // `clicked` is sent for user input but not for setChecked(), so sync() can set the
            // switches without starting this handler again. `item` is captured by value because
            // the loop variable is gone by the time of the click.
            connect(toggle, &QAbstractButton::clicked, this, [this, item](bool on) {
                _choice.setItemVisible(item, on);
                // A full sync, not just this switch: one changed item can decide whether the
                // choice still matches a preset, and the chips have to show that.
                sync();
            });
            // Both maps are keyed by item: sync() reaches the switch through one, applyTexts() the
            // title through the other.
            _switches.insert(item, toggle);
            _switchTitles.insert(item, title);
        }
        column->addWidget(card);
        // Appended in the order of `_sections`, because applyTexts() pairs cards and sections by
        // index.
        _sectionCards.append(card);
    }
    column->addStretch(1);
    // Set only now that `outer` has its layout and content, as QScrollArea expects; the scroll
    // area then owns it.
    scroll->setWidget(outer);
    layout->addWidget(scroll, 1);
    layout->addWidget(setupDivider(this));

    // The buttons sit in the dialog's own layout, outside the scroll area, so they stay in view
    // however long the list of sections is.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new QPushButton(this);
    _cancel->setObjectName(QStringLiteral("setupCancel"));
    _cancel->setFlat(true);
    _continue = new QPushButton(this);
    _continue->setObjectName(QStringLiteral("setupContinue"));
    _continue->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_continue);
    layout->addLayout(buttons);

    // A checkable button flips itself when clicked, even if it was already on; the sync() after
    // the preset sets both chips from the choice again.
    connect(_simple, &QAbstractButton::clicked, this, [this] {
        _choice.applyModePreset(AccountingOnboardingMode::simple);
        sync();
    });
    connect(_expert, &QAbstractButton::clicked, this, [this] {
        _choice.applyModePreset(AccountingOnboardingMode::expert);
        sync();
    });
    connect(_advanced, &QAbstractButton::clicked, this, [this](bool on) {
        _choice.setAdvanced(on);
        sync();
    });
    connect(_showAll, &QPushButton::clicked, this, [this] {
        _choice.showAll();
        sync();
    });
    connect(_close, &QToolButton::clicked, this, &AccountingPluginOnboardingDialog::cancel);
    connect(_cancel, &QPushButton::clicked, this, &AccountingPluginOnboardingDialog::cancel);
    connect(_continue, &QPushButton::clicked, this, &AccountingPluginOnboardingDialog::finish);
}

void AccountingPluginOnboardingDialog::applyTexts()
{
    // The dialog's own wording comes from the module's text tables, while section and item titles
    // come from AppLocalizations, looked up by the key of the section or item.
    const auto text = [this](const char *key) { return _context.moduleText(QString::fromLatin1(key)); };
    const AppLocalizations &texts = _context.localizations();
    const ThemeColors c = themeColorsOf(this);
    _title->setText(text("accounting.setup.title"));
    _subtitle->setText(text("accounting.setup.subtitle"));
    _close->setToolTip(text("accounting.setup.close"));
    _close->setIcon(lineIcon(LineIcon::close, c.onSurface, 20));
    _presetLabel->setText(QStringLiteral("Preset"));
    _advancedTitle->setText(text("accounting.setup.advanced"));
    _advancedHint->setText(text("accounting.setup.advancedHint"));
    _showAll->setText(text("accounting.setup.showAll"));
    _showAll->setIcon(lineIcon(LineIcon::visibility, c.primary, 18));
    _cancel->setText(text("accounting.setup.cancel"));
    _continue->setText(text("accounting.setup.continue"));
    for (int i = 0; i < _sectionCards.size(); ++i) {
        // Card i belongs to section i, so `_sections` must not be reordered or changed after
        // build().
        _sectionCards[i]->setTitle(texts.accountingSectionTitle(accountingSectionKey(_sections[i].id)));
    }
    for (auto it = _switchTitles.begin(); it != _switchTitles.end(); ++it)
        it.value()->setText(texts.accountingItemTitle(accountingNavKey(it.key())));
}

void AccountingPluginOnboardingDialog::sync()
{
    // The chips show whether the current choice equals a preset, not which chip was clicked last;
    // switching single items can therefore clear a chip.
    _simple->setChecked(_choice.matchesSimplePreset());
    _expert->setChecked(_choice.matchesExpertPreset());
    _advanced->setChecked(_choice.advanced());
    // The choice stores hidden items while a switch shows visibility, hence the negation: an item
    // in hidden() gets an unchecked switch.
    for (auto it = _switches.begin(); it != _switches.end(); ++it)
        it.value()->setChecked(!_choice.hidden().contains(it.key()));
}

void AccountingPluginOnboardingDialog::finish()
{
    // The result travels as std::any, so the receiver has to cast it to exactly the type that
    // result() returns.
    closeFullScreenBlocking(this, std::any(_choice.result()));
}

void AccountingPluginOnboardingDialog::cancel()
{
    // No result is passed, which sets this ending apart from finish(); closing by the corner
    // button and by "cancel" both come here.
    closeFullScreenBlocking(this);
}

} // namespace palvero
