#pragma once

#include "viewmodels/accounting/accounting_onboarding.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace palvero {

class ChipButton;
class CollapsibleSection;
class EngineContext;
class ToggleSwitch;

/// The first-run setup of the accounting module, the content of a full-screen blocking dialog:
/// a preset (simple or expert), the advanced flag and one switch per item. It closes the
/// dialog with an `AccountingOnboardingResult` on "Continue", without one on cancel or close.
class AccountingPluginOnboardingDialog final : public QWidget {
    Q_OBJECT
public:
    AccountingPluginOnboardingDialog(EngineContext &context, QList<AccountingSection> sections,
                                     AccountingOnboardingMode mode, AccountingNavSet initialHidden,
                                     QWidget *parent = nullptr);

    const AccountingOnboardingChoice &choice() const { return _choice; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void sync();
    void applyTexts();
    void finish();
    void cancel();

    EngineContext &_context;
    QList<AccountingSection> _sections;
    AccountingOnboardingChoice _choice;

    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QToolButton *_close = nullptr;
    QLabel *_presetLabel = nullptr;
    ChipButton *_simple = nullptr;
    ChipButton *_expert = nullptr;
    ToggleSwitch *_advanced = nullptr;
    QLabel *_advancedTitle = nullptr;
    QLabel *_advancedHint = nullptr;
    QPushButton *_showAll = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_continue = nullptr;
    QList<CollapsibleSection *> _sectionCards;
    QHash<AccountingNavItem, ToggleSwitch *> _switches;
    QHash<AccountingNavItem, QLabel *> _switchTitles;
};

} // namespace palvero
