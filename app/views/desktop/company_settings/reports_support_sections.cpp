/*
 * Builds two scrollable settings pages: one with report switches that spring back when clicked,
 * one with a support form and an export date range. Fixed texts are registered as widget and key
 * pairs in _texts, and retranslate() looks them up again. On the second page the open panels and
 * chosen dates live in CompanySettingsViewModel; handlers change the view model first and then
 * call sync(), which copies that state back into the widgets. Sending and requesting only show a
 * message computed from the view model.
 */
#include "views/desktop/company_settings/reports_support_sections.h"

#include "global/engine_context.h"
#include "toolkit/clock.h"
#include "toolkit/date_picker_dialog.h"
#include "toolkit/mounted.h"
#include "toolkit/toast.h"
#include "toolkit/toggle_switch.h"
#include "utils/fire_and_forget.h"
#include "viewmodels/company_settings/company_settings_forms.h"
#include "viewmodels/company_settings/company_settings_view_model.h"
#include "views/desktop/company_settings/company_settings_widgets.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace palvero {

namespace {

// Prepares the scroll area and returns a content widget that has no parent yet. The caller fills
// the layout and then passes the widget to setWidget(), which takes ownership; until that call
// nothing else owns it.
QWidget *sectionContent(QScrollArea *area, QVBoxLayout **layout)
{
    // Lets the content grow with the viewport, which gives the stretch at the end of each page
    // room to push the cards to the top.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(12);
    *layout = inner;
    return content;
}

// Picks the setter by the runtime type of the widget. A widget that is neither a label nor a
// button is skipped silently, so registering another kind needs a new branch here.
void applyTexts(EngineContext &context, const QList<std::pair<QWidget *, const char *>> &texts)
{
    for (const auto &[widget, key] : texts) {
        const QString text = company_widgets::text(context, key);
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
    }
}

} // namespace

// Widgets are created and registered first, and retranslate() runs last, because it can only fill
// texts that are already in _texts.
ReportsAnalyticsSection::ReportsAnalyticsSection(EngineContext &context, QWidget *parent)
    : QScrollArea(parent), _context(context)
{
    setObjectName(QStringLiteral("reportsAnalyticsSection"));
    QVBoxLayout *layout = nullptr;
    QWidget *content = sectionContent(this, &layout);
    QLabel *heading = company_widgets::heading(content, QStringLiteral("reportsHeading"));
    // The key is stored as a bare pointer and read again on each retranslation, so it must be a
    // string literal or live equally long.
    _texts.append({heading, "category.reports"});
    layout->addWidget(heading);
    QVBoxLayout *card = nullptr;
    // The helper hands back the card's inner layout through the pointer; card->parentWidget()
    // below is then the card itself, the parent for the row widgets.
    layout->addWidget(company_widgets::card(content, &card));
    // No backend operation exists for either: switching has no effect, each keeps its state.
    const std::tuple<const char *, const char *, bool> switches[] = {
        {"monthlyReportSwitch", "reports.monthly", true}, {"autoExportSwitch", "reports.autoExport", false}};
    for (const auto &[name, key, shownOn] : switches) {
        auto *title = new QLabel(card->parentWidget());
        title->setProperty("styleRole", QStringLiteral("listTileTitle"));
        _texts.append({title, key});
        auto *toggle = new ToggleSwitch(card->parentWidget());
        toggle->setObjectName(QString::fromLatin1(name));
        toggle->setChecked(shownOn);
        // clicked arrives after the button has flipped, so the handler puts the old state back:
        // monthlyReportSwitch starts on, a click turns it off, and setChecked(true) turns it on
        // again. setChecked() does not emit clicked, so this cannot loop. The init-capture copies
        // the value, as the loop variable is gone by the time of a click.
        connect(toggle, &QAbstractButton::clicked, toggle, [toggle, on = shownOn] { toggle->setChecked(on); });
        auto *row = new QHBoxLayout;
        row->addWidget(title, 1);
        row->addWidget(toggle);
        card->addLayout(row);
    }
    layout->addStretch();
    setWidget(content);
    retranslate();
}

void ReportsAnalyticsSection::retranslate()
{
    applyTexts(_context, _texts);
}

// Builds the support card and the export card, then connects the buttons and ends with
// retranslate(). That order matters: sync(), called from there, dereferences the toggles, panels
// and date buttons set up here. The view model is held by reference and must outlive the section.
SupportExternalAccessSection::SupportExternalAccessSection(EngineContext &context, CompanySettingsViewModel &vm,
                                                           QWidget *parent)
    : QScrollArea(parent), _context(context), _vm(vm)
{
    setObjectName(QStringLiteral("supportExternalAccessSection"));
    QVBoxLayout *layout = nullptr;
    QWidget *content = sectionContent(this, &layout);
    QLabel *heading = company_widgets::heading(content, QStringLiteral("supportHeading"));
    _texts.append({heading, "category.support"});
    layout->addWidget(heading);

    // Support request.
    QVBoxLayout *support = nullptr;
    layout->addWidget(company_widgets::card(content, &support));
    QWidget *supportCard = support->parentWidget();
    QLabel *supportTitle = company_widgets::subheading(supportCard);
    _texts.append({supportTitle, "support.contact"});
    support->addWidget(supportTitle);
    // Not registered in _texts, because its caption depends on whether the form is open; sync()
    // sets it. The same holds for _exportToggle and the two date buttons.
    _supportToggle = company_widgets::filledButton(supportCard, QStringLiteral("supportFormToggle"), LineIcon::supportAgent);
    support->addWidget(_supportToggle, 0, Qt::AlignLeft);
    _supportForm = new QWidget(supportCard);
    _supportForm->setObjectName(QStringLiteral("supportForm"));
    auto *form = new QVBoxLayout(_supportForm);
    form->setContentsMargins(0, 0, 0, 0);
    auto *subject = new company_widgets::LabeledField(_supportForm, QStringLiteral("supportSubject"), vm.supportSubjectCtrl);
    _texts.append({subject->label(), "support.subject"});
    form->addWidget(subject);
    auto *descriptionLabel = new QLabel(_supportForm);
    descriptionLabel->setProperty("styleRole", QStringLiteral("inputLabel"));
    _texts.append({descriptionLabel, "support.description"});
    auto *description = new QPlainTextEdit(_supportForm);
    // Tab moves on to the send button instead of inserting a tab character into the text.
    description->setTabChangesFocus(true);
    description->setObjectName(QStringLiteral("supportDescription"));
    const int line = description->fontMetrics().lineSpacing();
    // The height follows the font, from three to six lines plus 28 pixels. With a line spacing of
    // 16 that gives 76 to 124 pixels; longer text scrolls inside the field.
    description->setMinimumHeight(3 * line + 28);
    description->setMaximumHeight(6 * line + 28);
    company_widgets::bindText(description, vm.supportDescCtrl);
    form->addWidget(descriptionLabel);
    form->addWidget(description);
    QPushButton *send = company_widgets::filledButton(_supportForm, QStringLiteral("supportSendButton"), LineIcon::send);
    _texts.append({send, "support.send"});
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch();
    sendRow->addWidget(send);
    form->addLayout(sendRow);
    support->addWidget(_supportForm);

    // Data export.
    QVBoxLayout *exporting = nullptr;
    layout->addWidget(company_widgets::card(content, &exporting));
    QWidget *exportCard = exporting->parentWidget();
    QLabel *exportTitle = company_widgets::subheading(exportCard);
    _texts.append({exportTitle, "export.title"});
    exporting->addWidget(exportTitle);
    _exportToggle = company_widgets::filledButton(exportCard, QStringLiteral("exportAreaToggle"), LineIcon::download);
    exporting->addWidget(_exportToggle, 0, Qt::AlignLeft);
    _exportArea = new QWidget(exportCard);
    _exportArea->setObjectName(QStringLiteral("exportArea"));
    auto *area = new QVBoxLayout(_exportArea);
    area->setContentsMargins(0, 0, 0, 0);
    _from = company_widgets::outlinedButton(_exportArea, QStringLiteral("exportFromButton"), LineIcon::calendarToday);
    _to = company_widgets::outlinedButton(_exportArea, QStringLiteral("exportToButton"), LineIcon::calendarMonth);
    auto *range = new QHBoxLayout;
    range->setSpacing(12);
    // Equal stretch factors make both date buttons share the row evenly as their captions change.
    range->addWidget(_from, 1);
    range->addWidget(_to, 1);
    area->addLayout(range);
    QPushButton *request = company_widgets::filledButton(_exportArea, QStringLiteral("exportRequestButton"), LineIcon::download);
    _texts.append({request, "export.request"});
    auto *requestRow = new QHBoxLayout;
    requestRow->addStretch();
    requestRow->addWidget(request);
    area->addLayout(requestRow);
    exporting->addWidget(_exportArea);
    layout->addStretch();
    setWidget(content);

    // The open state is flipped in the view model and not read from the widget, so a section built
    // again on the same view model opens the same way.
    connect(_supportToggle, &QPushButton::clicked, this, [this] {
        _vm.supportFormOpen = !_vm.supportFormOpen;
        sync();
    });
    connect(send, &QPushButton::clicked, this, &SupportExternalAccessSection::submitSupportRequest);
    connect(_exportToggle, &QPushButton::clicked, this, [this] {
        _vm.exportFormOpen = !_vm.exportFormOpen;
        sync();
    });
    // A clicked handler cannot await, so the coroutine is started detached, with the log and a
    // label for the task handed along.
    connect(_from, &QPushButton::clicked, this, [this] {
        fireAndForget(pickExportDate(RangeEnd::Start), _context.log(), QStringLiteral("Pick export start"));
    });
    connect(_to, &QPushButton::clicked, this, [this] {
        fireAndForget(pickExportDate(RangeEnd::End), _context.log(), QStringLiteral("Pick export end"));
    });
    connect(request, &QPushButton::clicked, this, &SupportExternalAccessSection::submitExportRequest);
    retranslate();
}

// Fixed texts come from the list; sync() then composes the captions that depend on state, which
// would otherwise stay in the old language.
void SupportExternalAccessSection::retranslate()
{
    applyTexts(_context, _texts);
    sync();
}

// Reads the view model and writes only to widgets, so it can be called after any change and
// repeated without effect on the data.
void SupportExternalAccessSection::sync()
{
    _supportToggle->setText(company_widgets::text(_context, _vm.supportFormOpen ? "support.hide" : "support.show"));
    _supportForm->setVisible(_vm.supportFormOpen);
    _exportToggle->setText(company_widgets::text(_context, _vm.exportFormOpen ? "export.hide" : "export.show"));
    _exportArea->setVisible(_vm.exportFormOpen);
    // The date is optional and is passed on even when none has been chosen, so formatDate()
    // decides what follows the label.
    _from->setText(company_widgets::text(_context, "export.from") + company_forms::formatDate(_vm.exportFrom));
    _to->setText(company_widgets::text(_context, "export.to") + company_forms::formatDate(_vm.exportTo));
    company_widgets::paintButtonIcons(this);
}

// Opens the picker for one end of the range, suspends until it is answered, and stores the day
// through the company_forms helpers. The picker starts on the date already chosen for that end, or
// on today if there is none.
QCoro::Task<> SupportExternalAccessSection::pickExportDate(RangeEnd end)
{
    const QDate today = _context.clock().today();
    const company_forms::DateBounds bounds = company_forms::exportPickerBounds(today);
    const std::optional<QDate> &current = end == RangeEnd::Start ? _vm.exportFrom : _vm.exportTo;
    // The section can be destroyed while the picker is open. This guard is created before the
    // suspension and must be tested before any member is used after it.
    Mounted self(this);
    const std::optional<QDate> day =
        co_await DatePickerDialog::pick(this, current.value_or(today), bounds.first, bounds.last,
                                        company_widgets::text(_context, "picker.confirm"),
                                        company_widgets::text(_context, "picker.cancel"));
    // A picker closed without a day leaves the range as it was, so no sync() is needed on this
    // path.
    if (!self || !day)
        co_return;
    if (end == RangeEnd::Start)
        company_forms::pickExportStart(_vm, *day);
    else
        company_forms::pickExportEnd(_vm, *day);
    // Rewrites both date captions, so a helper that adjusts the other end of the range as well is
    // shown correctly.
    sync();
}

void SupportExternalAccessSection::submitSupportRequest()
{
    // Nothing delivers support requests yet: the form keeps its texts for when it can.
    showSnack(this, company_forms::supportRequestMessage(_vm));
}

// Shows the answer computed from the current range; the dates and the open panel are not reset
// here.
void SupportExternalAccessSection::submitExportRequest()
{
    showSnack(this, company_forms::exportRequestMessage(_vm));
}

} // namespace palvero
